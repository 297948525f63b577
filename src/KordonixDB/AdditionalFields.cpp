#include "KordonixDB/AdditionalFields.h"

#include "KordonixDB/Statement.h"

using namespace Qt::Literals::StringLiterals;

namespace KordonixDB {

namespace {

// A text that ends in this needs both ids bound, which ofPersonAndField does, before it runs.
const QString kOfPersonAndField = u" WHERE EmployeeId = :EmployeeId AND FieldId = :FieldId"_s;

Statement& ofPersonAndField(Statement& st, const QString& fieldId, const QString& employeeId) {
    return st.guid(u"EmployeeId"_s, employeeId).guid(u"FieldId"_s, fieldId);
}

// A new value row; the new braced id when a row was inserted.
QString insertValue(Statement& st, const QString& table, const QString& fieldId,
                    const QString& employeeId, const QString& value) {
    // The id is made here rather than by the database, so it can be returned without reading the
    // row back; it is bound without braces and returned with them.
    const QString id = newBracedId();
    st.sql(u"INSERT INTO "_s + table +
           u" (_id, FieldId, EmployeeId, Value) VALUES (:Id, :FieldId, :EmployeeId, :Value)"_s)
        .guid(u"Id"_s, unbracedId(id))
        .guid(u"FieldId"_s, fieldId)
        .guid(u"EmployeeId"_s, employeeId)
        .text(u"Value"_s, value);
    return st.execute() > 0 ? id : QString();
}

QString valueTable(int kind) {
    switch (kind) {
    case 0:
        return u"AdditionalFieldStringValues"_s;
    case 1:
        return u"AdditionalFieldIntegerValues"_s;
    case 3:
        return u"AdditionalFieldDateTimeValues"_s;
    default:
        // No table for the kind, such as 2: callers test for the empty name before they build a
        // statement.
        return {};
    }
}

} // namespace

QHash<QString, int> LoadAdditionalFieldKinds(Connection& c) {
    QHash<QString, int> kinds;
    if (!c.isOpen())
        return kinds;
    Statement st(c);
    const int n = st.sql(u"SELECT _id, FieldType FROM AdditionalFields"_s).open();
    for (int i = 0; i < n; ++i)
        kinds.insert(st.guidAt(i, u"_id"_s), int(st.integerAt(i, u"FieldType"_s)));
    return kinds;
}

QHash<QString, QString> LoadAdditionalFieldValues(Connection& c, int kind) {
    QHash<QString, QString> values;
    const QString table = valueTable(kind);
    if (!c.isOpen() || table.isEmpty())
        return values;
    Statement st(c);
    const int n = st.sql(u"SELECT FieldId, EmployeeId, Value FROM "_s + table).open();
    values.reserve(n);
    for (int i = 0; i < n; ++i) {
        const QString key = st.guidAt(i, u"EmployeeId"_s) + u'|' + st.guidAt(i, u"FieldId"_s);
        if (!values.contains(key)) // the first row, as the single save reads it
            values.insert(key, st.textAt(i, u"Value"_s));
    }
    return values;
}

WriteResult<bool> WriteAdditionalFieldValue(Connection& c, int kind, const QString& fieldId,
                                            const QString& employeeId, const QString& value,
                                            bool stored) {
    const QString table = valueTable(kind);
    if (!c.isOpen() || table.isEmpty() || fieldId.isEmpty() || employeeId.isEmpty())
        return true;
    return attempt(c, "SaveAdditionalFieldValue", [&] {
        Statement st(c);
        if (value.isEmpty()) {
            st.sql(u"DELETE FROM "_s + table + kOfPersonAndField);
            ofPersonAndField(st, fieldId, employeeId).execute();
        } else if (stored) {
            st.sql(u"UPDATE "_s + table + u" SET Value = :Value"_s + kOfPersonAndField)
                .text(u"Value"_s, value);
            ofPersonAndField(st, fieldId, employeeId).execute();
        } else {
            insertValue(st, table, fieldId, employeeId, value);
        }
    });
}

WriteResult<QString> SaveAdditionalFieldValue(Connection& c, const QString& fieldId,
                                              const QString& employeeId, const QString& value,
                                              bool deleteExisting) {
    if (!c.isOpen() || fieldId.isEmpty() || employeeId.isEmpty())
        return {};
    QString result;
    const WriteResult<bool> done = attempt(c, "SaveAdditionalFieldValue", [&] {
        Statement st(c);
        st.sql(u"SELECT FieldType FROM AdditionalFields WHERE _id = :FieldId"_s)
            .guid(u"FieldId"_s, fieldId);
        const int kind = st.open() > 0 ? int(st.integerAt(0, u"FieldType"_s)) : -1;

        if (kind == 0 || kind == 1) {
            const QString table =
                kind == 0 ? u"AdditionalFieldStringValues"_s : u"AdditionalFieldIntegerValues"_s;
            st.sql(u"SELECT _id, FieldId, EmployeeId"_s + (kind == 1 ? u", Value"_s : QString()) +
                   u" FROM "_s + table + kOfPersonAndField);
            ofPersonAndField(st, fieldId, employeeId);
            if (st.open() > 0) {
                result = st.guidAt(0, u"_id"_s);
                if (deleteExisting) {
                    st.sql(u"DELETE FROM "_s + table + kOfPersonAndField);
                    ofPersonAndField(st, fieldId, employeeId).execute();
                } else if (!value.isEmpty()) {
                    st.sql(u"UPDATE "_s + table + u" SET Value = :Value"_s + kOfPersonAndField)
                        .text(u"Value"_s, value);
                    ofPersonAndField(st, fieldId, employeeId).execute();
                }
            } else if (!value.isEmpty()) {
                result = insertValue(st, table, fieldId, employeeId, value);
            }
        } else if (kind == 3) {
            const QString table = u"AdditionalFieldDateTimeValues"_s;
            st.sql(u"SELECT _id, FieldId, EmployeeId FROM "_s + table + kOfPersonAndField);
            ofPersonAndField(st, fieldId, employeeId);
            const bool stored = st.open() > 0;
            if (stored || value.isEmpty()) {
                result = st.guidAt(0, u"_id"_s);
                if (!value.isEmpty())
                    st.sql(u"UPDATE "_s + table + u" SET Value = :Value"_s + kOfPersonAndField)
                        .text(u"Value"_s, value);
                else
                    st.sql(u"DELETE FROM "_s + table + kOfPersonAndField);
                ofPersonAndField(st, fieldId, employeeId).execute();
            } else {
                result = insertValue(st, table, fieldId, employeeId, value);
            }
        }
    });
    // On a database error, the result as far as it was set.
    return {result, done};
}

} // namespace KordonixDB
