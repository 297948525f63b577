#pragma once

#include "KordonixDB/ChangeCapture.h"
#include "journal/JournalFolder.h"
#include "journal/JournalIntake.h"
#include "journal/JournalStore.h"
#include "service/ServiceChannel.h"

#include <QHash>
#include <QSet>
#include <memory>

class QLockFile;
namespace KordonixDB {
class Connection;
}

// A run's recorder: the sink of its database connection and the journal of its service
// channels. Changes go to the run's intake file as they are made; end() folds them into
// the journal with the people they belong to.
namespace Journal {

class Recorder : public KordonixDB::ChangeSink, public ServiceCallJournal {
public:
    // `db` is read for what a service operation is about to change and for the people.
    Recorder(Store& store, qint64 run, KordonixDB::Connection& db);
    ~Recorder() override;
    bool started() const { return m_intake.isOpen(); }
    QString problem() const { return m_problem; }

    void intended(QList<KordonixDB::CapturedChange>& changes) override;
    void insertIntended(KordonixDB::CapturedChange& change,
                        const KordonixDB::InsertStatement& insert) override;
    void settled(const QList<KordonixDB::CapturedChange>& changes, bool made) override;
    void transactionBegun() override;
    void transactionEnded(bool committed) override;

    qint64 calling(const QString& operation, const QByteArray& body) override;
    void answered(qint64 call, const QByteArray& answer, const QString& failure,
                  bool unknown) override;

    // Folds the intake into the journal; false with problem() when it could not.
    bool end();
    qint64 changeCount() const { return m_seq; }

private:
    RowValues serviceBefore(const QString& operation, const QString& employee);

    Store& m_store;
    qint64 m_run = 0;
    KordonixDB::Connection& m_db;
    std::unique_ptr<Folder> m_folder;
    IntakeWriter m_intake;
    QLockFile* m_lock = nullptr;
    QString m_problem;
    qint64 m_seq = 0;
    int m_depth = 0;                         // open transactions
    QList<qint64> m_inTransaction;           // made once the outer transaction commits
    QHash<qint64, QList<qint64>> m_callSeqs; // a service call's changes
    QHash<QString, quint32> m_insertShapes;  // by statement text, as the intake numbers them
    bool m_ended = false;
};

// The employees a service operation's element names, and the values it sets.
struct ServiceCall {
    QStringList employees;
    RowValues after;
};
ServiceCall readServiceCall(const QString& operation, const QByteArray& body);

// What the service operations the journal can invert change of an employee: group,
// blocking, inheritance of the group's levels. Empty when there is no such employee;
// throws DatabaseError.
RowValues employeeState(KordonixDB::Connection& db, const QString& employee);

} // namespace Journal
