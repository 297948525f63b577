#pragma once

#include "KordonixDB/Records.h"
#include "service/ServiceConfig.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>

class DayLogFile;

// One employee of the rights window's list.
struct RightsEntry {
    bool marked = true;
    int group = 0; // index into RightsList::groups()
    QString lastName, firstName, patronymic, tabNumber;
    QString additionalField; // "Доп. поле": the value written by "Изменить доп. поле"
    QString position; // "Должность": empty
    QString id;       // "ID_KX": database form, with braces
    QString removed;  // "Удал.": empty

    // Surname, first name and patronymic separated by single blanks.
    QString names() const { return lastName + u' ' + firstName + u' ' + patronymic; }
};

// The rights administration window's state without widgets: the employee list in groups,
// the access-level list with its ticks, the comment, value and end-of-validity fields, the
// window's own log box and its progress. Owned by the Workspace; the window is a view that
// follows the signals and writes the operator's edits back through the setters.
class RightsList : public QObject {
    Q_OBJECT
public:
    enum Column {
        LastNameColumn, // the caption
        FirstNameColumn,
        PatronymicColumn,
        TabNumberColumn,
        AdditionalFieldColumn,
        PositionColumn,
        IdColumn,
        RemovedColumn,
        ColumnCount
    };
    static QString headerText(int column);
    static QString cellText(const RightsEntry& e, int column);
    static inline const QString kGroupHeader = QStringLiteral("--- ---");

    using QObject::QObject;

    // Namespaces and CaFile for the rights connection, read when a command opens it; when
    // empty, the main connection's configuration is used.
    std::function<ServiceConfig()> configSource;

    // Employee list.
    const QStringList& groups() const { return m_groups; }
    const QList<RightsEntry>& entries() const { return m_entries; }
    int addGroup(const QString& header); // its index
    void addEntry(RightsEntry entry);
    void setMarked(int entry, bool marked);
    void markAll();    // "Отметить всех"
    void clearMarks(); // "Снять выделение"
    // The value written for an entry: shown in "Доп. поле", mark cleared.
    void setAdditionalFieldWritten(int entry, const QString& value);
    void clearEntries();

    // Identifiers already listed in the current filling.
    bool isListed(const QString& id) const { return m_listed.contains(id); }
    void addListed(const QString& id) { m_listed.insert(id); }
    void clearListed() { m_listed.clear(); }

    // Access-level list.
    const KordonixDB::TListAccessLevelData& levels() const { return m_levels; }
    bool isTicked(int level) const { return m_ticked.value(level, false); }
    void setLevels(const KordonixDB::TListAccessLevelData& levels); // none ticked
    void setTicked(int level, bool ticked);
    void clearLevels();
    // Sid of every ticked level, in list order.
    QStringList tickedIds() const;

    // "Комментарий:", the value box and the end-of-validity picker.
    const QString& comment() const { return m_comment; }
    void setComment(const QString& text);
    const QString& valueText() const { return m_valueText; }
    void setValueText(const QString& text);
    const QDateTime& endDate() const { return m_endDate; }
    const QDateTime& earliestEndDate() const { return m_earliestEndDate; }
    bool endDateOn() const { return m_endDateOn; }
    // Kept at or after the earliest allowed moment.
    void setEndDate(const QDateTime& value);
    void setEndDateOn(bool on);
    // On showing: earliest = now, value = today 23:59:59, check box off.
    void resetEndDate(const QDateTime& now);

    // The window's log box, with how many of its lines the day's log file holds. With the
    // day's log file set, each line goes to it as it is added.
    const QStringList& logLines() const { return m_log; }
    void setDayLog(DayLogFile* file) { m_dayLog = file; } // not owned
    DayLogFile* dayLog() const { return m_dayLog; }
    void log(const QString& line);
    void clearLog();
    // Lines not yet saved, those emptied from the box since the last save first.
    QStringList unsavedLogLines() const { return m_clearedUnsaved + m_log.mid(m_logSaved); }
    void markLogSaved() {
        m_clearedUnsaved.clear();
        m_logSaved = int(m_log.size());
    }
    int markedCount() const;

    int progressValue() const { return m_progressValue; }
    int progressMaximum() const { return m_progressMaximum; }
    void setProgress(int value, int maximum);

    // While a pass runs no other command of the window may start.
    bool passRunning() const { return m_running; }
    void setPassRunning(bool running);

Q_SIGNALS:
    void entriesReset();
    void entriesAppended(int first, int last);
    void entriesChanged(int first, int last); // marks or "Доп. поле"
    void levelsReset();
    void levelsChanged(); // ticks
    void fieldsChanged(); // comment, value box, picker
    void logLineAdded(const QString& line);
    void logCleared();
    void progressChanged(int value, int maximum);
    void passRunningChanged(bool running);

private:
    QStringList m_groups;
    QList<RightsEntry> m_entries;
    QSet<QString> m_listed;
    KordonixDB::TListAccessLevelData m_levels;
    QList<bool> m_ticked;
    QString m_comment, m_valueText;
    QDateTime m_endDate, m_earliestEndDate;
    bool m_endDateOn = false;
    QStringList m_log;
    QStringList m_clearedUnsaved;
    int m_logSaved = 0;
    DayLogFile* m_dayLog = nullptr;
    int m_progressValue = 0;
    int m_progressMaximum = 0;
    bool m_running = false;
};
