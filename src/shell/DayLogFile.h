#pragma once

#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QString>

// The day's log file written as the logs are: every line goes to the file of the day it is
// added on (dd_mm_yyyy + "_Log.txt" next to the executable), when it is added, in the order
// added, in the 8-bit code page with CR LF, and is handed to the operating system at once
// (one write per line, no sync), so that an exit or a kill loses nothing shown. The file
// stays open while the day and the folder stay the same. One per process: every window's
// log writes through the Workspace's.
//
// A line that cannot be written (on a full disk: the rest of it) waits, with every line
// after it, for the next line or retry(); the first failure of a run of failures is kept
// for retry() to report, so that a broken folder is not reported once per line.
class DayLogFile {
public:
    // False when the line waits.
    bool append(const QString& line);
    // Writes the lines that wait; false with the reason while they still cannot be written.
    bool retry(QString* error = nullptr);
    int waitingCount() const { return int(m_waiting.size()); }
    void close();

private:
    struct Waiting {
        QString path;
        QByteArray bytes;
    };
    // `bytes` keeps what was not written.
    bool write(const QString& path, QByteArray& bytes);
    bool writeWaiting();
    QString pathFor();
    void closeIfGone();

    QFile m_file;
    QElapsedTimer m_sinceLook;
    QDate m_day;
    QString m_dir;
    QString m_path;
    QList<Waiting> m_waiting;
    QString m_error;
};
