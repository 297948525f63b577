#include "journal/JournalFolder.h"

#include "journal/JournalStore.h"

#include <chrono>

using namespace Qt::Literals::StringLiterals;

namespace Journal {

Folder::Folder(const QString& journal, qint64 run)
    : m_journal(journal), m_run(run), m_thread([this] { loop(); }) {}

Folder::~Folder() {
    finish();
}

namespace {

// The thread stores in batches: when this much waits, or every interval.
constexpr qsizetype kBatchBytes = 256 * 1024;
constexpr auto kInterval = std::chrono::milliseconds(50);

} // namespace

void Folder::feed(const QByteArray& bytes) {
    bool wake = false;
    {
        const std::lock_guard lock(m_mutex);
        m_pending += bytes;
        wake = m_pending.size() >= kBatchBytes;
    }
    if (wake) // else the interval wakes the thread: no system call per statement
        m_wake.notify_one();
}

bool Folder::finish() {
    {
        const std::lock_guard lock(m_mutex);
        m_finishing = true;
    }
    m_wake.notify_one();
    if (m_thread.joinable())
        m_thread.join();
    const std::lock_guard lock(m_mutex);
    return m_problem.isEmpty();
}

QString Folder::problem() const {
    const std::lock_guard lock(m_mutex);
    return m_problem;
}

QList<Person> Folder::people() const {
    const std::lock_guard lock(m_mutex);
    return m_people;
}

QSet<QString> Folder::employees() const {
    const std::lock_guard lock(m_mutex);
    return m_employees;
}

void Folder::store(QList<Change>& changes, Store& s) {
    QList<Person> people;
    for (const Change& c : changes) {
        if (c.employee.isEmpty())
            continue;
        if (c.table.compare(u"EMPLOYEE"_s, Qt::CaseInsensitive) == 0)
            for (const RowValues* row : {&c.after, &c.before})
                if (hasColumn(*row, u"TableNumber"_s) && hasColumn(*row, u"LastName"_s))
                    people.append(personOf(c.employee, *row));
    }
    const bool stored = s.addChanges(m_run, changes, people);
    const std::lock_guard lock(m_mutex);
    for (const Change& c : changes)
        if (!c.employee.isEmpty())
            m_employees.insert(c.employee);
    m_people += people;
    if (!stored && m_problem.isEmpty())
        m_problem = s.errorText();
}

void Folder::loop() {
    Store s; // a connection of this thread's own
    if (!s.open(m_journal, false)) {
        std::unique_lock lock(m_mutex);
        m_problem = s.errorText();
        // The bytes are dropped: the intake file keeps them for the next open.
        while (!m_finishing) {
            m_pending.clear();
            m_wake.wait(lock);
        }
        return;
    }
    IntakeReader reader;
    for (;;) {
        QByteArray bytes;
        bool last = false;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait_for(lock, kInterval,
                            [this] { return m_finishing || m_pending.size() >= kBatchBytes; });
            bytes.swap(m_pending);
            last = m_finishing && bytes.isEmpty();
        }
        if (last) {
            QList<Change> rest = reader.takeRest();
            if (!rest.isEmpty())
                store(rest, s);
            return;
        }
        if (bytes.isEmpty())
            continue;
        reader.feed(bytes);
        QList<Change> settled = reader.takeSettled();
        if (!settled.isEmpty())
            store(settled, s);
    }
}

} // namespace Journal
