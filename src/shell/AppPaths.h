#pragma once

#include <QString>

// Folder of the executable: the settings file and the log files live there.
// Tests point it elsewhere with setExecutableDir().
namespace AppPaths {

QString executableDir();              // without trailing separator
QString executableDirWithSeparator(); // native separators, with trailing separator
void setExecutableDir(const QString& dir);

// A scheduled task without a start folder runs in the Windows system folder, where nothing
// of the program lies: there the settings' relative paths and the current-folder defaults
// resolve against the executable's folder. Elsewhere the current folder stays theirs.
QString systemDir();                   // Windows: GetSystemDirectory(); elsewhere empty
void setSystemDir(const QString& dir); // tests: stand-in for the system folder
bool workingDirIsSystemDir();
// The current folder (native separators), or the executable's in the system folder.
QString defaultFolder();
// `path` against the executable's folder when it is relative and the current folder is the
// system folder, in native separators (a trailing separator is kept); otherwise unchanged.
QString resolveSettingsPath(const QString& path);

inline constexpr const char16_t* kSettingsFileName = u"DoziVuvaviRevav.ini";
QString settingsFile();
// The settings file in another folder (the tools write it for a prepared folder).
QString settingsFileIn(const QString& dir);

// The operator's guide beside the executable: the HTML form the package carries, else the
// Markdown one; empty when there is neither.
QString guideFile();

} // namespace AppPaths
