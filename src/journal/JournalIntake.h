#pragma once

#include "journal/JournalValues.h"

#include <QFile>
#include <QHash>
#include <QList>

// A run's changes as it makes them: an append-only file beside the journal, one write per
// statement handed to the operating system (no forced sync), folded into the journal when
// the run ends, or by the next program that opens the journal after a kill. Each write
// carries the confirmations of the statements before it, so that a kill leaves at most
// the last change unconfirmed.
namespace Journal {

class IntakeWriter {
public:
    ~IntakeWriter();
    bool open(const QString& path);
    bool isOpen() const { return m_file.isOpen(); }
    QString errorText() const { return m_file.errorString(); }
    void close();

    void change(const Change& c);
    void service(const Change& c); // a service operation, before it is sent
    void made(qint64 seq);         // confirmed with the next write
    void notMade(qint64 seq);
    void answered(qint64 seq, const QByteArray& answer, const QString& failure, bool unknown);
    // Writes what is waiting; false when the file took less than it was given.
    bool flush();
    bool failed() const { return m_failed; }

private:
    void put(char type, const QByteArray& payload);

    QFile m_file;
    QByteArray m_buffer;
    QList<qint64> m_made;
    bool m_failed = false;
};

// What an intake file holds, with the confirmations applied: the changes in order, the
// states set (not made ones left out).
QList<Change> readIntake(const QString& path);

} // namespace Journal
