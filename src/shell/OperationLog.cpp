#include "shell/OperationLog.h"

#include "shell/AppPaths.h"
#include "shell/Clock.h"
#include "shell/CodePage.h"
#include "shell/DayLogFile.h"
#include "shell/LocalFormats.h"

#include <QDir>
#include <QFile>
#include <utility>

using namespace Qt::Literals::StringLiterals;

void LogPane::add(const QString& line) {
    m_lines.append(line);
    Q_EMIT lineAdded(line);
    if (m_aside) {
        ++m_asideTail;
        return;
    }
    m_asideTail = 0;
    if (m_dayLog) {
        m_dayLog->append(line);
        m_saved = int(m_lines.size());
    }
    show(line);
}

void LogPane::show(const QString& line) {
    if (m_holds > 0)
        m_held.append(line);
    else
        Q_EMIT linesShown({line});
}

void LogPane::holdShown() {
    ++m_holds;
}

void LogPane::releaseShown(bool keepHolding) {
    if (!keepHolding && m_holds > 0)
        --m_holds;
    if (m_held.isEmpty())
        return;
    const QStringList batch = std::exchange(m_held, {});
    Q_EMIT linesShown(batch);
}

void LogPane::clear() {
    m_clearedUnsaved += m_lines.mid(m_saved);
    m_lines.clear();
    m_held.clear();
    m_saved = 0;
    m_asideTail = 0;
    Q_EMIT cleared();
}

void LogPane::restore(const Snapshot& s) {
    // Only lines set aside since the snapshot: the views show the snapshot already.
    if (m_lines.size() - m_asideTail == s.lines.size()) {
        m_lines.resize(s.lines.size());
        m_asideTail = 0;
        m_clearedUnsaved = s.clearedUnsaved;
        m_saved = s.saved;
        return;
    }
    m_asideTail = 0;
    m_lines.clear();
    m_held.clear();
    Q_EMIT cleared();
    for (const QString& line : s.lines) {
        m_lines.append(line);
        Q_EMIT lineAdded(line);
        show(line);
    }
    m_clearedUnsaved = s.clearedUnsaved;
    m_saved = s.saved;
}

void LogPane::markSaved() {
    m_clearedUnsaved.clear();
    m_saved = int(m_lines.size());
}

namespace OperationLog {

QString declinedLine(const QString& question) {
    return u"Отменено оператором: "_s + question;
}

QString DateTag() {
    return Clock::now().date().toString(u"dd_MM_yyyy"_s);
}

QString StartLine() {
    return u"---------- "_s + LocalFormats::dateTime(Clock::now()) + u" -------------"_s;
}

QString LogFilePath(const QString& dt) {
    return AppPaths::executableDirWithSeparator() + dt + u"_Log.txt"_s;
}

SaveResult Append(const QStringList& lines, const QString& dt) {
    const QString path = LogFilePath(dt);
    QByteArray bytes;
    for (const QString& line : lines) {
        bytes += CodePage::encode(line);
        bytes += "\r\n";
    }
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
        return {false, u"Не удалось открыть файл лога "_s + path + u": "_s + f.errorString()};
    if (f.write(bytes) != bytes.size() || !f.flush())
        return {false, u"Не удалось записать файл лога "_s + path + u": "_s + f.errorString()};
    return {};
}

SaveResult Log(LogPane& pane, const QString& dt) {
    if (DayLogFile* file = pane.dayLog()) {
        SaveResult waiting;
        waiting.ok = file->retry(&waiting.error);
        return waiting;
    }
    SaveResult r = Append(pane.unsavedLines(), dt);
    if (r.ok)
        pane.markSaved();
    return r;
}

} // namespace OperationLog
