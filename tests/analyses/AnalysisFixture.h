/*
 * Gives the analysis tests a ready workspace and helpers to fill and read it. SetUp wires the
 * scripted ports into ws, opens the sandbox database through it and fills the group choice;
 * employee() and passage() then write rows straight to the sandbox by SQL. A test sets ws.options
 * and ws.state, runs an analysis on ws, and reads the outcome through rows(), lastNames(),
 * logged() and filesLike(). The clock source and the executable folder are global to the program,
 * so TearDown has to reset them after each test.
 */
#pragma once

// A workspace with scripted ports on a fresh sample sandbox, the executable folder in a
// temporary folder (log files land there) and a fixed clock: 15.03.2024 10:00.
#include "shell/AppPaths.h"
#include "shell/Clock.h"
#include "support/SandboxDatabase.h"
#include "support/ScriptedPorts.h"
#include "support/TempFolder.h"
#include "workspace/Workspace.h"

#include <QDir>
#include <gtest/gtest.h>

namespace analysis_test {

using namespace Qt::Literals::StringLiterals;

// Sample groups: two roots, their children, one grandchild.
inline const QString kOffice = u"10000000-0000-0000-0000-000000000001"_s;   // root
inline const QString kBranch = u"10000000-0000-0000-0000-000000000002"_s;   // root
inline const QString kAccounts = u"10000000-0000-0000-0000-000000000011"_s; // in office
inline const QString kPayroll = u"10000000-0000-0000-0000-000000000111"_s;  // in accounts
inline const QString kStore = u"10000000-0000-0000-0000-000000000021"_s;    // in branch

// The number is padded to twelve digits, so employeeId(7) ends in 000000000007 and a test can name
// an employee by a small number.
inline QString employeeId(int n) {
    return u"90000000-0000-0000-0000-%1"_s.arg(n, 12, 10, QChar(u'0'));
}
inline QString braced(int n) {
    return u'{' + employeeId(n) + u'}';
}

struct AnalysisFixture : ::testing::Test {
    TempFolder dir;
    ScriptedPorts ports;
    SandboxDatabase sandbox{SandboxDriver::Sqlite};
    // Declared after ports and sandbox and therefore destroyed before them: ws holds pointers to
    // the ports and a connection to the sandbox.
    Workspace ws;
    QDateTime now{QDate(2024, 3, 15), QTime(10, 0)};

    void SetUp() override {
        AppPaths::setExecutableDir(dir.path());
        // The lambda reads the member at each call, so a test that changes now moves the clock. It
        // captures this and must not outlive the fixture.
        Clock::setSource([this] { return now; });
        ws.setPorts(&ports.pump, &ports.progress, &ports.dialogs, &ports.window);
        ASSERT_TRUE(ws.db.open(sandbox.connectionString()));
        ws.state.DatabaseConnected = true;
        // Tests select a group by its position here: 0 and 1 are the special entries, 2 is the
        // office and 3 the branch. Real groups carry their id in braces.
        ws.options.ParentGr.add(u"-- Не назначенна --"_s, u"0"_s);
        ws.options.ParentGr.add(u"-- Создать новую --"_s, u"1"_s);
        ws.options.ParentGr.add(u"Головной офис"_s, u'{' + kOffice + u'}');
        ws.options.ParentGr.add(u"Филиал"_s, u'{' + kBranch + u'}');
        ws.options.ParentGr.current = 0;
        ws.options.AnalysisDate = now;
    }
    void TearDown() override {
        Clock::setSource({});
        AppPaths::setExecutableDir({});
    }

    // An empty group and a null tab are stored as NULL, while an empty but non-null tab is stored
    // as an empty string.
    void employee(int n, const QString& last, const QString& tab, const QString& group = kAccounts,
                  int removed = 0, int locked = 0, const QString& first = u"Имя"_s,
                  const QString& second = u"Отчество"_s) {
        sandbox.exec(u"INSERT INTO EMPLOYEE (_id, LastName, FirstName, SecondName, "
                     "EmployeeGroupID, TableNumber, IsRemoved, IsLocked) VALUES ('%1', '%2', "
                     "'%3', '%4', %5, %6, %7, %8)"_s
                         .arg(employeeId(n), last, first, second,
                              group.isEmpty() ? u"NULL"_s : u'\'' + group + u'\'',
                              tab.isNull() ? u"NULL"_s : u'\'' + tab + u'\'')
                         .arg(removed)
                         .arg(locked));
    }
    // The time goes into the SQL unchecked, so a test can also store text that is no valid time.
    void passage(int n, const QString& at) {
        sandbox.exec(
            u"INSERT INTO log (DateTime, EmployeeID) VALUES ('%1', '%2')"_s.arg(at, employeeId(n)));
    }

    // Each candidate row as "Дата|Фамилия|Имя|Отчество|Таб|Группа|ID|Статус|mark".
    QStringList rows() const {
        QStringList out;
        for (const TCandidateRow& r : ws.candidates.rows())
            out << QStringList{r.date,       r.lastName,  r.firstName,
                               r.patronymic, r.tabNumber, r.group,
                               r.id,         r.status,    r.hasMark ? u"mark"_s : u"-"_s}
                       .join(u'|');
        return out;
    }
    QStringList lastNames() const {
        QStringList out;
        for (const TCandidateRow& r : ws.candidates.rows())
            out << r.lastName;
        return out;
    }
    bool logged(const QString& line) const { return ws.log.contains(line); }
    QString logText() const { return ws.log.lines().join(u'\n'); }
    QStringList filesLike(const QString& pattern) const {
        return QDir(dir.path()).entryList({pattern}, QDir::Files);
    }
};

} // namespace analysis_test
