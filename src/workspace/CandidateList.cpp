#include "workspace/CandidateList.h"

#include "shell/LocalFormats.h"
#include "shell/OperationLog.h"
#include "workspace/LongLoop.h"
#include "workspace/WindowProgress.h"

#include <QDateTime>
#include <QLocale>
#include <algorithm>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {
QString names(const TCandidateRow& r) {
    return r.lastName + u' ' + r.firstName + u' ' + r.patronymic;
}
} // namespace

// Marks a pass as running for its whole extent, also when it ends by an exception.
class CandidateList::PassScope {
public:
    explicit PassScope(CandidateList& list) : m_list(list) {
        m_list.m_running = true;
        Q_EMIT m_list.passRunningChanged(true);
    }
    ~PassScope() {
        m_list.m_running = false;
        // The window was closed during the pass; its connection can go only now that no call needs
        // it.
        if (m_list.m_dropAfterPass) {
            m_list.m_dropAfterPass = false;
            m_list.connection.drop();
        }
        Q_EMIT m_list.passRunningChanged(false);
    }
    PassScope(const PassScope&) = delete;
    PassScope& operator=(const PassScope&) = delete;

private:
    CandidateList& m_list;
};

// The first column has no caption; a column out of range gives an empty text too.
QString CandidateList::headerText(int column) {
    static const QString texts[ColumnCount] = {{},          u"Дата"_s,     u"Фамилия"_s,
                                               u"Имя"_s,    u"Отчество"_s, u"Таб. номер"_s,
                                               u"Группа"_s, u"ID"_s,       u"Статус"_s};
    return column >= 0 && column < ColumnCount ? texts[column] : QString();
}

CandidateList::CandidateList(TransportFactory factory, QObject* parent)
    : QObject(parent), connection(std::move(factory)) {}

void CandidateList::AdvStringClear() {
    m_rows.clear();
    Q_EMIT rowsReset();
}

void CandidateList::AddCandidateRow(const QString& date, const QString& lastName,
                                    const QString& firstName, const QString& patronymic,
                                    const QString& tabNumber, const QString& group,
                                    const QString& id, const QString& status) {
    TCandidateRow r{false,      false,     date,  lastName, firstName,
                    patronymic, tabNumber, group, id,       status};
    // Only a row with some part of a name can be marked; selectAll(), setMarked() and the counts
    // rely on this flag.
    r.hasMark = !lastName.isEmpty() || !firstName.isEmpty() || !patronymic.isEmpty();
    m_rows.append(r);
    const int row = int(m_rows.size()) - 1;
    Q_EMIT rowsAppended(row, row);
}

void CandidateList::setTotal(int count) {
    m_total = QLocale().toString(count);
    Q_EMIT fieldsChanged();
}

// Rows without a mark box stay unmarked, since `marked` is copied from `hasMark`.
void CandidateList::selectAll() {
    for (TCandidateRow& r : m_rows)
        r.marked = r.hasMark;
    if (!m_rows.isEmpty())
        Q_EMIT marksChanged(0, int(m_rows.size()) - 1);
}

void CandidateList::clearSelection() {
    for (TCandidateRow& r : m_rows)
        r.marked = false;
    if (!m_rows.isEmpty())
        Q_EMIT marksChanged(0, int(m_rows.size()) - 1);
}

int CandidateList::markedCount() const {
    return int(std::count_if(m_rows.cbegin(), m_rows.cend(),
                             [](const TCandidateRow& r) { return r.hasMark && r.marked; }));
}

int CandidateList::markedWithStatus(const QString& status) const {
    return int(std::count_if(m_rows.cbegin(), m_rows.cend(), [&](const TCandidateRow& r) {
        return r.hasMark && r.marked && r.status == status;
    }));
}

// A row out of range, one without a mark box or an unchanged value is ignored without a signal.
void CandidateList::setMarked(int row, bool marked) {
    if (row < 0 || row >= m_rows.size() || !m_rows[row].hasMark || m_rows[row].marked == marked)
        return;
    m_rows[row].marked = marked;
    Q_EMIT marksChanged(row, row);
}

namespace {
// "Дата" as a moment: the system's date and time, its short date, or dd.MM.yyyy; invalid
// for anything else.
QDateTime dateKey(const QString& text) {
    if (text.isEmpty())
        return {};
    if (const std::optional<QDateTime> dt = LocalFormats::parseDateTime(text))
        return *dt;
    QDate d = QLocale().toDate(text, QLocale::ShortFormat);
    if (!d.isValid())
        d = QDate::fromString(text, u"dd.MM.yyyy"_s);
    return d.isValid() ? QDateTime(d, QTime(0, 0)) : QDateTime();
}
} // namespace

// Sorts whole rows, so marks travel with them. With dates read as dd.MM.yyyy, "02.01.2024", "abc",
// "01.02.2024" become "abc", "02.01.2024", "01.02.2024".
void CandidateList::sortByDate() {
    struct Keyed {
        QDateTime key;
        TCandidateRow row;
    };
    std::vector<Keyed> keyed;
    // Each date is parsed once here instead of in every comparison.
    keyed.reserve(std::size_t(m_rows.size()));
    for (TCandidateRow& r : m_rows)
        keyed.push_back({dateKey(r.date), std::move(r)});
    // Texts that are no date come first, in text order, then the dates in time order.
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        if (a.key.isValid() != b.key.isValid())
            return !a.key.isValid();
        if (!a.key.isValid())
            return QString::compare(a.row.date, b.row.date, Qt::CaseInsensitive) < 0;
        return a.key < b.key;
    });
    for (qsizetype i = 0; i < m_rows.size(); ++i)
        m_rows[i] = std::move(keyed[std::size_t(i)].row);
    Q_EMIT rowsReset();
}

// Clears what the previous showing left in the status text and the progress; rows and marks stay.
void CandidateList::windowShown() {
    m_statusText.clear();
    Q_EMIT fieldsChanged();
    setProgress(0, 0);
}

// A running pass still uses the connection, so the drop is left to the end of PassScope.
void CandidateList::windowClosed() {
    if (m_running)
        m_dropAfterPass = true;
    else
        connection.drop();
}

void CandidateList::setProgress(int value, int maximum) {
    m_progressValue = value;
    m_progressMaximum = maximum;
    Q_EMIT progressChanged(value, maximum);
}

void CandidateList::open(const CandidatePassContext& ctx) {
    // configSource, when set, takes precedence over the configuration in the context and is asked
    // anew at each pass.
    connection.config = configSource ? configSource() : ctx.mainConfig;
    connection.open(ctx.settings);
    m_statusText = u"Версия БД"_s + connection.probeVersion();
    Q_EMIT fieldsChanged();
    // Lets the window paint the version text, then holds it for a second before the work starts;
    // both calls pump events.
    ctx.pump.processEvents();
    ctx.pump.wait(1000);
}

// Reached only when the pass got through its rows. After an exception the rows and marks stay and
// no close is requested; PassScope alone restores the running state.
void CandidateList::finish(const CandidatePassContext& ctx, const QStringList& totals) {
    setProgress(0, m_progressMaximum);
    connection.drop();
    ctx.log.add(OperationLog::RunSeparator);
    for (const QString& t : totals)
        ctx.log.add(t);
    AdvStringClear();
    clearSelection();
    ctx.log.add(OperationLog::RunSeparator);
    // The pass still counts as running here, so a windowClosed() called in response only sets
    // m_dropAfterPass.
    Q_EMIT closeRequested();
}

// Rows are copied before events are pumped: a command run from the pump may change the list.
void CandidateList::deletePass(const CandidatePassContext& ctx) {
    if (m_running)
        return;
    const PassScope scope(*this);
    open(ctx);
    int deleted = 0;
    const int maximum = int(m_rows.size()) + 1; // the header row counts
    setProgress(0, maximum);
    WindowProgress progress([this](int value, int max) { setProgress(value, max); }, maximum);
    LongLoop loop(ctx.pump, progress, nullptr, &ctx.log, LongLoop::Order::StepLetsEventsRun);
    loop.forEach(
        0, [this] { return int(m_rows.size()); }, 1,
        [&](int i) {
            if (!m_rows[i].hasMark || !m_rows[i].marked)
                return;
            const TCandidateRow r = m_rows[i];
            loop.letEventsRun();
            // Refreshed before every call, so that a pass longer than the header's lifetime
            // does not fail half-way.
            connection.header().refresh();
            connection.attachToConfiguration();
            connection.configuration().RemoveAcsEmployee(r.id);
            ctx.log.add(u"Удален "_s + names(r));
            ++deleted;
        });
    finish(ctx, {u"Всего удаленно сотрудников: "_s + QString::number(deleted)});
}

void CandidateList::blockPass(const CandidatePassContext& ctx) {
    if (m_running)
        return;
    const PassScope scope(*this);
    open(ctx);
    int blocked = 0, unblocked = 0;
    QStringList blockBatch, unblockBatch;
    // Events run before each call: in the loop once per frame, then before each last batch.
    auto send = [&](QStringList& batch, bool lock) {
        connection.header().refresh();
        connection.attachToConfiguration();
        connection.configuration().LockAcsEmployee(batch, lock);
        batch.clear();
    };
    const int maximum = int(m_rows.size()) + 1;
    setProgress(0, maximum);
    WindowProgress progress([this](int value, int max) { setProgress(value, max); }, maximum);
    LongLoop loop(ctx.pump, progress, nullptr, &ctx.log, LongLoop::Order::StepLetsEventsRun);
    const auto sendInLoop = [&](QStringList& batch, bool lock) {
        loop.letEventsRun();
        send(batch, lock);
    };
    loop.forEach(
        0, [this] { return int(m_rows.size()); }, 1,
        [&](int i) {
            const TCandidateRow& r = m_rows[i];
            const bool selected = r.hasMark && r.marked;
            const bool toBlock = selected && r.status == kBlock;
            const bool toUnblock = selected && r.status == kUnblock;
            const QString id = r.id, line = names(r);
            if (toBlock) {
                blockBatch.append(id);
                ++blocked;
                ctx.log.add(u"Заблокирован "_s + line);
            }
            if (blockBatch.size() == kBatch)
                sendInLoop(blockBatch, true);
            if (toUnblock) {
                unblockBatch.append(id);
                ++unblocked;
                ctx.log.add(u"Разблокирован "_s + line);
            }
            if (unblockBatch.size() == kBatch)
                sendInLoop(unblockBatch, false);
        });
    if (!blockBatch.isEmpty()) {
        ctx.pump.processEvents();
        send(blockBatch, true);
    }
    if (!unblockBatch.isEmpty()) {
        ctx.pump.processEvents();
        send(unblockBatch, false);
    }
    finish(ctx, {u"Всего заблокировано сотрудников: "_s + QString::number(blocked),
                 u"Всего разблокировано сотрудников: "_s + QString::number(unblocked)});
}
