#pragma once

#include "journal/JournalValues.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <optional>

// The journal file (SQLite, beside the executable): the runs, their changes and the
// people the changes belong to, for the history and the undo.
namespace Journal {

// An employee as the journal knows them, to find their changes by personnel number or
// name; every name they had is kept.
struct Person {
    QString employee, number, name;
};

// The person an EMPLOYEE row names: its personnel number and its names joined.
Person personOf(const QString& employee, const RowValues& row);

class Store {
public:
    Store();
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // Opens (creating the file and its tables when new) and, with `fold`, folds what killed
    // runs left.
    bool open(const QString& path, bool fold = true);
    void close();
    bool isOpen() const { return m_db.isOpen(); }
    const QString& path() const { return m_path; }
    QString errorText() const { return m_error; }

    qint64 beginRun(const Run& run); // 0 when it could not be entered
    bool endRun(const Run& run);     // its end, counts and outcome
    // Stores the changes (one already stored under its run and number is replaced) and the
    // people.
    bool addChanges(qint64 run, QList<Change>& changes, const QList<Person>& people);
    bool setState(qint64 change, ChangeState state);
    // Drops the runs started more than `days` days ago with their changes; their number.
    int purge(int days);

    QList<Run> runs(int limit = 5000) const;
    std::optional<Run> run(qint64 id) const;
    QList<Change> changesOfRun(qint64 run) const;
    // Every change to the employees whose personnel number is `text` or whose name holds
    // it (any letter case), newest first.
    QList<Change> changesOfEmployees(const QString& text, int limit = 100000) const;
    QList<Person> people(const QStringList& employees) const;
    qint64 changeCount() const;
    qint64 fileSize() const;

    // A run's intake file (JournalIntake.h) and its lock, beside the journal.
    QString intakePath(qint64 run) const;
    // Folds the intake files of runs no longer alive (a kill) into the journal, marking
    // their runs as cut short; returns how many.
    int foldLeftovers();
    // Folds one intake file into its run and removes it.
    bool fold(qint64 run, const QString& intake, const QList<Person>& people);

    static const QString kCutShort;

private:
    bool exec(const QString& text);

    QSqlDatabase m_db;
    QString m_name;
    QString m_path;
    QString m_error;
};

} // namespace Journal
