#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class DayLogFile;

// The log pane's content: lines that commands append; only a double-click empties it.
// Views listen to the signals; the model never trims itself. With the day's log file set
// (setDayLog), each line goes to that file as it is added; without it, the pane remembers
// how many of its lines the file holds, so that each save appends only the new ones.
// A view shows lines as `linesShown` hands them on: at once, or, while a long loop holds
// them (holdShown), in one batch when it lets them go (releaseShown), so that a line a row
// does not make the view lay itself out per row. `lineAdded` follows every line at once.
class LogPane : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    void add(const QString& line);
    void clear();
    const QStringList& lines() const { return m_lines; }
    // Not owned; it must outlive the pane's use.
    void setDayLog(DayLogFile* file) { m_dayLog = file; }
    DayLogFile* dayLog() const { return m_dayLog; }
    int count() const { return int(m_lines.size()); }
    bool contains(const QString& line) const { return m_lines.contains(line); }
    // The lines added since the last markSaved(), those emptied from the pane since then
    // first: a clear never keeps a line from the file.
    QStringList unsavedLines() const { return m_clearedUnsaved + m_lines.mid(m_saved); }
    void markSaved();

    // The pane as it stands, and back to it: what was added in between reaches neither the
    // pane nor the file (a run that must leave no trace, such as the preview).
    struct Snapshot {
        QStringList lines;
        QStringList clearedUnsaved;
        int saved = 0;
    };
    Snapshot snapshot() const { return {m_lines, m_clearedUnsaved, m_saved}; }
    void restore(const Snapshot& s);
    // While aside, lines are kept and follow lineAdded but reach neither the views nor the
    // day's log file: the lines of a run that a restore() will take back.
    void setAside(bool aside) { m_aside = aside; }

    // While held, the lines for the views wait; release hands them on in one batch (also
    // when nothing is held any more). Holds nest.
    void holdShown();
    void releaseShown(bool keepHolding = false);

Q_SIGNALS:
    void lineAdded(const QString& line);
    void linesShown(const QStringList& lines);
    void cleared();

private:
    void show(const QString& line);

    QStringList m_lines;
    QStringList m_held;
    int m_holds = 0;
    QStringList m_clearedUnsaved;
    int m_saved = 0;
    DayLogFile* m_dayLog = nullptr;
    bool m_aside = false;
    qsizetype m_asideTail = 0; // the last lines, all added aside
};

namespace OperationLog {

inline const QString RunSeparator = QStringLiteral("------------------------------------");

// What a confirmation answered "Нет" declined: "Отменено оператором: " + the question.
QString declinedLine(const QString& question);

// Today as "dd_mm_yyyy".
QString DateTag();
// "---------- " + local short date and long time + " -------------"
QString StartLine();
// executable folder + separator + dt + "_Log.txt"
QString LogFilePath(const QString& dt);

struct SaveResult {
    bool ok = true;
    QString error; // operator-readable reason when !ok
};

// Appends `lines`, each ending in CR LF, to dt + "_Log.txt" next to the executable
// (created when missing), in the 8-bit code page.
SaveResult Append(const QStringList& lines, const QString& dt);

// Appends the pane's lines added since its previous save (Append) and marks them saved, so
// the file holds every line once. The pane is kept; a failed save leaves them unsaved.
// A pane with the day's log file has written its lines already: only those still waiting
// for the file are written.
SaveResult Log(LogPane& pane, const QString& dt);

} // namespace OperationLog
