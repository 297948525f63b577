/*
 * Runs the acs-sandbox executable as a separate process, then reads back the settings file it
 * filled in and connects a workspace through the unprotected connection string, so the tool, the
 * settings format and the connection code are checked against each other.
 */
#include "commands/ConnectDatabase.h"
#include "shell/IniFile.h"
#include "shell/Secrets.h"
#include "support/TempFolder.h"
#include "workspace/Workspace.h"

#include <QProcess>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// The tool writes a settings folder whose protected connection string opens the sandbox.
TEST(AcsSandboxTool, InitWithSettingsPreparesAFolder) {
    TempFolder folder;
    // This login is written before the tool runs, so reading it back later shows that init adds
    // its own key and keeps the others.
    folder.write(u"DoziVuvaviRevav.ini"_s, "[settings]\r\nLogin=operator\r\n");
    const QString db = folder.file(u"acs.db"_s);
    const int rc =
        QProcess::execute(QStringLiteral(KX_BIN_DIR) + u"/acs-sandbox"_s,
                          {u"init"_s, db, u"--sample"_s, u"--settings"_s, folder.path()});
    ASSERT_EQ(rc, 0);
    EXPECT_NE(QProcess::execute(QStringLiteral(KX_BIN_DIR) + u"/acs-sandbox"_s, {u"init"_s, db}), 0)
        << "an existing file is not overwritten";

    const IniFile ini = IniFile::load(folder.file(u"DoziVuvaviRevav.ini"_s));
    EXPECT_EQ(ini.readString(u"settings"_s, u"Login"_s, {}), u"operator"_s);
    const QString stored = ini.readString(u"settings"_s, u"ConectionStringKX"_s, {});
    EXPECT_TRUE(Secrets::isProtected(stored));
    // Checked besides the marking: the database's file name must not be readable in the stored
    // value.
    EXPECT_FALSE(stored.contains(u"acs.db"_s));

    Workspace ws;
    ws.options.ConectionStringKX = Secrets::unprotect(stored).text;
    DatabaseCommands::connectDatabase(ws);
    EXPECT_TRUE(ws.state.DatabaseConnected);
    EXPECT_EQ(ws.options.DatabaseVersionText, u"Версия БД 3.2.15"_s);
    EXPECT_EQ(ws.options.ParentGr.entries.size(), 2); // fixed entries rebuilt
}

} // namespace
