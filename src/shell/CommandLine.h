#pragma once

#include <QString>
#include <QStringList>

// The first command-line argument, compared exactly: "/-a", "/-alvk", "/-checklog",
// "/-preview".
struct CommandLine {
    bool autoMode = false;
    bool lvkMode = false; // "/-alvk": base-station mode on top of the settings key
    bool checkLogMode = false;
    bool previewMode = false; // "/-preview": a preview of the stored file instead of the import

    // `arguments` as QCoreApplication::arguments(): the program first.
    static CommandLine parse(const QStringList& arguments);
    static bool isUnattendedSwitch(const QString& argument);
};
