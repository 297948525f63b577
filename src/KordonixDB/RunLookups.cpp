#include "KordonixDB/RunLookups.h"

#include "KordonixDB/Employees.h"
#include "KordonixDB/Statement.h"
#include "KordonixDB/WriteResult.h"
#include "shell/Clock.h"

using namespace Qt::Literals::StringLiterals;

namespace KordonixDB {

namespace {

// Ends in AND, so a caller must append a condition of its own. The columns are those that
// employeeEntryAt reads, plus the number for grouping.
const QString kEmployeeEntryColumns =
    u"SELECT _id, FirstName, SecondName, LastName, Comment, RegistrationAddress, TableNumber, "
    "EmployeeGroupID, EmployeePositionID FROM EMPLOYEE WHERE IsRemoved = 0 AND "_s;

StoredText storedText(const Statement& st, int i, int position) {
    return st.isNullAt(i, position) ? std::nullopt : StoredText(st.textAt(i, position));
}

// The columns of kEmployeeEntryColumns by position in the result.
struct EmployeeColumns {
    int id, first, second, last, comment, address, number, group, position;
    explicit EmployeeColumns(const Statement& st)
        : id(st.position(u"_id"_s)), first(st.position(u"FirstName"_s)),
          second(st.position(u"SecondName"_s)), last(st.position(u"LastName"_s)),
          comment(st.position(u"Comment"_s)), address(st.position(u"RegistrationAddress"_s)),
          number(st.position(u"TableNumber"_s)), group(st.position(u"EmployeeGroupID"_s)),
          position(st.position(u"EmployeePositionID"_s)) {}
};

EmployeeEntry employeeEntryAt(const Statement& st, int i, const EmployeeColumns& c) {
    return {st.guidAt(i, c.id),        storedText(st, i, c.first),   storedText(st, i, c.second),
            storedText(st, i, c.last), storedText(st, i, c.comment), st.guidAt(i, c.position),
            st.guidAt(i, c.group),     st.textAt(i, c.address)};
}

} // namespace

QHash<QString, QList<EmployeeEntry>> LoadLiveEmployeesByTableNumber(Connection& c, bool compared) {
    QHash<QString, QList<EmployeeEntry>> byNumber;
    if (!c.isOpen())
        return byNumber;
    Statement st(c);
    // The columns not read stay empty in the entries (EmployeeColumns gives -1 for them).
    const QString columns = compared ? kEmployeeEntryColumns
                                     : u"SELECT _id, TableNumber FROM EMPLOYEE WHERE "
                                       "IsRemoved = 0 AND "_s;
    const int n = st.sql(columns + u"TableNumber IS NOT NULL"_s).open();
    const EmployeeColumns at(st);
    byNumber.reserve(n);
    for (int i = 0; i < n; ++i) {
        const QString number = st.textAt(i, at.number);
        if (number.isEmpty())
            continue;
        byNumber[number].append(employeeEntryAt(st, i, at));
    }
    return byNumber;
}

QList<EmployeeEntry> LoadLiveEmployeesWithTableNumber(Connection& c, const QString& number) {
    QList<EmployeeEntry> found;
    if (!c.isOpen() || number.isEmpty())
        return found;
    Statement st(c);
    const int n = st.sql(kEmployeeEntryColumns + u"TableNumber = :TableNumber"_s)
                      .text(u"TableNumber"_s, number)
                      .open();
    const EmployeeColumns columns(st);
    for (int i = 0; i < n; ++i)
        found.append(employeeEntryAt(st, i, columns));
    return found;
}

QList<KeyAssignmentRow> LoadKeyAssignments(Connection& c) {
    QList<KeyAssignmentRow> rows;
    if (!c.isOpen())
        return rows;
    // The rows in force by holder and slot; of the others only the key (that they exist).
    Statement st(c);
    int n = st.sql(u"SELECT EmployeeId, AcsKeyId, IndexNumberOfAssignedKey FROM "
                   "AcsKey2EmployeeAssignment WHERE AssignmentModificationType = 0"_s)
                .open();
    rows.reserve(n);
    QHash<QString, int> perSlot;
    for (int i = 0; i < n; ++i) {
        rows.append({{}, st.guidAt(i, 0), st.textAt(i, 1), 0, 0, int(st.integerAt(i, 2))});
        ++perSlot[rows.last().employeeId + u'|' + QString::number(rows.last().slot)];
    }
    // What orders the rows of a slot that has several, read for their holders only: most
    // slots hold one key.
    QSet<QString> ordered;
    for (auto it = perSlot.cbegin(); it != perSlot.cend(); ++it)
        if (it.value() > 1)
            ordered.insert(it.key().section(u'|', 0, 0));
    if (!ordered.isEmpty()) {
        rows.removeIf(
            [&ordered](const KeyAssignmentRow& r) { return ordered.contains(r.employeeId); });
        const QStringList holders(ordered.cbegin(), ordered.cend());
        constexpr qsizetype kChunk = 500;
        for (qsizetype from = 0; from < holders.size(); from += kChunk) {
            const QStringList chunk = holders.mid(from, kChunk);
            QStringList names;
            for (qsizetype k = 0; k < chunk.size(); ++k)
                names << u":Employee"_s + QString::number(k);
            st.sql(u"SELECT _id, EmployeeId, AcsKeyId, AssignmentModificationDateTime, "
                   "IndexNumberOfAssignedKey FROM AcsKey2EmployeeAssignment WHERE "
                   "AssignmentModificationType = 0 AND EmployeeId IN ("_s +
                   names.join(u", "_s) + u')');
            for (qsizetype k = 0; k < chunk.size(); ++k)
                st.guid(names[k].mid(1), chunk[k]);
            n = st.open();
            for (int i = 0; i < n; ++i) {
                const QDateTime t = st.dateTimeAt(i, 3);
                rows.append({st.textAt(i, 0), st.guidAt(i, 1), st.textAt(i, 2),
                             t.isValid() ? AssignmentTime(t) : AssignmentTime(st.textAt(i, 3)), 0,
                             int(st.integerAt(i, 4))});
            }
        }
    }
    n = st.sql(u"SELECT AcsKeyId FROM AcsKey2EmployeeAssignment WHERE "
               "AssignmentModificationType <> 0 OR AssignmentModificationType IS NULL"_s)
            .open();
    for (int i = 0; i < n; ++i)
        rows.append({{}, {}, st.textAt(i, 0), 0, 1, 0});
    return rows;
}

QList<StoredKeyRow> LoadStoredKeys(Connection& c) {
    QList<StoredKeyRow> keys;
    if (!c.isOpen())
        return keys;
    // SQL Server keeps the period in date-time columns: a date reads back at midnight.
    const bool dateTimes = !c.dialect().isSqlite();
    const auto date = [dateTimes](StoredText t) {
        if (dateTimes && t && t->endsWith(u" 00:00:00"_s))
            t->chop(9);
        return t;
    };
    // By position, as the key writes give the row: the number, the comment, the period,
    // ten columns left NULL, the key's name, one more left NULL. The names come from the
    // table's description (plain identifiers only), so that the ten are tested in the query.
    const QStringList names = c.plainColumnNames(u"AcsKeys"_s);
    if (names.size() < 16)
        throw DatabaseError(u"AcsKeys: нет описания столбцов"_s, u"LoadStoredKeys"_s);
    QStringList others;
    for (int k = 4; k < 16; ++k)
        if (k != 14)
            others << names[k] + u" IS NULL"_s;
    // The name only where the ten are NULL: a row the key writes could have given.
    Statement st(c);
    const int n = st.sql(u"SELECT "_s + QStringList(names.mid(0, 4)).join(u", "_s) +
                         u", CASE WHEN "_s + others.join(u" AND "_s) + u" THEN "_s + names[14] +
                         u" ELSE NULL END AS PlainName FROM AcsKeys"_s)
                      .open();
    const auto text = [&st](int i, int position) {
        return st.isNullAt(i, position) ? std::nullopt : StoredText(st.textAt(i, position));
    };
    keys.reserve(n);
    for (int i = 0; i < n; ++i)
        keys.append({st.textAt(i, 0), text(i, 1), date(text(i, 2)), date(text(i, 3)),
                     st.textAt(i, 4), !st.isNullAt(i, 4)});
    return keys;
}

QString LinkPair(const QString& employeeId, const QString& targetId) {
    // As bracedId(employeeId) + "|" + bracedId(targetId), in one allocation: a run reads
    // the pairs of whole link tables.
    const auto bare = [](const QString& id) {
        QStringView t = QStringView(id).trimmed();
        if (t.startsWith(u'{'))
            t = t.sliced(1);
        if (t.endsWith(u'}'))
            t.chop(1);
        return t;
    };
    const QStringView e = bare(employeeId), t = bare(targetId);
    QString pair;
    pair.reserve(e.size() + t.size() + 5);
    if (!e.isEmpty())
        appendBracedUpper(pair, e);
    pair.append(u'|');
    if (!t.isEmpty())
        appendBracedUpper(pair, t);
    return pair;
}

bool LoadLinkPairs(Connection& c, const QString& table, QSet<QString>& pairs) {
    pairs.clear();
    const QStringList columns = c.linkColumns(table);
    if (!c.isOpen() || columns.size() < 3)
        return false;
    Statement st(c);
    const int n = st.sql(u"SELECT "_s + columns[1] + u" AS EmployeeId, "_s + columns[2] +
                         u" AS TargetId FROM "_s + table)
                      .open();
    pairs.reserve(n);
    for (int i = 0; i < n; ++i)
        pairs.insert(LinkPair(st.textAt(i, 0), st.textAt(i, 1)));
    return true;
}

WriteResult<bool> InsertEmployeeIfNumberAbsent(Connection& c, TUserData& u, bool locked,
                                               bool accessLevelsInherited,
                                               bool workSchedulesInherited) {
    if (!c.isOpen())
        return {false, Connection::Failure{u"InsertEmployee"_s, u"not connected"_s}};
    if (u.TabNumber.isEmpty())
        return false;
    return attempt(c, "InsertEmployee", false, [&] {
        const QString id = newBracedId();
        Statement st(c);
        // TabNumber is not empty here, so it is bound as text, as the condition compares it.
        st.sql(u"INSERT INTO EMPLOYEE "_s + kNewEmployeeColumns + u" SELECT "_s +
               kNewEmployeeValues + u" WHERE NOT EXISTS (SELECT _id FROM EMPLOYEE"_s +
               c.dialect().lockedRead() +
               u" WHERE IsRemoved = 0 AND TableNumber = :TableNumber_)"_s);
        bindNewEmployee(st, id, u, locked, accessLevelsInherited, workSchedulesInherited);
        if (st.execute() == 0)
            return false;
        u.Sid = id;
        return true;
    });
}

namespace {

// `values` are the inserted row's select list, `:EmployeeId` and `:TargetId` among them.
// A database error is noted as `routine`.
WriteResult<bool> insertLink(Connection& c, const char* routine, const QString& table,
                             const QString& values, const QString& employeeId,
                             const QString& targetId, bool checked) {
    if (!c.isOpen() || employeeId.isEmpty() || targetId.isEmpty())
        return false;
    const QStringList columns = c.linkColumns(table);
    QString text = u"INSERT INTO "_s + table;
    if (checked && columns.size() >= 3)
        text += u" SELECT "_s + values + u" WHERE NOT EXISTS (SELECT "_s + columns[0] +
                u" FROM "_s + table + c.dialect().lockedRead() + u" WHERE "_s + columns[1] +
                u" = :EmployeeId AND "_s + columns[2] + u" = :TargetId)"_s;
    else
        text += u" VALUES ("_s + values + u')';
    return attempt(c, routine, false, [&] {
        Statement st(c);
        st.sql(text)
            .guid(u"Id"_s, newUnbracedId())
            .guid(u"EmployeeId"_s, employeeId)
            .guid(u"TargetId"_s, targetId);
        return st.execute() > 0;
    });
}

} // namespace

WriteResult<bool> InsertWorkScheduleLink(Connection& c, const QString& employeeId,
                                         const QString& workScheduleId, bool checked) {
    return insertLink(c, "InsertEmployeeWorkSchedule", u"EmployeeWorkSchedule"_s,
                      u":Id, :EmployeeId, :TargetId"_s, employeeId, workScheduleId, checked);
}

WriteResult<bool> InsertAccessLevelLink(Connection& c, const QString& employeeId,
                                        const QString& accessLevelId, bool checked) {
    return insertLink(c, "InsertEmployeeAccessLevel", u"EmployeeAcsAccessLevel"_s,
                      u":Id, :EmployeeId, :TargetId, NULL"_s, employeeId, accessLevelId, checked);
}

WriteResult<bool> InsertKeyAndAssignment(Connection& c, const QString& employeeId,
                                         const TKeyData& key, KeyWritten* written) {
    if (!c.isOpen() || employeeId.isEmpty() || key.key.isEmpty())
        return false;
    return attempt(c, "AssignKeyDirect", false, [&] {
        Statement st(c);
        const int stored =
            st.sql(u"INSERT INTO AcsKeys SELECT :KeyNumber, :KeyComment, :StartDate, :EndDate, "
                   u"NULL, "
                   "NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, :KeyName, NULL WHERE NOT "
                   "EXISTS (SELECT KeyNumber FROM AcsKeys"_s +
                   c.dialect().lockedRead() + u" WHERE KeyNumber = :KeyNumber)"_s)
                .text(u"KeyNumber"_s, key.key)
                .textOrNull(u"KeyComment"_s, key.KeyComment)
                .textOrNull(u"StartDate"_s, key.StartDate)
                .textOrNull(u"EndDate"_s, key.EndDate)
                .text(u"KeyName"_s, u"Ключ "_s + key.KeyInd)
                .execute();
        if (stored == 0)
            return false;
        const QString assignmentId = newUnbracedId();
        const QString now = Clock::stampText();
        st.sql(u"INSERT INTO AcsKey2EmployeeAssignment VALUES (:AssignmentId, :EmployeeId, "
               ":KeyNumber, :ModificationDateTime, 0, :IndexNumber)"_s)
            .guid(u"AssignmentId"_s, assignmentId)
            .guid(u"EmployeeId"_s, employeeId)
            .text(u"KeyNumber"_s, key.key)
            .text(u"ModificationDateTime"_s, now)
            .integer(u"IndexNumber"_s, key.KeyInd.toInt())
            .execute();
        if (written)
            *written = {true,
                        false,
                        KeyRowOf(key.key, key, key.KeyInd),
                        {assignmentId, bracedId(employeeId), key.key, AssignmentTime(now), 0,
                         key.KeyInd.toInt()},
                        {}};
        return true;
    });
}

// The number is written without padding, so photo 1 of an employee gives the braced id followed by
// "|1".
QString PhotoSlot(const QString& employeeId, int photoNumber) {
    return bracedId(employeeId) + u'|' + QString::number(photoNumber);
}

// A slot can hold more than one row, so the ids are gathered in a list; the first row of a slot
// creates it through operator[].
QHash<QString, QStringList> LoadPhotoSlots(Connection& c) {
    QHash<QString, QStringList> slots;
    if (!c.isOpen())
        return slots;
    Statement st(c);
    const int n = st.sql(u"SELECT _id, EmployeeID, PhotoNumber FROM EmployeePhoto"_s).open();
    slots.reserve(n);
    for (int i = 0; i < n; ++i)
        slots[PhotoSlot(st.guidAt(i, u"EmployeeID"_s), int(st.integerAt(i, u"PhotoNumber"_s)))]
            .append(st.guidAt(i, u"_id"_s));
    return slots;
}

// One pass fills both sets. A PIN is taken from removed employees as well, so it counts as held
// even when its owner's id is not in `liveIds`.
void LoadEmployeePins(Connection& c, QSet<QString>& liveIds, QSet<QString>& pins) {
    liveIds.clear();
    pins.clear();
    if (!c.isOpen())
        return;
    Statement st(c);
    const int n = st.sql(u"SELECT _id, PinCode, IsRemoved FROM EMPLOYEE"_s).open();
    liveIds.reserve(n);
    for (int i = 0; i < n; ++i) {
        if (st.integerAt(i, u"IsRemoved"_s) == 0)
            liveIds.insert(st.guidAt(i, u"_id"_s));
        const QString pin = st.textAt(i, u"PinCode"_s);
        // Employees without a PIN are passed over, so the empty text never appears as a code in
        // use.
        if (!pin.isEmpty())
            pins.insert(pin);
    }
}

} // namespace KordonixDB
