#include "KordonixDB/Employees.h"

#include "KordonixDB/Conversions.h"
#include "KordonixDB/Keys.h"
#include "KordonixDB/Statement.h"

using namespace Qt::Literals::StringLiterals;

namespace KordonixDB {

namespace {

// Has to name every column that fillFromRow reads; IsLocked and IsRemoved are selected but not
// copied into the record.
const QString kEmployeeColumns =
    u"_id, FirstName, SecondName, LastName, PinCode, EmployeePositionID, Comment, "
    "ResidentialAddress, EmployeeGroupID, IsLocked, TableNumber, IsRemoved"_s;

// Overwrites these ten fields only. OldGroupid, ExsistingUser and the key fields keep what the
// record held before, so a reused record can carry values from another person.
void fillFromRow(const Statement& st, int row, TUserData& u) {
    u.FIRSTNAME = st.textAt(row, u"FirstName"_s);
    u.MIDDLENAME = st.textAt(row, u"SecondName"_s);
    u.LASTNAME = st.textAt(row, u"LastName"_s);
    u.EmpComment = st.textAt(row, u"Comment"_s);
    u.Adress = st.textAt(row, u"ResidentialAddress"_s);
    u.PositionId = st.guidAt(row, u"EmployeePositionID"_s);
    u.Sid = st.guidAt(row, u"_id"_s);
    u.Groupid = st.guidAt(row, u"EmployeeGroupID"_s);
    u.TabNumber = st.textAt(row, u"TableNumber"_s);
    u.pin = st.textAt(row, u"PinCode"_s);
}

} // namespace

QString NormalizeTableNumber(const QString& text) {
    // A personnel number is decimal: "$", "x" or "0x" in front is a typing error, not a
    // hexadecimal number (x12 would find or create employee 18).
    const QString t = text.trimmed();
    const qsizetype digits = t.startsWith(u'+') || t.startsWith(u'-') ? 1 : 0;
    const QStringView rest = QStringView(t).mid(digits);
    if (rest.startsWith(u'$') || rest.startsWith(u'x', Qt::CaseInsensitive) ||
        rest.startsWith(u"0x", Qt::CaseInsensitive))
        return {};
    const auto v = ParseIntegerText(t);
    if (!v || *v == 0 || *v >= 4294967296LL)
        return {};
    return QString::number(qint64(*v));
}

// The record is written only on a unique match; otherwise it stays as the caller passed it,
// ExsistingUser included.
QString FindEmployeeByTableNumber(Connection& c, const QString& tabNumber, bool copyNames,
                                  TUserData* record) {
    if (!c.isOpen())
        return {};
    const QString number = NormalizeTableNumber(tabNumber);
    if (number.isEmpty())
        return {};
    Statement st(c);
    st.sql(
          u"SELECT _id, FirstName, SecondName, LastName, Comment, RegistrationAddress, "
          u"TableNumber, "
          "EmployeeGroupID, IsRemoved FROM EMPLOYEE WHERE IsRemoved = 0 AND TableNumber = :TableNumber"_s)
        .text(u"TableNumber"_s, number);
    if (st.open() != 1)
        return {};
    const QString id = st.guidAt(0, u"_id"_s);
    if (record) {
        record->Sid = id;
        record->TabNumber = st.textAt(0, u"TableNumber"_s);
        // The group as stored now. UpdateEmployee compares Groupid with it and skips the group
        // statement when they are equal.
        record->OldGroupid = st.guidAt(0, u"EmployeeGroupID"_s);
        record->Adress = st.textAt(0, u"RegistrationAddress"_s);
        if (copyNames) {
            record->FIRSTNAME = st.textAt(0, u"FirstName"_s);
            record->MIDDLENAME = st.textAt(0, u"SecondName"_s);
            record->LASTNAME = st.textAt(0, u"LastName"_s);
        }
        record->ExsistingUser = true;
    }
    return id;
}

// A result of 0 means an unknown id, while -1 means that no query was sent. The record changes
// only when a row was found.
int LoadEmployeeById(Connection& c, const QString& id, TUserData* record) {
    if (!c.isOpen() || id.trimmed().isEmpty())
        return -1;
    Statement st(c);
    st.sql(u"SELECT "_s + kEmployeeColumns + u" FROM EMPLOYEE WHERE _id = :id"_s).guid(u"id"_s, id);
    const int n = st.open();
    if (n > 0 && record)
        fillFromRow(st, 0, *record);
    return n;
}

int SelectEmployees(Connection& c, const QString& id, const QString& groupId,
                    const QString& removedMark, const QString& lockedMark, const QString& pinCode,
                    TListUserData& out) {
    out.clear();
    if (!c.isOpen())
        return -1;
    // Conditions are fixed texts; every value is a parameter.
    QStringList where;
    // The same emptiness tests run twice, here for the placeholders and below for their values,
    // and must stay in step. With lockedMark "0" and a group id, the condition is "IsLocked =
    // :IsLocked AND EmployeeGroupID = :EmployeeGroupID". With no filter at all the whole table
    // comes back, removed persons included.
    if (!removedMark.isEmpty())
        where << u"IsRemoved = :IsRemoved"_s;
    if (!lockedMark.isEmpty())
        where << u"IsLocked = :IsLocked"_s;
    if (!groupId.isEmpty())
        where << u"EmployeeGroupID = :EmployeeGroupID"_s;
    if (!pinCode.isEmpty())
        where << u"PinCode = :PinCode"_s;
    if (!id.isEmpty())
        where << u"_id = :id"_s;
    QString text = u"SELECT "_s + kEmployeeColumns + u" FROM EMPLOYEE"_s;
    if (!where.isEmpty())
        text += u" WHERE "_s + where.join(u" AND "_s);
    text += u" ORDER BY LastName, FirstName, SecondName"_s;
    Statement st(c);
    st.sql(text);
    if (!removedMark.isEmpty())
        st.text(u"IsRemoved"_s, removedMark);
    if (!lockedMark.isEmpty())
        st.text(u"IsLocked"_s, lockedMark);
    if (!groupId.isEmpty())
        st.guid(u"EmployeeGroupID"_s, groupId);
    if (!pinCode.isEmpty())
        st.text(u"PinCode"_s, pinCode);
    if (!id.isEmpty())
        st.guid(u"id"_s, id);
    const int n = st.open();
    out.reserve(n);
    for (int i = 0; i < n; ++i) {
        // A fresh record for each row, because fillFromRow does not reset the fields it does not
        // read.
        TUserData u;
        fillFromRow(st, i, u);
        out.append(std::move(u));
    }
    return n;
}

// Columns and placeholders are matched by position, so a column added here needs its placeholder
// at the same place in kNewEmployeeValues and a binding of the same name in bindNewEmployee.
const QString kNewEmployeeColumns =
    u"(_id, FirstName, SecondName, LastName, Comment, PinCode, ResidentialAddress, "
    "EMPLOYEEGROUPID, TableNumber, EmployeePositionID, IsRemoved, IsLocked, "
    "IsAccessLevelsInherited, IsWorkSchedulesInherited)"_s;
const QString kNewEmployeeValues =
    u":_id_, :FirstName_, :SecondName_, :LastName_, :Comment_, :PinCod_, "
    ":ResidentialAddress_, :EMPLOYEEGROUPID_, :TableNumber_, :EmployeePositionID_, "
    ":IsRemoved_, :IsLocked_, :IsAccessLevelsInherited_, :IsWorkSchedulesInherited_"_s;

// Runs after the statement text is set. A new row is live from the start: IsRemoved is fixed to
// false, while the lock and the inheritance marks come from the caller.
void bindNewEmployee(Statement& st, const QString& id, const TUserData& u, bool locked,
                     bool accessLevelsInherited, bool workSchedulesInherited) {
    st.guid(u"_id_"_s, id)
        .textOrNull(u"FirstName_"_s, u.FIRSTNAME)
        .textOrNull(u"SecondName_"_s, u.MIDDLENAME)
        .textOrNull(u"LastName_"_s, u.LASTNAME)
        .textOrNull(u"Comment_"_s, u.EmpComment)
        .textOrNull(u"PinCod_"_s, u.pin)
        .textOrNull(u"ResidentialAddress_"_s, u.Adress)
        .guid(u"EMPLOYEEGROUPID_"_s, u.Groupid)
        .textOrNull(u"TableNumber_"_s, u.TabNumber)
        .guid(u"EmployeePositionID_"_s, u.PositionId)
        .boolean(u"IsRemoved_"_s, false)
        .boolean(u"IsLocked_"_s, locked)
        .boolean(u"IsAccessLevelsInherited_"_s, accessLevelsInherited)
        .boolean(u"IsWorkSchedulesInherited_"_s, workSchedulesInherited);
}

WriteResult<QString> InsertEmployee(Connection& c, TUserData& u, const InsertFlags& f) {
    if (!c.isOpen())
        return {};
    u.TabNumber = NormalizeTableNumber(u.TabNumber);
    if (f.requireTabNumber && u.TabNumber.isEmpty())
        return {};
    QString result;
    if (f.searchByTabNumber && !u.TabNumber.isEmpty()) {
        const QString found = FindEmployeeByTableNumber(c, u.TabNumber, false);
        if (!found.isEmpty()) {
            u.ExsistingUser = true;
            u.ExsistingTab = true;
            u.Sid = found;
            result = found;
        }
    }
    if (u.Groupid.isEmpty() ||
        (u.FIRSTNAME.isEmpty() && u.LASTNAME.isEmpty() && u.MIDDLENAME.isEmpty()))
        return result;

    if (!u.ExsistingUser) {
        const QString id = newBracedId();
        const WriteResult<bool> inserted = attempt(c, "InsertEmployee", [&] {
            Statement st(c);
            st.sql(u"INSERT INTO EMPLOYEE "_s + kNewEmployeeColumns + u" VALUES ("_s +
                   kNewEmployeeValues + u')');
            bindNewEmployee(st, id, u, f.locked, f.accessLevelsInherited, f.workSchedulesInherited);
            st.execute();
        });
        if (inserted.failed())
            return {QString(), inserted};
        u.Sid = id;
        result = id;
    }
    // The keys' own failures are noted on the connection; the employee stands.

    if (!f.skipKeys) {
        if (!u.key.isEmpty())
            (void)AssignKeyDirect(c, u.Sid,
                                  {u.key,
                                   {},
                                   u"1"_s,
                                   u.KeyComment,
                                   NormalizeDate(u.KeyStart, u.DateFormat),
                                   NormalizeDate(u.KeyEnd, u.DateFormat)},
                                  f.reassignKeys);
        if (!u.key2.isEmpty())
            (void)AssignKeyDirect(c, u.Sid,
                                  {u.key2,
                                   {},
                                   u"2"_s,
                                   u.Key2Comment,
                                   NormalizeDate(u.Key2Start, u.DateFormat),
                                   NormalizeDate(u.Key2End, u.DateFormat)},
                                  f.reassignKeys);
    }
    return result;
}

WriteResult<bool> UpdateEmployee(Connection& c, TUserData& u, const UpdateFlags& f) {
    if (!c.isOpen() || u.Sid.isEmpty())
        return false;
    if (f.names && u.FIRSTNAME.isEmpty() && u.LASTNAME.isEmpty() && u.MIDDLENAME.isEmpty())
        return false;
    return attempt(c, "UpdateEmployee", false, [&] {
        bool changed = false;
        const QString where = u" WHERE _id = :id AND IsRemoved = 0"_s;
        Statement st(c);

        if (f.names) {
            // The number is written only in its normalised form and only when nobody holds it:
            // an unreadable number never overwrites (or clears) the stored one.
            const QString number = f.tabNumber ? NormalizeTableNumber(u.TabNumber) : QString();
            const bool setNumber =
                !number.isEmpty() && FindEmployeeByTableNumber(c, number, false).isEmpty();
            QString text = u"UPDATE EMPLOYEE SET LastName = :LastName, FirstName = :FirstName, "
                           "SecondName = :SecondName"_s;
            if (f.address)
                text += u", ResidentialAddress = :ResidentialAddress"_s;
            if (setNumber)
                text += u", TableNumber = :TableNumber"_s;
            st.sql(text + where)
                .text(u"LastName"_s, u.LASTNAME)
                .textOrNull(u"FirstName"_s, u.FIRSTNAME)
                .textOrNull(u"SecondName"_s, u.MIDDLENAME)
                .guid(u"id"_s, u.Sid);
            if (f.address)
                st.textOrNull(u"ResidentialAddress"_s, u.Adress);
            if (setNumber)
                st.text(u"TableNumber"_s, number);
            changed = st.execute() > 0 || changed;
        }
        if (f.comment) {
            st.sql(u"UPDATE EMPLOYEE SET Comment = :Comment"_s + where)
                .textOrNull(u"Comment"_s, u.EmpComment)
                .guid(u"id"_s, u.Sid);
            changed = st.execute() > 0 || changed;
        }
        if (f.position) {
            st.sql(u"UPDATE EMPLOYEE SET EmployeePositionID = :EmployeePositionID"_s + where)
                .guid(u"EmployeePositionID"_s, u.PositionId)
                .guid(u"id"_s, u.Sid);
            changed = st.execute() > 0 || changed;
        }
        if (f.group && !u.Groupid.isEmpty() && u.Groupid != u.OldGroupid) {
            st.sql(u"UPDATE EMPLOYEE SET EmployeeGroupID = :EmployeeGroupID"_s + where)
                .guid(u"EmployeeGroupID"_s, u.Groupid)
                .guid(u"id"_s, u.Sid);
            if (st.execute() > 0) {
                u.NeedSyncGroup = true;
                changed = true;
            }
        }
        if (f.pin) {
            st.sql(u"UPDATE EMPLOYEE SET PinCode = :PinCode"_s + where)
                .textOrNull(u"PinCode"_s, u.pin)
                .guid(u"id"_s, u.Sid);
            changed = st.execute() > 0 || changed;
        }
        return changed;
    });
}

WriteResult<bool> UpdateEmployeeColumns(Connection& c, const TUserData& u,
                                        const EmployeeChanges& f) {
    if (!c.isOpen() || u.Sid.isEmpty() || !(f.names || f.comment || f.position || f.group))
        return false;
    QStringList sets;
    if (f.names)
        sets << u"LastName = :LastName, FirstName = :FirstName, SecondName = :SecondName"_s;
    if (f.comment)
        sets << u"Comment = :Comment"_s;
    if (f.position)
        sets << u"EmployeePositionID = :EmployeePositionID"_s;
    if (f.group)
        sets << u"EmployeeGroupID = :EmployeeGroupID"_s;
    return attempt(c, "UpdateEmployeeColumns", false, [&] {
        Statement st(c);
        st.sql(u"UPDATE EMPLOYEE SET "_s + sets.join(u", "_s) +
               u" WHERE _id = :id AND IsRemoved = 0"_s)
            .guid(u"id"_s, u.Sid);
        if (f.names)
            st.text(u"LastName"_s, u.LASTNAME)
                .textOrNull(u"FirstName"_s, u.FIRSTNAME)
                .textOrNull(u"SecondName"_s, u.MIDDLENAME);
        if (f.comment)
            st.textOrNull(u"Comment"_s, u.EmpComment);
        if (f.position)
            st.guid(u"EmployeePositionID"_s, u.PositionId);
        if (f.group)
            st.guid(u"EmployeeGroupID"_s, u.Groupid);
        return st.execute() > 0;
    });
}

WriteResult<bool> AppendEmployeeComment(Connection& c, const QString& id, const QString& text) {
    if (!c.isOpen() || id.isEmpty() || text.isEmpty())
        return false;
    return attempt(c, "AppendEmployeeComment", false, [&]() -> bool {
        Statement st(c);
        if (st.sql(u"SELECT _id, comment FROM EMPLOYEE WHERE _id = :id"_s)
                .guid(u"id"_s, id)
                .open() == 0)
            return false;
        const QString stored = st.textAt(0, u"comment"_s);
        const QString comment = stored.isEmpty() ? text : stored + u"\r\n"_s + text;
        st.sql(u"UPDATE EMPLOYEE SET Comment = :Comment WHERE _id = :id"_s)
            .text(u"Comment"_s, comment)
            .guid(u"id"_s, id);
        return st.execute() > 0;
    });
}

} // namespace KordonixDB
