/*
 * Turns the first argument after the program name into mode flags; later arguments are not looked
 * at.
 */
#include "shell/CommandLine.h"

using namespace Qt::Literals::StringLiterals;

bool CommandLine::isUnattendedSwitch(const QString& a) {
    return a == u"/-a"_s || a == u"/-alvk"_s || a == u"/-checklog"_s || a == u"/-preview"_s;
}

CommandLine CommandLine::parse(const QStringList& arguments) {
    CommandLine c;
    if (arguments.size() < 2)
        return c;
    const QString& a = arguments[1];
    // The special modes are unattended too: "/-alvk" sets both autoMode and lvkMode.
    c.autoMode = isUnattendedSwitch(a);
    c.lvkMode = a == u"/-alvk"_s;
    c.checkLogMode = a == u"/-checklog"_s;
    c.previewMode = a == u"/-preview"_s;
    return c;
}
