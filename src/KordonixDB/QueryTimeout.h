#pragma once

class QSqlQuery;

// The command time-out of every statement. ODBC bounds a statement's execution only by
// SQL_ATTR_QUERY_TIMEOUT on its own handle (the connection time-out bounds other waits),
// so each prepared statement of a QODBC connection gets it; a statement that runs out of
// time fails with the driver's text like any other database error.
namespace KordonixDB {

// `query` must be prepared. True when the driver took the value; false for other drivers
// and for a driver that refused it (the statement then runs without a bound).
bool setQueryTimeout(QSqlQuery& query, int seconds);

} // namespace KordonixDB
