#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Runs the real kximport in a temporary folder of its own: the executable is copied
// there with the given settings file (and any other files), started with a switch and
// no display, and its dated log file is read back.
class EndToEnd {
public:
    // The copy gets a file name of its own, so that tests running side by side are not
    // taken for instances of one program; `name` fixes it instead.
    explicit EndToEnd(const QString& name = {});
    ~EndToEnd();

    QString folder() const;
    QString executable() const;
    QString path(const QString& name) const;
    void writeFile(const QString& name, const QByteArray& bytes) const;
    QByteArray readFile(const QString& name) const;
    // Writes the settings file with `ini` text (CR LF, windows-1251).
    void writeSettings(const QString& ini) const;
    QByteArray settingsBytes() const;
    // staff.csv with `rows` people ("Worker<i>;<100000+i>", i from `first`) and settings
    // that import it unattended into the sandbox `db` (surname and personnel number).
    bool writeStaffImport(const QString& db, int rows, int first = 1) const;
    // A variable for the runs that follow (LC_ALL for the system locale, say).
    void setEnvironment(const QString& name, const QString& value);

    struct Result {
        int exitCode = -1;
        bool finished = false;
        qint64 elapsedMs = 0;
        QByteArray stdErr;
    };
    // Starts the program with `arguments`; waits at most `timeoutMs`.
    Result run(const QStringList& arguments, int timeoutMs = 30000) const;
    // Starts the program without waiting; the caller owns the process. `offscreen` gives
    // an interactive run a platform without a display.
    class QProcess* start(const QStringList& arguments, bool offscreen = true) const;

    // Today's log file, decoded from windows-1251, split into lines (CR LF).
    QStringList logLines() const;
    QString logFileName() const;

    static QString builtExecutable(const QString& name = QStringLiteral("kximport"));

private:
    struct Impl;
    QString m_name;
    Impl* d;
};
