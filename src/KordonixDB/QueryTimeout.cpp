/*
 * Sets a time limit in seconds on a query by reaching past Qt to the ODBC statement handle; with
 * another driver it returns false and leaves the query unchanged.
 */
#include "KordonixDB/QueryTimeout.h"

#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlResult>
#include <QVariant>

#ifdef Q_OS_WIN
#include <windows.h>
#endif
#include <sql.h>
#include <sqlext.h>

using namespace Qt::Literals::StringLiterals;

namespace KordonixDB {

bool setQueryTimeout(QSqlQuery& query, int seconds) {
    const QSqlDriver* driver = query.driver();
    const QSqlResult* result = query.result();
    if (!driver || !result ||
        QLatin1StringView(driver->metaObject()->className()) != "QODBCDriver"_L1)
        return false;
    // QODBC hands out its statement handle as a SQLHANDLE.
    const QVariant handle = result->handle();
    // The cast below is valid only if the variant really holds a SQLHANDLE, hence the exact type
    // check.
    if (!handle.isValid() || handle.metaType() != QMetaType::fromType<SQLHANDLE>())
        return false;
    const SQLHANDLE statement = *static_cast<const SQLHANDLE*>(handle.constData());
    if (!statement)
        return false;
    // ODBC takes this integer attribute by value in the pointer argument.
    const SQLRETURN rc = SQLSetStmtAttr(statement, SQL_ATTR_QUERY_TIMEOUT,
                                        reinterpret_cast<SQLPOINTER>(SQLULEN(seconds)), 0);
    return SQL_SUCCEEDED(rc);
}

} // namespace KordonixDB
