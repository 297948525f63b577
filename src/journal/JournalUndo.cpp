#include "journal/JournalUndo.h"

#include "KordonixDB/Connection.h"
#include "KordonixDB/Statement.h"
#include "journal/JournalRecorder.h"
#include "service/ConfigurationService.h"
#include "service/Contracts.h"
#include "service/ServiceConnection.h"
#include "service/ServiceError.h"

#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace Journal {

using Action = UndoStep::Action;
using Verdict = UndoStep::Verdict;

int UndoPlan::count(Verdict v) const {
    int n = 0;
    for (const UndoStep& s : steps)
        n += s.verdict == v && s.action != Action::ServiceRemove;
    return n;
}

int UndoPlan::serviceRemovals() const {
    int n = 0;
    for (const UndoStep& s : steps)
        n += s.verdict == Verdict::Undo && s.action == Action::ServiceRemove;
    return n;
}

QString kindName(ChangeKind kind) {
    switch (kind) {
    case ChangeKind::Insert:
        return u"добавлено"_s;
    case ChangeKind::Update:
        return u"изменено"_s;
    case ChangeKind::Delete:
        return u"удалено"_s;
    case ChangeKind::Service:
        return u"операция сервиса"_s;
    }
    return {};
}

QString stateName(ChangeState state) {
    switch (state) {
    case ChangeState::Made:
        return u"выполнено"_s;
    case ChangeState::Unconfirmed:
        return u"не подтверждено"_s;
    case ChangeState::Failed:
        return u"отказ"_s;
    }
    return {};
}

QString verdictName(Verdict v) {
    switch (v) {
    case Verdict::Undo:
        return u"будет отменено"_s;
    case Verdict::ChangedSince:
        return u"изменено после переноса, оставлено"_s;
    case Verdict::NotUndoable:
        return u"отменить нельзя"_s;
    case Verdict::NotMade:
        return u"не было выполнено"_s;
    }
    return {};
}

namespace {

QString valuesText(const RowValues& row) {
    QStringList parts;
    for (const auto& [column, value] : row)
        parts.append(column + u" «"_s + displayed(value) + u"»"_s);
    return parts.join(u", "_s);
}

} // namespace

QString describe(const Change& c) {
    QString t = c.table + u": "_s + kindName(c.kind);
    if (c.kind == ChangeKind::Update) {
        QStringList parts;
        for (const auto& [column, value] : c.after)
            if (!sameValue(valueOf(c.before, column),
                           value)) // the columns written unchanged left out
                parts.append(column + u" «"_s + displayed(valueOf(c.before, column)) + u"» → «"_s +
                             displayed(value) + u"»"_s);
        return t + u" "_s + parts.join(u", "_s);
    }
    if (c.kind == ChangeKind::Insert)
        return t + u" "_s + valuesText(c.after);
    if (c.kind == ChangeKind::Delete)
        return t + u" "_s + valuesText(c.before);
    t = c.table;
    if (!c.after.isEmpty())
        t += u" "_s + valuesText(c.after);
    if (c.state == ChangeState::Failed)
        t += u" (отказ: "_s + QString::fromUtf8(c.answer) + u")"_s;
    return t;
}

namespace {

// The database as the plan leaves it: rows the steps planned so far changed, by table and
// key, over what the database holds.
class Planned {
public:
    explicit Planned(KordonixDB::Connection& db) : m_db(db) {}

    QStringList columns(const QString& table) {
        const QString t = table.toLower();
        if (!m_columns.contains(t))
            m_columns.insert(t, m_db.plainColumnNames(table));
        return m_columns.value(t);
    }
    // Every column of `row` named as the table names it; false when one is unknown.
    bool spelt(const QString& table, RowValues& row) {
        const QStringList names = columns(table);
        for (auto& [column, value] : row) {
            qsizetype i = -1;
            for (qsizetype n = 0; n < names.size() && i < 0; ++n)
                if (names[n].compare(column, Qt::CaseInsensitive) == 0)
                    i = n;
            if (i < 0)
                return false;
            column = names[i];
        }
        return !names.isEmpty();
    }
    std::optional<RowValues> row(const QString& table, const RowValues& key) {
        const QString id = idOf(table, key);
        if (const auto it = m_rows.constFind(id); it != m_rows.constEnd())
            return *it;
        KordonixDB::Statement st(m_db);
        st.sql(u"SELECT * FROM "_s + table + whereOf(key));
        bindKey(st, key);
        if (st.open() == 0)
            return std::nullopt;
        return st.rowAt(0);
    }
    void set(const QString& table, const RowValues& key, std::optional<RowValues> row) {
        m_rows.insert(idOf(table, key), std::move(row));
    }

    static QString whereOf(const RowValues& key) {
        QStringList parts;
        for (qsizetype i = 0; i < key.size(); ++i)
            parts.append(key[i].second.isNull() ? key[i].first + u" IS NULL"_s
                                                : key[i].first + u" = :k"_s + QString::number(i));
        return u" WHERE "_s + parts.join(u" AND "_s);
    }
    static void bindKey(KordonixDB::Statement& st, const RowValues& key) {
        for (qsizetype i = 0; i < key.size(); ++i)
            if (!key[i].second.isNull())
                st.value(u"k"_s + QString::number(i), key[i].second);
    }

private:
    static QString idOf(const QString& table, const RowValues& key) {
        QString id = table.toLower();
        for (const auto& [column, value] : key)
            id += u'|' + column.toLower() + u'=' + displayed(value).toLower();
        return id;
    }

    KordonixDB::Connection& m_db;
    QHash<QString, QStringList> m_columns;
    QHash<QString, std::optional<RowValues>> m_rows;
};

bool matches(const RowValues& current, const RowValues& values, QStringList* differing) {
    bool all = true;
    for (const auto& [column, value] : values)
        if (!sameValue(valueOf(current, column), value)) {
            all = false;
            if (differing)
                differing->append(column);
        }
    return all;
}

RowValues merged(RowValues row, const RowValues& values) {
    for (const auto& [column, value] : values) {
        bool found = false;
        for (auto& [c, v] : row)
            if (c.compare(column, Qt::CaseInsensitive) == 0) {
                v = value;
                found = true;
            }
        if (!found)
            row.append({column, value});
    }
    return row;
}

bool isKeyAssignment(const QString& table) {
    return table.compare(u"AcsKey2EmployeeAssignment"_s, Qt::CaseInsensitive) == 0;
}

// A key goes back to its holder before only if they are live and hold no other key in
// that slot now (as the plan leaves it).
QString keyHolderProblem(KordonixDB::Connection& db, Planned& planned, const RowValues& row) {
    const QVariant employee = valueOf(row, u"EmployeeId"_s);
    KordonixDB::Statement st(db);
    st.sql(u"SELECT IsRemoved FROM EMPLOYEE WHERE _id = :Id"_s).value(u"Id"_s, employee);
    if (st.open() == 0 || st.integerAt(0, u"IsRemoved"_s) != 0)
        return u"прежний владелец ключа удалён"_s;
    st.sql(u"SELECT * FROM AcsKey2EmployeeAssignment WHERE EmployeeId = :Id "
           "AND IndexNumberOfAssignedKey = :Slot"_s)
        .value(u"Id"_s, employee)
        .value(u"Slot"_s, valueOf(row, u"IndexNumberOfAssignedKey"_s));
    for (int r = 0, n = st.open(); r < n; ++r) {
        const RowValues held = st.rowAt(r);
        const RowValues key{{u"_id"_s, KordonixDB::valueOf(held, u"_id"_s)}};
        if (planned.row(u"AcsKey2EmployeeAssignment"_s, key))
            return u"у прежнего владельца уже есть другой ключ на этом месте"_s;
    }
    return {};
}

void planTable(UndoStep& s, KordonixDB::Connection& db, Planned& planned) {
    Change& c = s.change;
    if (c.kind == ChangeKind::Insert && c.key.isEmpty())
        c.key = KordonixDB::insertedKey(db.primaryKey(c.table), c.after);
    RowValues key = c.key;
    RowValues after = c.after, before = c.before;
    if (!c.complete || key.isEmpty() || !planned.spelt(c.table, key) ||
        !planned.spelt(c.table, after) || !planned.spelt(c.table, before)) {
        s.verdict = Verdict::NotUndoable;
        s.text = u"значения записи неизвестны"_s;
        return;
    }
    const std::optional<RowValues> now = planned.row(c.table, key);
    QStringList differing;
    switch (c.kind) {
    case ChangeKind::Insert: {
        if (!now) {
            s.verdict =
                c.state == ChangeState::Unconfirmed ? Verdict::NotMade : Verdict::ChangedSince;
            s.text = u"строки уже нет"_s;
            return;
        }
        if (!matches(*now, after, &differing)) {
            s.verdict =
                c.state == ChangeState::Unconfirmed ? Verdict::NotMade : Verdict::ChangedSince;
            s.changed = differing;
            s.text = u"изменено после переноса: "_s + differing.join(u", "_s);
            return;
        }
        const bool removable =
            planned.columns(c.table).contains(u"IsRemoved"_s, Qt::CaseInsensitive);
        s.verdict = Verdict::Undo;
        if (removable) {
            s.action = Action::MarkRemoved;
            s.text = u"будет помечено удалённым"_s;
            planned.set(c.table, key, merged(*now, {{u"IsRemoved"_s, 1}}));
        } else {
            s.action = Action::Delete;
            s.text = u"будет удалено"_s;
            planned.set(c.table, key, std::nullopt);
        }
        return;
    }
    case ChangeKind::Update: {
        if (!now) {
            s.verdict = Verdict::ChangedSince;
            s.text = u"строки уже нет"_s;
            return;
        }
        RowValues restore;
        for (const auto& [column, value] : after) {
            const QVariant current = valueOf(*now, column);
            if (sameValue(current, value))
                restore.append({column, valueOf(before, column)});
            else if (!sameValue(current, valueOf(before, column)) ||
                     c.state != ChangeState::Unconfirmed)
                differing.append(column);
        }
        s.changed = differing;
        if (restore.isEmpty()) {
            s.verdict = differing.isEmpty() ? Verdict::NotMade : Verdict::ChangedSince;
            s.text = differing.isEmpty() ? QString()
                                         : u"изменено после переноса: "_s + differing.join(u", "_s);
            return;
        }
        s.verdict = Verdict::Undo;
        s.action = Action::Restore;
        s.values = restore;
        s.text = u"будет возвращено: "_s + valuesText(restore);
        if (!differing.isEmpty())
            s.text += u"; изменено после переноса, оставлено: "_s + differing.join(u", "_s);
        planned.set(c.table, key, merged(*now, restore));
        return;
    }
    case ChangeKind::Delete: {
        if (now) {
            s.verdict =
                c.state == ChangeState::Unconfirmed ? Verdict::NotMade : Verdict::ChangedSince;
            s.text = u"строка снова есть"_s;
            return;
        }
        if (isKeyAssignment(c.table)) {
            const QString problem = keyHolderProblem(db, planned, before);
            if (!problem.isEmpty()) {
                s.verdict = Verdict::ChangedSince;
                s.text = problem;
                return;
            }
        }
        s.verdict = Verdict::Undo;
        s.action = Action::Reinsert;
        s.text = u"будет восстановлено"_s;
        planned.set(c.table, key, before);
        return;
    }
    case ChangeKind::Service:
        break;
    }
}

void planService(UndoStep& s, KordonixDB::Connection& db) {
    const Change& c = s.change;
    if (c.state == ChangeState::Failed) {
        s.verdict = Verdict::NotMade;
        s.text = u"сервис отказал"_s;
        return;
    }
    if (c.table == u"AddAcsEmployee"_s && !c.employee.isEmpty() && c.state == ChangeState::Made) {
        s.verdict = Verdict::Undo;
        s.action = Action::ServiceRemove;
        s.text = u"сотрудник, созданный через сервис, будет удалён (RemoveAcsEmployee) "
                 "после отдельного подтверждения"_s;
        return;
    }
    static const QStringList inverse = {u"LockAcsEmployee"_s, u"MoveEmployeesToGroup"_s,
                                        u"SetUseEmployeeParentAccessLevel"_s,
                                        u"AddAccessLevelsToEmployeeWithPeriod"_s};
    if (!inverse.contains(c.table) || c.before.isEmpty() || c.employee.isEmpty() ||
        c.state != ChangeState::Made) {
        s.verdict = Verdict::NotUndoable;
        s.text = u"обратной операции нет или прежние значения неизвестны"_s;
        return;
    }
    if (!c.after.isEmpty()) {
        const RowValues now = employeeState(db, c.employee);
        QStringList differing;
        if (now.isEmpty() || !matches(now, c.after, &differing)) {
            s.verdict = Verdict::ChangedSince;
            s.changed = differing;
            s.text = u"изменено после переноса: "_s + differing.join(u", "_s);
            return;
        }
    }
    s.verdict = Verdict::Undo;
    s.action = Action::ServiceInverse;
    s.text = u"будет отменено через сервис"_s;
}

} // namespace

UndoPlan planUndo(const Store& store, qint64 run, KordonixDB::Connection& db) {
    UndoPlan plan;
    plan.run = run;
    Planned planned(db);
    QList<Change> changes = store.changesOfRun(run);
    for (auto it = changes.crbegin(); it != changes.crend(); ++it) {
        UndoStep s;
        s.change = *it;
        try {
            if (it->kind == ChangeKind::Service)
                planService(s, db);
            else
                planTable(s, db, planned);
        } catch (const KordonixDB::DatabaseError& e) {
            s.verdict = Verdict::NotUndoable;
            s.text = e.text();
        }
        plan.steps.append(std::move(s));
    }
    return plan;
}

namespace {

void runStatement(KordonixDB::Connection& db, const UndoStep& s) {
    const Change& c = s.change;
    Planned names(db);
    RowValues key = c.key, values = s.values, before = c.before;
    names.spelt(c.table, key);
    names.spelt(c.table, values);
    names.spelt(c.table, before);
    KordonixDB::Statement st(db);
    switch (s.action) {
    case Action::Restore: {
        QStringList sets;
        for (qsizetype i = 0; i < values.size(); ++i)
            sets.append(values[i].first + u" = :v"_s + QString::number(i));
        st.sql(u"UPDATE "_s + c.table + u" SET "_s + sets.join(u", "_s) + Planned::whereOf(key));
        for (qsizetype i = 0; i < values.size(); ++i)
            st.value(u"v"_s + QString::number(i), values[i].second);
        break;
    }
    case Action::MarkRemoved:
        st.sql(u"UPDATE "_s + c.table + u" SET IsRemoved = 1"_s + Planned::whereOf(key));
        break;
    case Action::Delete:
        st.sql(u"DELETE FROM "_s + c.table + Planned::whereOf(key));
        break;
    case Action::Reinsert: {
        QStringList columns, marks;
        for (qsizetype i = 0; i < before.size(); ++i) {
            columns.append(before[i].first);
            marks.append(u":v"_s + QString::number(i));
        }
        st.sql(u"INSERT INTO "_s + c.table + u" ("_s + columns.join(u", "_s) + u") VALUES ("_s +
               marks.join(u", "_s) + u")"_s);
        for (qsizetype i = 0; i < before.size(); ++i)
            st.value(u"v"_s + QString::number(i), before[i].second);
        Planned::bindKey(st, {});
        st.execute();
        return;
    }
    default:
        return;
    }
    Planned::bindKey(st, key);
    st.execute();
}

void runService(ServiceConnection& service, const UndoStep& s) {
    const Change& c = s.change;
    // Each call with a fresh security header, as the runs send theirs.
    service.header().refresh();
    service.attachToConfiguration();
    ConfigurationService& conf = service.configuration();
    const QString id = c.employee;
    if (s.action == Action::ServiceRemove) {
        conf.RemoveAcsEmployee(id);
        return;
    }
    if (c.table == u"LockAcsEmployee"_s) {
        conf.LockAcsEmployee(QStringList{id}, valueOf(c.before, u"IsLocked"_s).toInt() != 0);
    } else if (c.table == u"MoveEmployeesToGroup"_s) {
        conf.MoveEmployeesToGroup(valueOf(c.before, u"EmployeeGroupID"_s).toString(),
                                  QStringList{id});
    } else if (c.table == u"SetUseEmployeeParentAccessLevel"_s) {
        conf.SetUseEmployeeParentAccessLevel(
            id, valueOf(c.before, u"IsAccessLevelsInherited"_s).toInt() != 0, false);
    } else if (c.table == u"AddAccessLevelsToEmployeeWithPeriod"_s) {
        std::vector<AccessLevelPeriod> levels;
        for (qsizetype i = 0; i < c.before.size(); ++i) {
            if (c.before[i].first.compare(u"AcsAccessLevelId"_s, Qt::CaseInsensitive) != 0)
                continue;
            const QVariant end = i + 1 < c.before.size() ? c.before[i + 1].second : QVariant();
            levels.emplace_back(c.before[i].second.toString(),
                                end.isNull() ? std::nullopt
                                             : std::optional<QString>(displayed(end)));
        }
        conf.AddAccessLevelsToEmployeeWithPeriod(id, levels, false);
    }
}

} // namespace

UndoOutcome applyUndo(const UndoPlan& plan, KordonixDB::Connection& db, ServiceConnection* service,
                      bool removeCreated) {
    UndoOutcome out;
    for (const UndoStep& s : plan.steps) {
        if (s.verdict != Verdict::Undo) {
            ++out.skipped;
            continue;
        }
        const bool viaService =
            s.action == Action::ServiceInverse || s.action == Action::ServiceRemove;
        if (s.action == Action::ServiceRemove && !removeCreated) {
            ++out.skipped;
            continue;
        }
        try {
            if (viaService) {
                if (!service || !service->isOpen())
                    throw ServiceError(u"сервис не подключен"_s);
                runService(*service, s);
            } else {
                runStatement(db, s);
            }
            ++out.undone;
        } catch (const KxError& e) {
            ++out.failed;
            out.lines.append(describe(s.change) + u": не отменено: "_s + e.text());
        }
    }
    return out;
}

} // namespace Journal
