#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

// The log pane's content: lines that commands append; only a double-click empties it.
// Views listen to the signals; the model never trims itself.
class LogPane : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    void add(const QString& line);
    void clear();
    const QStringList& lines() const { return m_lines; }
    int count() const { return int(m_lines.size()); }
    bool contains(const QString& line) const { return m_lines.contains(line); }

Q_SIGNALS:
    void lineAdded(const QString& line);
    void cleared();

private:
    QStringList m_lines;
};

namespace OperationLog {

inline const QString RunSeparator = QStringLiteral("------------------------------------");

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

// Appends every pane line, each ending in CR LF, to dt + "_Log.txt" next to the
// executable (created when missing), in the 8-bit code page. The pane is kept.
SaveResult Log(const LogPane& pane, const QString& dt);

} // namespace OperationLog
