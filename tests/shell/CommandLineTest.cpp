/*
 * Passes whole argument lists, program name first, to CommandLine::parse and compares the four
 * mode flags it returns. The rows fix that only the element right after the program name selects a
 * mode, with letter case and leading spaces significant. The recognised switches turn autoMode on
 * as well as their own flag, so "/-alvk" gives both autoMode and lvk.
 */
#include "shell/CommandLine.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

TEST(CommandLine, OnlyTheFirstArgumentComparedExactly) {
    struct Case {
        QStringList args;
        // Rows may leave out the last value: preview then takes this initializer, and only the
        // "/-preview" row expects true.
        bool autoMode, lvk, checkLog, preview = false;
    } cases[] = {
        {{u"kximport"_s}, false, false, false},
        {{u"kximport"_s, u"/-a"_s}, true, false, false},
        {{u"kximport"_s, u"/-alvk"_s}, true, true, false},
        {{u"kximport"_s, u"/-checklog"_s}, true, false, true},
        {{u"kximport"_s, u"/-preview"_s}, true, false, false, true},
        {{u"kximport"_s, u"/-Preview"_s}, false, false, false},
        {{u"kximport"_s, u"/-A"_s}, false, false, false},
        {{u"kximport"_s, u"/-CHECKLOG"_s}, false, false, false},
        {{u"kximport"_s, u"x"_s, u"/-a"_s}, false, false, false},
        {{u"kximport"_s, u" /-a"_s}, false, false, false},
        {{u"kximport"_s, u"/-a"_s, u"/-checklog"_s}, true, false, false},
    };
    for (const Case& c : cases) {
        const CommandLine cl = CommandLine::parse(c.args);
        EXPECT_EQ(cl.autoMode, c.autoMode) << c.args.join(u' ').toStdString();
        EXPECT_EQ(cl.lvkMode, c.lvk) << c.args.join(u' ').toStdString();
        EXPECT_EQ(cl.checkLogMode, c.checkLog) << c.args.join(u' ').toStdString();
        EXPECT_EQ(cl.previewMode, c.preview) << c.args.join(u' ').toStdString();
    }
}
