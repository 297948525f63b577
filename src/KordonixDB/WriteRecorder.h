#pragma once

#include <QString>
#include <optional>

// A preview's stand-in for the database's changes: while a connection has one, every
// statement that changes rows is handed to it instead of being run, with the number of
// rows it would affect. Reads still run, one statement at a time, so a preview holds no
// lock beyond the statement it reads with.
namespace KordonixDB {

struct RecordedWrite {
    QString routine; // the routine that made the statement
    QString text;    // the statement's text (values are parameters, never in it)
    int affected = 0;
};

class WriteRecorder {
public:
    virtual ~WriteRecorder() = default;
    virtual void recorded(const RecordedWrite& write) = 0;
};

// The read that counts the rows a changing statement would affect, with the statement's
// own parameters: UPDATE and DELETE count the rows their WHERE selects, INSERT … SELECT
// counts the rows its SELECT gives. None for INSERT … VALUES (one row) or a form it does
// not know.
std::optional<QString> countQueryFor(const QString& text);

} // namespace KordonixDB
