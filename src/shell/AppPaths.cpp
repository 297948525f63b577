#include "shell/AppPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {
QString& overrideDir() {
    static QString dir;
    return dir;
}
QString& overrideSystemDir() {
    static QString dir;
    return dir;
}
} // namespace

namespace AppPaths {

QString executableDir() {
    if (!overrideDir().isEmpty())
        return overrideDir();
    // applicationDirPath() needs the application object. Until that exists the current directory
    // is the answer, so the result can change during start-up.
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QDir::currentPath();
}

QString executableDirWithSeparator() {
    QString d = QDir::toNativeSeparators(executableDir());
    if (!d.endsWith(QDir::separator()))
        d += QDir::separator();
    return d;
}

void setExecutableDir(const QString& dir) {
    overrideDir() = dir;
}

QString systemDir() {
    if (!overrideSystemDir().isEmpty())
        return overrideSystemDir();
#ifdef Q_OS_WIN
    wchar_t buffer[MAX_PATH + 1];
    const UINT n = GetSystemDirectoryW(buffer, MAX_PATH + 1);
    if (n > 0 && n <= MAX_PATH)
        return QString::fromWCharArray(buffer, int(n));
#endif
    return {};
}

void setSystemDir(const QString& dir) {
    overrideSystemDir() = dir;
}

bool workingDirIsSystemDir() {
    const QString system = systemDir();
    if (system.isEmpty())
        return false;
    const Qt::CaseSensitivity cs =
#ifdef Q_OS_WIN
        Qt::CaseInsensitive;
#else
        Qt::CaseSensitive;
#endif
    return QDir::cleanPath(QFileInfo(system).absoluteFilePath())
               .compare(QDir::cleanPath(QDir::currentPath()), cs) == 0;
}

QString defaultFolder() {
    return QDir::toNativeSeparators(workingDirIsSystemDir() ? executableDir()
                                                            : QDir::currentPath());
}

QString resolveSettingsPath(const QString& path) {
    if (path.isEmpty() || QDir::isAbsolutePath(path) || !workingDirIsSystemDir())
        return path;
    QString resolved = QDir::toNativeSeparators(QDir(executableDir()).absoluteFilePath(path));
    const bool trailing = path.endsWith(u'/') || path.endsWith(u'\\');
    if (trailing && !resolved.endsWith(QDir::separator()))
        resolved += QDir::separator();
    return resolved;
}

QString settingsFile() {
    return settingsFileIn(executableDir());
}

QString guideFile() {
    for (const char16_t* name : {u"operator-guide.ru.html", u"operator-guide.ru.md"}) {
        const QString path = QDir(executableDir()).filePath(QString::fromUtf16(name));
        if (QFileInfo(path).isFile())
            return path;
    }
    return {};
}

QString settingsFileIn(const QString& dir) {
    return QDir(dir).filePath(QString::fromUtf16(kSettingsFileName));
}

} // namespace AppPaths
