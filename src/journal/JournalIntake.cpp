#include "journal/JournalIntake.h"

#include "KordonixDB/Dialect.h"

#include <QDataStream>
#include <QIODevice>
#include <algorithm>
#include <cstring>

using namespace Qt::Literals::StringLiterals;

namespace Journal {

void expand(Change& c) {
    if (!c.keyBlob.isEmpty())
        c.key = decode(c.keyBlob);
    if (!c.beforeBlob.isEmpty())
        c.before = decode(c.beforeBlob);
    if (!c.afterBlob.isEmpty())
        c.after = decode(c.afterBlob);
}

namespace {

enum Record : char {
    kChange = 'C',
    kService = 'S',
    kMade = 'M',
    kNotMade = 'N',
    kAnswered = 'A',
};

QDataStream& stream(QDataStream& s) {
    s.setVersion(QDataStream::Qt_6_0);
    return s;
}

void writeChange(QDataStream& out, const Change& c) {
    out << c.seq << qint32(c.kind) << c.table.toUtf8() << c.routine.toUtf8()
        << c.employee.toUtf8() << encode(c.key) << encode(c.before) << encode(c.after)
        << c.complete << c.sent;
}

// The values stay in their stored form, but for the rows of EMPLOYEE (their numbers and
// names are the journal's people) and service operations.
Change readChange(QDataStream& in) {
    Change c;
    qint32 kind = 0;
    QByteArray table, routine, employee;
    in >> c.seq >> kind >> table >> routine >> employee >> c.keyBlob >> c.beforeBlob >>
        c.afterBlob >> c.complete >> c.sent;
    c.table = QString::fromUtf8(table);
    c.routine = QString::fromUtf8(routine);
    c.employee = QString::fromUtf8(employee);
    c.kind = ChangeKind(kind);
    if (c.kind == ChangeKind::Service || c.table.compare(u"EMPLOYEE"_s, Qt::CaseInsensitive) == 0)
        expand(c);
    c.state = ChangeState::Unconfirmed;
    return c;
}

// The id a creation's answer gives (its ID element), braced; empty when none.
QString createdEmployee(const QByteArray& answer) {
    qsizetype at = answer.indexOf(":ID>");
    if (at < 0)
        at = answer.indexOf("<ID>");
    if (at < 0)
        return {};
    const qsizetype from = answer.indexOf('>', at) + 1;
    const qsizetype to = answer.indexOf('<', from);
    if (to <= from)
        return {};
    const QString id = QString::fromUtf8(answer.mid(from, to - from)).trimmed();
    return id.isEmpty() ? QString() : KordonixDB::bracedId(id);
}

} // namespace

IntakeWriter::~IntakeWriter() {
    close();
}

namespace {

constexpr qint64 kFirstMapping = 4 * 1024 * 1024;

} // namespace

bool IntakeWriter::open(const QString& path) {
    close();
    m_file.setFileName(path);
    m_failed = false;
    m_used = 0;
    if (!m_file.open(QIODevice::ReadWrite | QIODevice::Truncate))
        return false;
    if (!remap(kFirstMapping)) {
        m_file.close();
        return false;
    }
    return true;
}

// The file mapped at `capacity` bytes: zeros past what is written, which a reader takes
// for the end.
bool IntakeWriter::remap(qint64 capacity) {
    if (m_map)
        m_file.unmap(m_map);
    m_map = nullptr;
    if (!m_file.resize(capacity))
        return false;
    m_map = m_file.map(0, capacity);
    m_capacity = m_map ? capacity : 0;
    return m_map != nullptr;
}

void IntakeWriter::close() {
    if (!m_file.isOpen())
        return;
    flush();
    if (m_map)
        m_file.unmap(m_map);
    m_map = nullptr;
    m_file.resize(m_used); // what was written, without the zeros past it
    m_file.close();
}

void IntakeWriter::put(char type, const QByteArray& payload) {
    QByteArray head;
    QDataStream out(&head, QIODevice::WriteOnly);
    stream(out) << quint32(payload.size() + 1);
    m_buffer += head;
    m_buffer += type;
    m_buffer += payload;
}

void IntakeWriter::change(const Change& c) {
    QByteArray payload;
    QDataStream out(&payload, QIODevice::WriteOnly);
    writeChange(stream(out), c);
    put(c.kind == ChangeKind::Service ? kService : kChange, payload);
}

void IntakeWriter::service(const Change& c) {
    change(c);
    flush();
}

void IntakeWriter::made(qint64 seq) {
    m_made.append(seq);
}

void IntakeWriter::notMade(qint64 seq) {
    QByteArray payload;
    QDataStream out(&payload, QIODevice::WriteOnly);
    stream(out) << seq;
    put(kNotMade, payload);
}

void IntakeWriter::answered(qint64 seq, const QByteArray& answer, const QString& failure,
                            bool unknown) {
    QByteArray payload;
    QDataStream out(&payload, QIODevice::WriteOnly);
    stream(out) << seq << answer << failure << unknown;
    put(kAnswered, payload);
    flush();
}

bool IntakeWriter::flush() {
    if (!m_made.isEmpty()) {
        // Ahead of what follows: the confirmations reach the file before the next change.
        QByteArray payload;
        QDataStream out(&payload, QIODevice::WriteOnly);
        stream(out) << m_made;
        m_made.clear();
        QByteArray rest;
        rest.swap(m_buffer);
        put(kMade, payload);
        m_buffer += rest;
    }
    if (m_buffer.isEmpty() || !m_file.isOpen())
        return !m_failed;
    // Into the mapped file: the operating system holds it from here, a kill of the program
    // loses nothing, and no system call is made per statement.
    const qint64 size = m_buffer.size();
    if (m_used + size > m_capacity && !remap(std::max(m_capacity * 2, m_used + size))) {
        m_failed = true;
    } else if (m_map) {
        std::memcpy(m_map + m_used, m_buffer.constData(), size_t(size));
        m_used += size;
    }
    if (m_tap)
        m_tap(m_buffer);
    m_buffer.clear();
    return !m_failed;
}

void IntakeReader::feed(const QByteArray& bytes) {
    m_tail += bytes;
    qsizetype at = 0;
    while (!m_damaged && at + 5 <= m_tail.size()) {
        QDataStream head(QByteArray::fromRawData(m_tail.constData() + at, 4));
        quint32 size = 0;
        stream(head) >> size;
        if (size == 0)
            break; // the zeros past the last write of a file still mapped (a kill)
        if (at + 4 + qsizetype(size) > m_tail.size())
            break; // the rest of the record is still to come, or a kill cut it short
        const char type = m_tail[at + 4];
        const QByteArray record = QByteArray::fromRawData(m_tail.constData() + at + 5, size - 1);
        at += 4 + size;
        read(type, record);
    }
    m_tail.remove(0, at);
}

void IntakeReader::settle(qint64 seq, ChangeState state) {
    const auto it = m_open.find(seq);
    if (it == m_open.end())
        return;
    it->state = state;
    m_settled.append(std::move(*it));
    m_open.erase(it);
}

void IntakeReader::read(char type, const QByteArray& record) {
    QDataStream in(record);
    stream(in);
    switch (type) {
    case kChange:
    case kService: {
        Change c = readChange(in);
        if (in.status() != QDataStream::Ok) {
            m_damaged = true;
            return;
        }
        if (m_notMade.remove(c.seq))
            return;
        const qint64 seq = c.seq;
        m_open.insert(seq, std::move(c));
        if (m_madeEarly.remove(seq))
            settle(seq, ChangeState::Made);
        return;
    }
    case kMade: {
        QList<qint64> seqs;
        in >> seqs;
        for (const qint64 s : seqs) {
            if (m_open.contains(s))
                settle(s, ChangeState::Made);
            else
                m_madeEarly.insert(s);
        }
        return;
    }
    case kNotMade: {
        qint64 s = 0;
        in >> s;
        if (!m_open.remove(s))
            m_notMade.insert(s);
        return;
    }
    case kAnswered: {
        qint64 s = 0;
        QByteArray answer;
        QString failure;
        bool unknown = false;
        in >> s >> answer >> failure >> unknown;
        if (const auto it = m_open.find(s); it != m_open.end()) {
            it->answer = failure.isEmpty() ? answer : failure.toUtf8();
            if (failure.isEmpty() && it->employee.isEmpty())
                it->employee = createdEmployee(answer);
            settle(s, !failure.isEmpty()
                          ? (unknown ? ChangeState::Unconfirmed : ChangeState::Failed)
                          : ChangeState::Made);
        }
        return;
    }
    default:
        m_damaged = true;
        return;
    }
}

QList<Change> IntakeReader::takeSettled() {
    QList<Change> settled;
    settled.swap(m_settled);
    return settled;
}

QList<Change> IntakeReader::takeRest() {
    QList<Change> rest = takeSettled();
    for (Change& c : m_open)
        rest.append(std::move(c));
    m_open.clear();
    std::sort(rest.begin(), rest.end(),
              [](const Change& a, const Change& b) { return a.seq < b.seq; });
    return rest;
}

QList<Change> readIntake(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    IntakeReader reader;
    reader.feed(f.readAll());
    return reader.takeRest();
}

} // namespace Journal
