#include "KordonixDB/Contacts.h"

#include "KordonixDB/Dialect.h"
#include "KordonixDB/Statement.h"
#include "KordonixDB/WriteResult.h"

using namespace Qt::Literals::StringLiterals;

namespace KordonixDB {

namespace {

// Counts the employee's rows so that a new row can take the next ordinal. The table name is joined
// into the SQL because a name cannot be a bound parameter, so pass only fixed names, as both
// callers do. The caller's statement is borrowed, and the count is read out before the caller
// gives it new SQL.
int rowsOf(Statement& st, const QString& table, const QString& employeeId) {
    st.sql(u"SELECT COUNT(*) AS N FROM "_s + table + u" WHERE EmployeeId = :EmployeeId"_s)
        .guid(u"EmployeeId"_s, employeeId)
        .open();
    return int(st.integerAt(0, u"N"_s));
}

} // namespace

NameValueList FindEmployeeByPhone(Connection& c, const QString& fullNumber,
                                  const QString& countryCode, const QString& cityCode,
                                  const QString& number, const QString& description) {
    NameValueList list;
    if (!c.isOpen())
        return list;
    // Without this check an empty search would add no condition and match the phones of every
    // employee who is not removed.
    if (fullNumber.isEmpty() && countryCode.isEmpty() && cityCode.isEmpty() && number.isEmpty() &&
        description.isEmpty())
        return list;
    QString text =
        u"SELECT PhoneNumbers._id AS PhoneId, Employee._id AS EmpId FROM PhoneNumbers "
        "INNER JOIN Employee ON Employee._id = PhoneNumbers.EmployeeId WHERE Employee.IsRemoved = 0"_s;
    // The array holds references to the arguments, not copies, and drives both the SQL text and
    // the binding. The column name doubles as the parameter name.
    const struct {
        const QString& value;
        QString column;
    } criteria[] = {{countryCode, u"CountryCode"_s},
                    {cityCode, u"CityCode"_s},
                    {number, u"Number"_s},
                    {description, u"Description"_s}};
    if (!fullNumber.isEmpty()) {
        // The columns are compared as one joined string, so the split between codes does not
        // matter: "+7", "495" and "1234567" match a full number of "+74951234567". The dialect
        // supplies the join operator, since it differs between databases.
        text += u" AND "_s +
                c.dialect().concat({u"PhoneNumbers.CountryCode"_s, u"PhoneNumbers.CityCode"_s,
                                    u"PhoneNumbers.Number"_s}) +
                u" = :FullNumber"_s;
    } else {
        for (const auto& k : criteria)
            if (!k.value.isEmpty())
                text += u" AND PhoneNumbers."_s + k.column + u" = :"_s + k.column;
    }
    Statement st(c);
    st.sql(text);
    if (!fullNumber.isEmpty()) {
        st.text(u"FullNumber"_s, fullNumber);
    } else {
        // This must test the same condition as the loop that built the text, so that each
        // placeholder gets a value and no value lacks a placeholder.
        for (const auto& k : criteria)
            if (!k.value.isEmpty())
                st.text(k.column, k.value);
    }
    const int n = st.open();
    // One pair is added per phone row, so an employee with two matching phones is added twice.
    for (int i = 0; i < n; ++i)
        list.add(st.guidAt(i, u"EmpId"_s), st.guidAt(i, u"PhoneId"_s));
    return list;
}

WriteResult<QString> SavePhone(Connection& c, const QString& employeeId,
                               const QString& oldCountryCode, const QString& oldCityCode,
                               const QString& oldNumber, const QString& description,
                               const QString& newCountryCode, const QString& newCityCode,
                               const QString& newNumber) {
    if (!c.isOpen() || newNumber.isEmpty())
        return {};
    const QString old = oldNumber.isEmpty() ? newNumber : oldNumber;
    if (employeeId.isEmpty())
        return {};
    return attempt(c, "SavePhone", QString(), [&]() -> QString {
        Statement st(c);
        const int rows = rowsOf(st, u"PhoneNumbers"_s, employeeId);

        QString find =
            u"SELECT _id FROM PhoneNumbers WHERE EmployeeId = :EmployeeId AND Number = :Number"_s;
        if (!oldCountryCode.isEmpty())
            find += u" AND CountryCode = :CountryCode"_s;
        if (!oldCityCode.isEmpty())
            find += u" AND CityCode = :CityCode"_s;
        st.sql(find).guid(u"EmployeeId"_s, employeeId).text(u"Number"_s, old);
        if (!oldCountryCode.isEmpty())
            st.text(u"CountryCode"_s, oldCountryCode);
        if (!oldCityCode.isEmpty())
            st.text(u"CityCode"_s, oldCityCode);
        if (st.open() > 0) {
            const QString rowId = st.guidAt(0, u"_id"_s);
            QString update = u"UPDATE PhoneNumbers SET Number = :Number"_s;
            if (!newCountryCode.isEmpty())
                update += u", CountryCode = :CountryCode"_s;
            if (!newCityCode.isEmpty())
                update += u", CityCode = :CityCode"_s;
            st.sql(update + u" WHERE _id = :Id"_s)
                .text(u"Number"_s, newNumber)
                .guid(u"Id"_s, rowId);
            if (!newCountryCode.isEmpty())
                st.text(u"CountryCode"_s, newCountryCode);
            if (!newCityCode.isEmpty())
                st.text(u"CityCode"_s, newCityCode);
            return st.execute() > 0 ? rowId : QString();
        }
        const QString id = newBracedId();
        st.sql(u"INSERT INTO PhoneNumbers VALUES (:Id, :EmployeeId, 0, :Description, :CountryCode, "
               u":Ordinal, :Number, "
               ":CityCode)"_s)
            .guid(u"Id"_s, unbracedId(id))
            .guid(u"EmployeeId"_s, employeeId)
            .text(u"Description"_s, description)
            .text(u"CountryCode"_s, newCountryCode)
            .text(u"Ordinal"_s, QString::number(rows + 1))
            .text(u"Number"_s, newNumber)
            .text(u"CityCode"_s, newCityCode)
            .execute();
        return id;
    });
}

WriteResult<QString> SaveEmail(Connection& c, const QString& employeeId, const QString& oldAddress,
                               const QString& description, const QString& newAddress) {
    if (!c.isOpen() || newAddress.isEmpty())
        return {};
    const QString old = oldAddress.isEmpty() ? newAddress : oldAddress;
    if (employeeId.isEmpty())
        return {};
    return attempt(c, "SaveEmail", QString(), [&]() -> QString {
        Statement st(c);
        const int rows = rowsOf(st, u"EmailAddresses"_s, employeeId);
        st.sql(
              u"SELECT _id FROM EmailAddresses WHERE EmployeeId = :EmployeeId AND Email = :Email"_s)
            .guid(u"EmployeeId"_s, employeeId)
            .text(u"Email"_s, old);
        if (st.open() > 0) {
            const QString rowId = st.guidAt(0, u"_id"_s);
            st.sql(u"UPDATE EmailAddresses SET Email = :Email WHERE _id = :Id"_s)
                .text(u"Email"_s, newAddress)
                .guid(u"Id"_s, rowId);
            return st.execute() > 0 ? rowId : QString();
        }
        const QString id = newBracedId();
        st.sql(
              u"INSERT INTO EmailAddresses VALUES (:Id, :EmployeeId, 0, :Description, :Email, :Ordinal)"_s)
            .guid(u"Id"_s, unbracedId(id))
            .guid(u"EmployeeId"_s, employeeId)
            .text(u"Description"_s, description)
            .text(u"Email"_s, newAddress)
            .text(u"Ordinal"_s, QString::number(rows + 1));
        return st.execute() > 0 ? id : QString();
    });
}

QList<ContactRow> LoadPhoneRows(Connection& c) {
    QList<ContactRow> rows;
    if (!c.isOpen())
        return rows;
    Statement st(c);
    const int n =
        st.sql(u"SELECT _id, EmployeeId, CountryCode, CityCode, Number FROM PhoneNumbers"_s).open();
    rows.reserve(n);
    // Rows of removed employees are included, unlike in FindEmployeeByPhone, because Employee is
    // not joined here.
    for (int i = 0; i < n; ++i)
        rows.append({st.guidAt(i, u"_id"_s), st.guidAt(i, u"EmployeeId"_s),
                     st.textAt(i, u"CountryCode"_s), st.textAt(i, u"CityCode"_s),
                     st.textAt(i, u"Number"_s)});
    return rows;
}

QList<ContactRow> LoadEmailRows(Connection& c) {
    QList<ContactRow> rows;
    if (!c.isOpen())
        return rows;
    Statement st(c);
    const int n = st.sql(u"SELECT _id, EmployeeId, Email FROM EmailAddresses"_s).open();
    rows.reserve(n);
    // The two code fields stay empty and the address goes into number, so both loaders share one
    // row type.
    for (int i = 0; i < n; ++i)
        rows.append({st.guidAt(i, u"_id"_s),
                     st.guidAt(i, u"EmployeeId"_s),
                     {},
                     {},
                     st.textAt(i, u"Email"_s)});
    return rows;
}

WriteResult<QString> InsertPhoneRow(Connection& c, const QString& employeeId,
                                    const QString& description, const QString& countryCode,
                                    const QString& cityCode, const QString& number, int ordinal,
                                    bool checked) {
    if (!c.isOpen() || employeeId.isEmpty() || number.isEmpty())
        return {};
    const QString id = newBracedId();
    const QString values = u":Id, :EmployeeId, 0, :Description, :CountryCode, :Ordinal, :Number, "
                           u":CityCode"_s;
    QString text = u"INSERT INTO PhoneNumbers "_s;
    if (checked) {
        text += u"SELECT "_s + values + u" WHERE NOT EXISTS (SELECT _id FROM PhoneNumbers"_s +
                c.dialect().lockedRead() +
                u" WHERE EmployeeId = :EmployeeId AND Number = :Number"_s;
        if (!countryCode.isEmpty())
            text += u" AND CountryCode = :CountryCode"_s;
        if (!cityCode.isEmpty())
            text += u" AND CityCode = :CityCode"_s;
        text += u')';
    } else {
        text += u"VALUES ("_s + values + u')';
    }
    return attempt(c, "InsertPhoneRow", QString(), [&]() -> QString {
        Statement st(c);
        st.sql(text)
            .guid(u"Id"_s, unbracedId(id))
            .guid(u"EmployeeId"_s, employeeId)
            .text(u"Description"_s, description)
            .text(u"CountryCode"_s, countryCode)
            .text(u"Ordinal"_s, QString::number(ordinal))
            .text(u"Number"_s, number)
            .text(u"CityCode"_s, cityCode);
        return st.execute() > 0 ? id : QString();
    });
}

WriteResult<QString> InsertEmailRow(Connection& c, const QString& employeeId,
                                    const QString& description, const QString& address,
                                    int ordinal) {
    if (!c.isOpen() || employeeId.isEmpty() || address.isEmpty())
        return {};
    const QString id = newBracedId();
    return attempt(c, "InsertEmailRow", QString(), [&]() -> QString {
        Statement st(c);
        st.sql(
              u"INSERT INTO EmailAddresses VALUES (:Id, :EmployeeId, 0, :Description, :Email, :Ordinal)"_s)
            .guid(u"Id"_s, unbracedId(id))
            .guid(u"EmployeeId"_s, employeeId)
            .text(u"Description"_s, description)
            .text(u"Email"_s, address)
            .text(u"Ordinal"_s, QString::number(ordinal));
        return st.execute() > 0 ? id : QString();
    });
}

} // namespace KordonixDB
