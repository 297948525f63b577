#pragma once

#include "KordonixDB/ChangeCapture.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

// The journal's records: a run and one change it made, and the stored form of a row's
// values.
namespace Journal {

using KordonixDB::hasColumn;
using KordonixDB::RowValues;
using KordonixDB::valueOf;

enum class ChangeKind { Insert = 1, Update = 2, Delete = 3, Service = 4 };

// What became of a change: made; entered but never confirmed (the run was killed, or
// the service gave no answer), which the undo checks against the database; failed (a
// service operation that was refused, kept for the record).
enum class ChangeState { Unconfirmed = 0, Made = 1, Failed = 3 };

struct Change {
    qint64 id = 0; // the store's; 0 before it is stored
    qint64 run = 0;
    qint64 seq = 0; // the order within the run
    ChangeKind kind = ChangeKind::Insert;
    QString table; // the table, or the service operation
    QString routine;
    QString employee; // the employee's id, when the change belongs to one
    RowValues key, before, after;
    bool complete = true;
    ChangeState state = ChangeState::Made;
    QByteArray sent;   // a service operation: its element as sent
    QByteArray answer; // its answer's text; the failure's text when it failed
    // The stored forms of key, before and after as an intake file holds them: a fold stores
    // these instead of encoding the values again (which it then leaves empty).
    QByteArray keyBlob, beforeBlob, afterBlob;
};

struct Run {
    qint64 id = 0;
    QDateTime started, ended;
    QString source;   // the switch of an unattended run, or the window's command
    QString dataFile; // the data file and its time, when the run read one
    QDateTime dataTime;
    QString computer, user, database;
    QString counts;     // "создано 3, изменено 5", as the run's summary says it
    QString outcome;    // how it ended
    qint64 undoes = 0;  // the run this one undid
    qint64 changes = 0; // the number of changes stored
};

QByteArray encode(const RowValues& row);
RowValues decode(const QByteArray& bytes);
// encode()'s bytes appended to `out`, with no buffer of their own.
void encodeInto(QByteArray& out, const RowValues& row);

// The pieces the stored forms are made of: counts (7 bits a byte), texts as UTF-8 and byte
// strings, each after its length.
void putCount(QByteArray& out, quint64 n);
void putText(QByteArray& out, QStringView text);
void putBytes(QByteArray& out, const char* data, qsizetype size);
// Reads them back from [p, end); false when the bytes end first.
struct Reader {
    const char* p;
    const char* end;
    bool count(quint64& n);
    bool bytes(QByteArray& out);
    bool text(QString& out);
    bool byte(quint8& b);
};

// A value as the history shows it: NULL as empty, bytes by their size, dates in ISO form.
QString displayed(const QVariant& value);

// Whether two values are the same as stored: texts that read as date-times compare as
// those (within SQL Server's 3 ms), numbers by value, bytes by content, NULL only to NULL.
bool sameValue(const QVariant& a, const QVariant& b);

} // namespace Journal
