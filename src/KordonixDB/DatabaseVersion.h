#pragma once

#include "KordonixDB/Connection.h"

#include <QString>

// Reads here throw DatabaseError; writes return a WriteResult and never throw.
namespace KordonixDB {

struct DatabaseVersion {
    bool ok = false;                         // the query ran (also when the value is malformed)
    QString line = QStringLiteral("Ошибка"); // "Версия БД " + value, or "Ошибка"
};

// Reads variables."version"; the value must be two or three integer texts joined by ".".
DatabaseVersion GetDatabaseVersion(Connection& c);

} // namespace KordonixDB
