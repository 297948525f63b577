#include "shell/DayLogFile.h"

#include "shell/AppPaths.h"
#include "shell/Clock.h"
#include "shell/CodePage.h"

#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

QString DayLogFile::pathFor() {
    // Formatting the name per line would cost more than the write: only a new day or
    // folder (tests move it) makes it again.
    const QDate today = Clock::today();
    const QString dir = AppPaths::executableDir();
    if (today != m_day || dir != m_dir || m_path.isEmpty()) {
        m_day = today;
        m_dir = dir;
        m_path = AppPaths::executableDirWithSeparator() + today.toString(u"dd_MM_yyyy"_s) +
                 u"_Log.txt"_s;
    }
    return m_path;
}

void DayLogFile::closeIfGone() {
    if (m_file.isOpen() && !QFileInfo::exists(m_file.fileName()))
        m_file.close();
    m_sinceLook.start();
}

bool DayLogFile::write(const QString& path, QByteArray& bytes) {
    if (m_file.isOpen() && m_file.fileName() != path)
        m_file.close();
    if (!m_sinceLook.isValid() || m_sinceLook.elapsed() >= 1000)
        closeIfGone();
    if (!m_file.isOpen()) {
        m_file.setFileName(path);
        // Unbuffered: each line is one write to the operating system.
        if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
            if (m_error.isEmpty())
                m_error =
                    u"Не удалось открыть файл лога "_s + path + u": "_s + m_file.errorString();
            return false;
        }
    }
    const qint64 written = m_file.write(bytes);
    if (written != bytes.size()) {
        // A full disk takes part of a line: the rest follows it, so that the line is whole.
        if (written > 0)
            bytes.remove(0, written);
        if (m_error.isEmpty())
            m_error = u"Не удалось записать файл лога "_s + path + u": "_s + m_file.errorString();
        m_file.close();
        return false;
    }
    return true;
}

bool DayLogFile::writeWaiting() {
    while (!m_waiting.isEmpty()) {
        if (!write(m_waiting.first().path, m_waiting.first().bytes))
            return false;
        m_waiting.removeFirst();
    }
    return true;
}

bool DayLogFile::append(const QString& line) {
    QByteArray bytes = CodePage::encode(line);
    bytes += "\r\n";
    const QString path = pathFor();
    if (m_waiting.isEmpty() && write(path, bytes))
        return true;
    m_waiting.append({path, std::move(bytes)});
    return writeWaiting();
}

bool DayLogFile::retry(QString* error) {
    closeIfGone();
    if (writeWaiting()) {
        m_error.clear();
        return true;
    }
    if (error)
        *error = m_error;
    m_error.clear(); // the next failure is reported again
    return false;
}

void DayLogFile::close() {
    m_file.close();
}
