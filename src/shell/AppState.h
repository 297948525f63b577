#pragma once

#include "shell/NameValueList.h"

#include <QString>

// Process-wide flags and the settings values that have no control of their own.
struct AppState {
    bool AutoMode = false;
    bool CheckLogMode = false;
    bool LvkMode = false;
    bool LockControl = false;
    bool DatabaseConnected = false;
    bool FirstLoad = true;
    bool StopRequested = false;
    bool MappingChanged = false;

    QString FileDir;
    QString FilePath;
    QString ParentGr;
    QString FotoDir;
    QString LastUpdate;
    QString WorkAutoGroup;
    QString FieldTermination;
    bool DeleteDataFile = false;

    // Stored selector values; the option lists select their entries from these.
    QString ConditionalFotoRules = QStringLiteral("0"); // key "СonditionalFotoRules"
    QString key1Format = QStringLiteral("0");
    QString key2Format = QStringLiteral("0");
    QString DateFormat = QStringLiteral("0");
    QString SaveFotoFormat = QStringLiteral("0");

    NameValueList ComboInd;
    NameValueList AddFieldIndex;
    NameValueList PhotoContentIndex;
    NameValueList AddFieldColumns;
    NameValueList PhotoContentColumns;
};
