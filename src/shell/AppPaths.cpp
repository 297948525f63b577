/*
 * Resolves the program's folder afresh at each call, a non-empty override first, and builds the
 * settings path on it. The override is one static string shared by the whole process.
 */
#include "shell/AppPaths.h"

#include <QCoreApplication>
#include <QDir>

namespace {
QString& overrideDir() {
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

QString settingsFile() {
    return settingsFileIn(executableDir());
}

QString settingsFileIn(const QString& dir) {
    return QDir(dir).filePath(QString::fromUtf16(kSettingsFileName));
}

} // namespace AppPaths
