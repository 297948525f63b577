/*
 * Checks the commands that connect, disconnect and change the connection string. A command works
 * on the string in the options and reports through the connected flag, the version text and the
 * log. The dialog is scripted: each string pushed beforehand answers one question, and what is
 * left over shows that nothing was asked. A failed attempt leaves the workspace disconnected but
 * usable, so a later one can succeed.
 */
#include "commands/ConnectDatabase.h"

#include "KordonixDB/DbTest.h"
#include "support/ScriptedPorts.h"
#include "workspace/Workspace.h"

using namespace Qt::Literals::StringLiterals;
using namespace DatabaseCommands;

namespace {

class ConnectCommandTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // The base class sets up the sandbox with its own connection; it is closed so that the
        // commands start from a closed database.
        db().close();
        install(ws);
    }
    Workspace ws;
};
KX_BOTH_DRIVERS(ConnectCommandTest);

TEST_P(ConnectCommandTest, ConnectsAndShowsTheVersion) {
    ws.options.ConectionStringKX = sandbox->connectionString();
    ws.commands.connectDatabase();
    EXPECT_TRUE(ws.state.DatabaseConnected);
    EXPECT_TRUE(ws.db.isOpen());
    EXPECT_EQ(ws.options.DatabaseVersionText, u"Версия БД 3.2.15"_s);
    EXPECT_EQ(ws.log.lines(), QStringList{u"БД подключенна"_s});
    EXPECT_FALSE(ws.options.key1Format.entries.isEmpty()); // lists rebuilt
    ws.commands.closeDatabase();
    EXPECT_FALSE(ws.db.isOpen());
}

TEST_P(ConnectCommandTest, MalformedVersionStillCountsAsConnected) {
    // The sandbox is opened just long enough to spoil the stored version and closed again before
    // the command connects.
    sandbox->connection().open(sandbox->connectionString());
    sandbox->exec(u"UPDATE variables SET value = '3'"_s);
    sandbox->connection().close();
    ws.options.ConectionStringKX = sandbox->connectionString();
    connectDatabase(ws);
    EXPECT_TRUE(ws.state.DatabaseConnected);
    // A lone "3" cannot be shown as a version, but that touches only the text: the connection
    // stands and the log has just the success line.
    EXPECT_EQ(ws.options.DatabaseVersionText, u"Ошибка"_s);
    EXPECT_EQ(ws.log.lines(), QStringList{u"БД подключенна"_s});
}

TEST_P(ConnectCommandTest, FailureIsTheSystemLineAndItsReasonWithoutTheString) {
    const QString secret = u"Pa55-секрет"_s;
    ws.state.AutoMode = true;
    // The data source does not exist, so the attempt fails while the string also holds a password
    // that must not turn up in the log.
    ws.options.ConectionStringKX =
        u"Provider=SQLite;Password="_s + secret + u";Data Source=/none/x.db"_s;
    connectDatabase(ws);
    EXPECT_FALSE(ws.state.DatabaseConnected);
    EXPECT_EQ(ws.options.DatabaseVersionText, u"Ошибка"_s);
    EXPECT_EQ(ws.log.lines(),
              (QStringList{u"Ощибка подключения к БД"_s, u"Причина: файл БД не найден"_s}));
    EXPECT_FALSE(ws.log.lines().join(u' ').contains(secret));

    // Empty string in automatic mode: no dialog.
    ScriptedDialogs dialogs;
    // An answer is ready, so the string would be taken if the dialog were opened; it must still be
    // in the queue afterwards.
    dialogs.connectionStrings.push_back(sandbox->connectionString());
    ws.setPorts(nullptr, nullptr, &dialogs, nullptr);
    ws.options.ConectionStringKX.clear();
    connectDatabase(ws);
    EXPECT_EQ(dialogs.connectionStrings.size(), 1u); // not asked
    EXPECT_FALSE(ws.state.DatabaseConnected);
}

TEST_P(ConnectCommandTest, EmptyStringAsksInteractively) {
    ScriptedDialogs dialogs;
    dialogs.connectionStrings.push_back(sandbox->connectionString());
    ws.setPorts(nullptr, nullptr, &dialogs, nullptr);
    // Automatic mode is off here, so the empty string leads to the dialog, and its answer is used
    // and kept in the options.
    connectDatabase(ws);
    EXPECT_TRUE(ws.state.DatabaseConnected);
    EXPECT_TRUE(ws.options.ConectionStringKX ==
                sandbox->connectionString()); // no string in the output
}

TEST_P(ConnectCommandTest, ChangeParameters) {
    ScriptedDialogs dialogs;
    ws.setPorts(nullptr, nullptr, &dialogs, nullptr);
    ws.options.ConectionStringKX = sandbox->connectionString();
    connectDatabase(ws);
    ASSERT_TRUE(ws.state.DatabaseConnected);

    // The editor opens on the string in use; cancelling it changes nothing.
    changeConnectionParameters(ws);
    ASSERT_EQ(dialogs.connectionSeeds.size(), 1);
    EXPECT_TRUE(dialogs.connectionSeeds[0] == sandbox->connectionString());
    EXPECT_TRUE(ws.state.DatabaseConnected);
    EXPECT_TRUE(ws.db.isOpen());
    EXPECT_TRUE(ws.options.ConectionStringKX == sandbox->connectionString());
    EXPECT_EQ(ws.options.DatabaseVersionText, u"Версия БД 3.2.15"_s);

    // A string that fails: closed, the new string kept, the failure logged.
    dialogs.connectionStrings.push_back(u"Provider=SQLite;Data Source=/nonexistent/acs.db"_s);
    changeConnectionParameters(ws);
    // The working connection is given up for the new string and not restored when that fails.
    EXPECT_FALSE(ws.state.DatabaseConnected);
    EXPECT_FALSE(ws.db.isOpen());
    EXPECT_TRUE(ws.log.contains(u"Ощибка подключения к БД"_s));

    dialogs.connectionStrings.push_back(sandbox->connectionString());
    // A good string recovers from the failure in one step: changing the parameters also connects,
    // with no separate command.
    changeConnectionParameters(ws);
    EXPECT_TRUE(ws.state.DatabaseConnected);
    EXPECT_EQ(ws.options.DatabaseVersionText, u"Версия БД 3.2.15"_s);
}

} // namespace
