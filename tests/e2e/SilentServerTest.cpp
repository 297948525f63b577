// A SQL Server address that accepts the connection and never answers, through the FreeTDS
// driver, on the real program: the login time-out ends the connect, and a run held past
// its deadline ("MaxRunSeconds") is ended by it, with its line in the log and exit code 1.
#include "KordonixDB/ConnectionString.h"
#include "shell/Secrets.h"
#include "support/EndToEnd.h"

#include <QTcpServer>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

struct SilentCase {
    const char* name;
    const char* switchArg;
    QString maxRun; // "MaxRunSeconds", empty for the default
    QString line;   // expected in the log
    int withinMs;
};

void PrintTo(const SilentCase& c, std::ostream* os) {
    *os << c.name;
}

class SilentServer : public ::testing::TestWithParam<SilentCase> {};

TEST_P(SilentServer, TheRunEndsInTimeWithItsLog) {
    namespace CS = KordonixDB::ConnectionString;
    if (!CS::pickSqlServerDriver(CS::installedOdbcDrivers()).contains(u"FreeTDS"_s))
        GTEST_SKIP() << "FreeTDS is not the SQL Server driver here";
    const SilentCase& c = GetParam();
    // Listening without ever reading: the kernel accepts, nobody answers.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    EndToEnd e;
    e.writeFile(u"staff.csv"_s, "Фамилия;Таб\r\nИванов;11\r\n");
    QString settings =
        u"[settings]\nFilePath="_s + e.path(u"staff.csv"_s) +
        u"\nHeadrLine=1\nConectionStringKX="_s +
        Secrets::protect(u"Provider=SQLOLEDB;Data Source=127.0.0.1,%1;Initial "
                         u"Catalog=KX;User ID=kx;Password=pw"_s.arg(silent.serverPort())) +
        u'\n';
    if (!c.maxRun.isEmpty())
        settings += u"MaxRunSeconds="_s + c.maxRun + u'\n';
    e.writeSettings(settings + u"[ComboInd]\n0=1\n1=9\n"_s);

    const EndToEnd::Result r = e.run({QString::fromLatin1(c.switchArg)}, 60000);
    ASSERT_TRUE(r.finished) << "the run did not end";
    EXPECT_EQ(r.exitCode, 1) << r.stdErr.toStdString();
    EXPECT_LT(r.elapsedMs, c.withinMs);
    const QStringList log = e.logLines();
    EXPECT_TRUE(log.filter(c.line).size() == 1) << log.join(u'\n').toStdString();
    EXPECT_FALSE(e.settingsBytes().contains("LastUpdate=")) << "nothing was imported";
    if (!c.maxRun.isEmpty()) {
        EXPECT_TRUE(log.filter(u"Ощибка подключения к БД"_s).isEmpty()) << "ended by the deadline";
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Listener, SilentServer,
    ::testing::Values(
        SilentCase{"ImportLoginTimesOut", "/-a", {}, u"Ощибка подключения к БД"_s, 20000},
        SilentCase{"CheckLogLoginTimesOut", "/-checklog", {}, u"БД не подключена"_s, 20000},
        // Held inside the connect (from 1.5 s to the login time-out at 6.5 s): the deadline's
        // own thread saves the log and ends the run before the driver gives up.
        SilentCase{"DeadlineEndsAHeldRun", "/-a", u"2"_s,
                   u"Автоматический запуск прерван: превышено время выполнения"_s, 20000}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

} // namespace
