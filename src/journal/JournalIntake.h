#pragma once

#include "journal/JournalValues.h"

#include <QFile>
#include <QHash>
#include <QList>
#include <QSet>
#include <functional>

// A run's changes as it makes them: an append-only file beside the journal, mapped into
// memory, so that each statement's record is in the operating system's hands (no forced
// sync, no system call) before the statement runs; folded into the journal as the run goes
// (JournalFolder) and at its end, or by the next program that opens the journal after a
// kill. Each write carries the confirmations of the statements before it, so that a kill
// leaves at most the last change unconfirmed.
namespace Journal {

class IntakeWriter {
public:
    ~IntakeWriter();
    bool open(const QString& path);
    bool isOpen() const { return m_file.isOpen(); }
    QString errorText() const { return m_file.errorString(); }
    void close();

    void change(const Change& c);
    void change(qint64 seq, ChangeKind kind, const QString& table, const QString& routine,
                const QString& employee, const RowValues& key, const RowValues& before,
                const RowValues& after, bool complete, const QByteArray& sent = {});
    // An insert: its statement's shape once (by number), then per row the parameters only.
    void insertShape(quint32 shape, const QString& table, const QStringList& columns,
                     const QStringList& expressions);
    void insert(qint64 seq, quint32 shape, const QString& routine, const RowValues& params);
    void made(qint64 seq); // confirmed with the next write
    void notMade(qint64 seq);
    void answered(qint64 seq, const QByteArray& answer, const QString& failure, bool unknown);
    // Writes what is waiting; false when the file took less than it was given.
    bool flush();
    // Also hands every write's bytes to `tap` (the journal's folder), written or not.
    void setTap(std::function<void(const QByteArray&)> tap) { m_tap = std::move(tap); }
    bool failed() const { return m_failed; }

private:
    void put(char type, const QByteArray& payload);
    bool remap(qint64 capacity);

    QFile m_file;
    uchar* m_map = nullptr;
    qint64 m_capacity = 0, m_used = 0;
    QByteArray m_buffer;
    QList<qint64> m_made;
    bool m_failed = false;
    std::function<void(const QByteArray&)> m_tap;
};

// Reads an intake file's records as they come, whole or in pieces: a change is settled by
// its confirmation (made), dropped by a "not made", and a service operation by its answer.
class IntakeReader {
public:
    void feed(const QByteArray& bytes);
    // The changes settled since the last call, in the order they were settled.
    QList<Change> takeSettled();
    // Every change, settled or not (those as unconfirmed), by their order in the run.
    QList<Change> takeRest();
    bool damaged() const { return m_damaged; }

private:
    void read(char type, const QByteArray& record);
    void settle(qint64 seq, ChangeState state);
    void opened(Change c);
    struct Shape {
        QString table;
        QStringList columns, expressions;
    };

    QByteArray m_tail;
    QHash<quint32, Shape> m_shapes;
    QHash<qint64, Change> m_open;
    QList<Change> m_settled;
    QSet<qint64> m_madeEarly, m_notMade;
    bool m_damaged = false;
};

// What an intake file holds, with the confirmations applied: the changes in order, the
// states set (not made ones left out). Values are left in their stored form (the blobs)
// except for EMPLOYEE rows and service operations; expand() reads the rest.
QList<Change> readIntake(const QString& path);
void expand(Change& c);

} // namespace Journal
