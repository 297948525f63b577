#pragma once

#include <QString>

// Folder of the executable: the settings file and the log files live there.
// Tests point it elsewhere with setExecutableDir().
namespace AppPaths {

QString executableDir();              // without trailing separator
QString executableDirWithSeparator(); // native separators, with trailing separator
void setExecutableDir(const QString& dir);

inline constexpr const char16_t* kSettingsFileName = u"DoziVuvaviRevav.ini";
QString settingsFile();
// The settings file in another folder (the tools write it for a prepared folder).
QString settingsFileIn(const QString& dir);

} // namespace AppPaths
