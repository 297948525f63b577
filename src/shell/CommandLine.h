#pragma once

#include <QString>
#include <QStringList>

// The first command-line argument, compared exactly: "/-a", "/-alvk", "/-checklog".
struct CommandLine {
    bool autoMode = false;
    bool lvkMode = false; // "/-alvk": base-station mode on top of the settings key
    bool checkLogMode = false;

    // `arguments` as QCoreApplication::arguments(): the program first.
    static CommandLine parse(const QStringList& arguments);
    static bool isUnattendedSwitch(const QString& argument);
};
