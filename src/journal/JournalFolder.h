#pragma once

#include "journal/JournalIntake.h"
#include "journal/JournalStore.h"

#include <QByteArray>
#include <QString>
#include <condition_variable>
#include <mutex>
#include <thread>

// Folds a run's intake into the journal while the run goes on: a thread of its own, with
// a journal connection of its own, reads the bytes the intake writes and stores each change
// once it is settled, in batches. The run's own thread only hands the bytes over. The
// intake file stays the record until the run's end: a kill leaves it for the next open.
namespace Journal {

class Folder {
public:
    Folder(const QString& journal, qint64 run);
    ~Folder();
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    void feed(const QByteArray& bytes);
    // Stores what is left (changes never settled as unconfirmed) and ends the thread;
    // false with problem() when a change could not be stored.
    bool finish();
    QString problem() const;
    // The people the stored EMPLOYEE rows named, for the run's end to complete.
    QList<Person> people() const;
    QSet<QString> employees() const; // every employee a change belonged to

private:
    void loop();
    void store(QList<Change>& changes, Store& s);

    const QString m_journal;
    const qint64 m_run;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    QByteArray m_pending;
    bool m_finishing = false;
    QString m_problem;
    QList<Person> m_people;
    QSet<QString> m_employees;
    std::thread m_thread;
};

} // namespace Journal
