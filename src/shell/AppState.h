#pragma once

#include "shell/NameValueList.h"

#include <QMap>
#include <QString>

// Process-wide flags and the settings values that have no control of their own.
struct AppState {
    bool AutoMode = false;
    bool CheckLogMode = false;
    bool PreviewMode = false; // "/-preview": the unattended run previews instead of importing
    bool LvkMode = false;
    bool LockControl = false;
    bool DatabaseConnected = false;
    bool FirstLoad = true;
    bool StopRequested = false;
    bool MappingChanged = false;
    // The import created the root group chosen by "-- Создать новую --"; an unattended
    // run then stores its id under ParentGr, so that later runs use it.
    bool RootGroupCreated = false;

    QString FileDir;
    QString FilePath;
    QString FotoDir;
    // The data file's last-write time as the last import found it before reading it (local
    // short date and long time); an unattended run imports a file whose time differs.
    QString LastUpdate;
    // The last-write time the loaded data file had just before it was read: what an import
    // of it stores as LastUpdate. Empty when no file was loaded.
    QString LoadedFileTime;
    // Key "MaxRunSeconds": an unattended run still going after this long is ended by its
    // deadline (12 hours unless set).
    int MaxRunSeconds = 43200;
    QString WorkAutoGroup;
    bool DeleteDataFile = false;
    // Seconds a writing run waits for another run of the same database to end
    // ("RunLockWait", read only: an administrator's key).
    int RunLockWait = 60;
    // Days the change journal keeps a run ("JournalDays").
    int JournalDays = 90;

    // The selector values as the settings file holds them, under the settings keys. The
    // selectors themselves (Options, same names) own the current choice: the option lists
    // select their entries from these texts when they are rebuilt, and saving writes the
    // selectors' values, not these.
    struct StoredSelections {
        QString ParentGr;
        QString FieldTermination;
        QString ConditionalFotoRules = QStringLiteral("0"); // key "СonditionalFotoRules"
        QString key1Format = QStringLiteral("0");
        QString key2Format = QStringLiteral("0");
        QString DateFormat = QStringLiteral("0");
        QString SaveFotoFormat = QStringLiteral("0");
    } stored;

    // How an unattended run ended, for its exit code (unattendedExitCode).
    bool CriticalEnd = false;   // a critical error: LastUpdate kept, the job not done
    bool LogNotWritten = false; // a save of the day's log failed

    NameValueList ComboInd;
    // Header texts of the mapped columns when the mapping was stored (section "ComboHeaders").
    NameValueList ComboHeaders;
    // A mapping stored without headers took them from the file of a run that imported
    // without a critical error: saving writes them where the section is absent.
    bool ComboHeadersLearned = false;
    // The windows' places at their last close (section "Windows"), by window name, as
    // WindowPlacement texts; the windows update them, interactive runs save them.
    QMap<QString, QString> WindowPlacements;
    NameValueList AddFieldIndex;
    NameValueList PhotoContentIndex;
    NameValueList AddFieldColumns;
    NameValueList PhotoContentColumns;
};

// The exit codes of unattended runs, as a scheduler reads them.
namespace ExitCode {
inline constexpr int Done = 0;            // the run did its job (an unchanged file too)
inline constexpr int CriticalError = 1;   // ended by a critical error, LastUpdate kept
inline constexpr int AnotherInstance = 2; // another instance holds the executable's name
inline constexpr int LogNotWritten = 3;   // the day's log could not be written
} // namespace ExitCode

inline int unattendedExitCode(const AppState& st) {
    if (!st.AutoMode)
        return ExitCode::Done;
    if (st.LogNotWritten)
        return ExitCode::LogNotWritten;
    return st.CriticalEnd ? ExitCode::CriticalError : ExitCode::Done;
}
