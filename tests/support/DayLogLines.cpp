#include "support/DayLogLines.h"

#include "shell/OperationLog.h"
#include "support/Windows1251.h"

#include <QDir>
#include <QFile>

using namespace Qt::Literals::StringLiterals;

QStringList dayLogLines(const QString& dir) {
    QFile f(QDir(dir).filePath(OperationLog::DateTag() + u"_Log.txt"_s));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = Windows1251::decode(f.readAll()).split(u"\r\n"_s);
    if (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast();
    return lines;
}

bool dayLogEndsWith(const QString& dir, const QStringList& lines) {
    const QStringList file = dayLogLines(dir);
    return file.size() >= lines.size() && file.mid(file.size() - lines.size()) == lines;
}
