// Journaled runs through the sandbox service in this process (a base-station import, a
// candidate pass, the rights operations) and their undo: the operations with an inverse
// sent back, as the service's record of its requests shows, the others listed as not
// undoable, and a creation through the service removed only when asked.
#include "ServiceWorkspace.h"
#include "commands/CandidateCommands.h"
#include "import/ImportRun.h"
#include "journal/JournalUndo.h"
#include "service/ConfigurationService.h"
#include "service/Contracts.h"
#include "service/ServiceConnection.h"
#include "shell/AppPaths.h"
#include "support/SandboxDatabase.h"
#include "support/ScriptedPorts.h"
#include "support/TempFolder.h"
#include "workspace/JournalRun.h"
#include "workspace/Workspace.h"
#include "workspace/WritingRun.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using Verdict = Journal::UndoStep::Verdict;
using Action = Journal::UndoStep::Action;

namespace {

const QString kLogin = u"admin"_s;
const QString kPassword = u"Journal-Pw-7310"_s;
const QString kStore = u"10000000-0000-0000-0000-000000000021"_s;  // "Склад"
const QString kOffice = u"60000000-0000-0000-0000-000000000002"_s; // access level "Офис"
const QString kFull = u"60000000-0000-0000-0000-000000000001"_s;   // "Полный доступ"

struct JournalServiceUndo : ServiceWorkspace {
    void SetUp() override {
        openWithService(kLogin, kPassword, dir.file(u"requests.txt"_s));
        ws.candidates.connection.resetChannels(transport());
        ws.options.ServerURL = u"127.0.0.1:1"_s;
        ws.options.Login = kLogin;
        ws.options.Pass = kPassword;
    }

    void list(const QList<QStringList>& rows) {
        const QList<int> mapping{FieldCatalogue::LastName, FieldCatalogue::FirstName,
                                 FieldCatalogue::Phone, FieldCatalogue::GroupPath};
        ws.table.resize(int(mapping.size()), int(rows.size()) + 1);
        for (int c = 0; c < mapping.size(); ++c)
            ws.table.setCell(c, 0, ws.catalogue.text(mapping[c]));
        for (int r = 0; r < rows.size(); ++r)
            for (int c = 0; c < rows[r].size(); ++c)
                ws.table.setCell(c, r + 1, rows[r][c]);
    }
    void journal() { ws.journalFile = dir.file(u"kximport-journal.db"_s); }
    qint64 lastRun() {
        const QList<Journal::Run> runs = ws.journal().runs();
        return runs.isEmpty() ? 0 : runs.first().id;
    }
    // The operations the service took since `from` (a line count), in order.
    QStringList requests(qsizetype from = 0) {
        QFile f(dir.file(u"requests.txt"_s));
        QStringList ops;
        if (!f.open(QIODevice::ReadOnly))
            return ops;
        const QList<QByteArray> lines = f.readAll().split('\n');
        for (qsizetype i = from; i < lines.size(); ++i) {
            const QByteArray& l = lines[i];
            const qsizetype body = l.indexOf(":Body>");
            if (body < 0)
                continue;
            qsizetype name = l.indexOf('<', body) + 1, end = name;
            while (end < l.size() && !QByteArrayView(" >/").contains(l[end]))
                if (l[end++] == ':')
                    name = end;
            ops << QString::fromUtf8(l.mid(name, end - name));
        }
        return ops;
    }
    QString requestLine(const QString& op, qsizetype from) {
        QFile f(dir.file(u"requests.txt"_s));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        const QList<QByteArray> lines = f.readAll().split('\n');
        for (qsizetype i = from; i < lines.size(); ++i)
            if (lines[i].contains(":" + op.toUtf8() + ">") || lines[i].contains("<" + op.toUtf8()))
                return QString::fromUtf8(lines[i]);
        return {};
    }
    qsizetype requestCount() { return requests().size(); }
    QString employeeOf(const QString& last) {
        return sandbox.scalar(u"SELECT _id FROM EMPLOYEE WHERE LastName = '%1'"_s.arg(last));
    }
    QString column(const QString& last, const QString& column) {
        return sandbox.scalar(u"SELECT %1 FROM EMPLOYEE WHERE LastName = '%2'"_s.arg(column, last));
    }
    // The verdict and action of each planned step, by operation or table.
    static QStringList verdicts(const Journal::UndoPlan& plan) {
        QStringList out;
        for (const Journal::UndoStep& s : plan.steps)
            out << s.change.table + u' ' + Journal::verdictName(s.verdict) +
                       (s.action == Action::ServiceRemove ? u" (удаление)"_s : QString());
        return out;
    }
};

struct BaseStationUndo : JournalServiceUndo, ::testing::WithParamInterface<bool> {};

// A found employee moved, one renamed, one created with a phone and a key: the move goes
// back through the service, the rename and the key are listed, the phone row is deleted,
// and the created employee is removed only with removeCreated.
TEST_P(BaseStationUndo, TheMoveIsSentBackAndTheCreationRemovedOnlyWhenAsked) {
    const bool removeCreated = GetParam();
    ws.state.LvkMode = true;
    list({{u"Станцев1"_s, u"Ян"_s, u"+79163000001"_s, u"Склад"_s},
          {u"Станцев2"_s, u"Ян"_s, u"+79163000002"_s, u"Склад"_s}});
    ImportRun::run(ws);
    ASSERT_EQ(sandbox.count(u"SELECT count(*) FROM EMPLOYEE WHERE LastName LIKE 'Станцев%'"_s), 2)
        << ws.log.lines().join(u'\n').toStdString();
    const QString moved = employeeOf(u"Станцев1"_s);
    const QString group = column(u"Станцев1"_s, u"EmployeeGroupID"_s);
    journal();
    list({{u"Станцев1"_s, u"Ян"_s, u"+79163000001"_s, u"Филиал"_s},
          {u"Станцева2"_s, u"Яна"_s, u"+79163000002"_s, u"Склад"_s},
          {u"Станцев3"_s, u"Ян"_s, u"+79163000003"_s, u"Склад"_s}});
    ws.log.clear();
    ImportRun::run(ws);
    ASSERT_NE(column(u"Станцев1"_s, u"EmployeeGroupID"_s), group)
        << ws.log.lines().join(u'\n').toStdString();
    const QString created = employeeOf(u"Станцев3"_s);
    ASSERT_FALSE(created.isEmpty());
    const qint64 run = lastRun();
    ASSERT_GT(run, 0);

    const Journal::UndoPlan plan = Journal::planUndo(ws.journal(), run, ws.db);
    const QStringList v = verdicts(plan);
    const auto has = [&v](const QString& line) { return v.contains(line); };
    EXPECT_TRUE(has(u"MoveEmployeesToGroup "_s + Journal::verdictName(Verdict::Undo)))
        << v.join(u'\n').toStdString();
    EXPECT_TRUE(has(u"AddAcsEmployee "_s + Journal::verdictName(Verdict::Undo) + u" (удаление)"_s))
        << v.join(u'\n').toStdString();
    for (const QString& op : {u"SaveAcsEmployee"_s, u"ForceAssignAcsKeyForEmployee"_s})
        EXPECT_TRUE(has(op + u' ' + Journal::verdictName(Verdict::NotUndoable)))
            << op.toStdString() << '\n'
            << v.join(u'\n').toStdString();
    EXPECT_TRUE(has(u"PhoneNumbers "_s + Journal::verdictName(Verdict::Undo)))
        << v.join(u'\n').toStdString();

    const qsizetype sent = requestCount();
    const Journal::UndoOutcome out = Journal::applyUndo(plan, ws.db, &ws.service, removeCreated);
    EXPECT_EQ(out.failed, 0) << out.lines.join(u'\n').toStdString();
    QStringList expected{u"MoveEmployeesToGroup"_s};
    if (removeCreated)
        expected.prepend(u"RemoveAcsEmployee"_s); // the newest change is undone first
    EXPECT_EQ(requests(sent).join(u' ').toStdString(), expected.join(u' ').toStdString());
    EXPECT_TRUE(requestLine(u"MoveEmployeesToGroup"_s, sent).contains(group, Qt::CaseInsensitive))
        << requestLine(u"MoveEmployeesToGroup"_s, sent).toStdString();
    EXPECT_EQ(column(u"Станцев1"_s, u"EmployeeGroupID"_s), group);
    EXPECT_EQ(sandbox.count(u"SELECT count(*) FROM PhoneNumbers WHERE Number LIKE '%3000003'"_s),
              0);
    EXPECT_EQ(sandbox.count(u"SELECT IsRemoved FROM EMPLOYEE WHERE _id = '%1'"_s.arg(created)),
              removeCreated ? 1 : 0);
    EXPECT_EQ(sandbox.count(u"SELECT count(*) FROM EMPLOYEE WHERE _id = '%1'"_s.arg(moved)), 1);
}

INSTANTIATE_TEST_SUITE_P(Journal, BaseStationUndo, ::testing::Values(false, true),
                         [](const auto& info) {
                             return info.param ? "RemoveCreated" : "KeepCreated";
                         });

// The candidate passes lock, unlock and remove through the candidate window's own
// connection; the rights operations change the inherited flag and the levels. The locks,
// the flag and the levels go back through the service, the removal is listed.
TEST_F(JournalServiceUndo, CandidateAndRightsOperationsAreSentBack) {
    // clang-format off
    const struct {
        const char* last;
        int locked;
        const char* status; // the candidate list's status, empty: removed
    } people[] = {
        {"Замков", 0, "Заблок."},
        {"Открытов", 1, "Разблок."},
        {"Удалов", 0, ""},
    };
    // clang-format on
    int n = 0;
    for (const auto& p : people) {
        const QString id = u"00000000-0000-4000-8000-00000000300%1"_s.arg(++n);
        sandbox.exec(u"INSERT INTO EMPLOYEE (_id, LastName, FirstName, EmployeeGroupID, "
                     "IsLocked, IsAccessLevelsInherited) VALUES ('%1', '%2', 'Ян', '%3', %4, 1)"_s
                         .arg(id, QString::fromUtf8(p.last), kStore)
                         .arg(p.locked));
        sandbox.exec(u"INSERT INTO EmployeeAcsAccessLevel VALUES ('%1', '%2', '%3', NULL)"_s.arg(
            u"00000000-0000-4000-9000-00000000300%1"_s.arg(n), id, kOffice));
        ws.candidates.AddCandidateRow({}, QString::fromUtf8(p.last), u"Ян"_s, {}, {}, {}, id,
                                      QString::fromUtf8(p.status));
    }
    const auto levelsOf = [this](const QString& last) {
        return sandbox.scalar(
            u"SELECT group_concat(l.AcsAccessLevelId || ':' || "
            "ifnull(l.ExpirationDateTime, '-')) FROM EmployeeAcsAccessLevel l "
            "JOIN EMPLOYEE e ON e._id = l.EmployeeId WHERE e.LastName = '%1'"_s.arg(last));
    };
    const QString levelsBefore = levelsOf(u"Открытов"_s);
    journal();
    ws.candidates.selectAll();
    {
        const WritingRun writing(ws, WritingRun::kPassRefused, u"Обработка кандидатов"_s);
        ws.candidates.blockPass(CandidateCommands::passContext(ws));
    }
    const qint64 blockRun = lastRun();
    ASSERT_EQ(column(u"Замков"_s, u"IsLocked"_s), u"1"_s);
    ASSERT_EQ(column(u"Открытов"_s, u"IsLocked"_s), u"0"_s);
    ws.candidates.AddCandidateRow({}, u"Удалов"_s, u"Ян"_s, {}, {}, {},
                                  u"00000000-0000-4000-8000-000000003003"_s, {});
    ws.candidates.selectAll();
    {
        const WritingRun writing(ws, WritingRun::kPassRefused, u"Обработка кандидатов"_s);
        ws.candidates.deletePass(CandidateCommands::passContext(ws));
    }
    const qint64 deleteRun = lastRun();
    ASSERT_EQ(column(u"Удалов"_s, u"IsRemoved"_s), u"1"_s);
    {
        const WritingRun writing(ws, WritingRun::kPassRefused, u"Права доступа"_s);
        const QString id = employeeOf(u"Открытов"_s);
        ws.service.header().refresh();
        ws.service.attachToConfiguration();
        ws.service.configuration().SetUseEmployeeParentAccessLevel(id, false, false);
        ws.service.header().refresh();
        ws.service.attachToConfiguration();
        ws.service.configuration().AddAccessLevelsToEmployeeWithPeriod(
            id, std::vector<AccessLevelPeriod>{AccessLevelPeriod(kFull, u"2030-01-31T00:00:00"_s)},
            false);
    }
    const qint64 rightsRun = lastRun();
    ASSERT_EQ(column(u"Открытов"_s, u"IsAccessLevelsInherited"_s), u"0"_s);
    ASSERT_NE(levelsOf(u"Открытов"_s), levelsBefore);
    ASSERT_LT(blockRun, deleteRun);
    ASSERT_LT(deleteRun, rightsRun);

    // clang-format off
    const struct {
        const char* what;
        qint64 run;
        QStringList verdicts;
        QStringList sent;
    } runs[] = {
        {"rights", rightsRun,
         {u"AddAccessLevelsToEmployeeWithPeriod "_s + Journal::verdictName(Verdict::Undo),
          u"SetUseEmployeeParentAccessLevel "_s + Journal::verdictName(Verdict::Undo)},
         {u"AddAccessLevelsToEmployeeWithPeriod"_s, u"SetUseEmployeeParentAccessLevel"_s}},
        {"delete pass", deleteRun,
         {u"RemoveAcsEmployee "_s + Journal::verdictName(Verdict::NotUndoable)}, {}},
        {"block pass", blockRun,
         {u"LockAcsEmployee "_s + Journal::verdictName(Verdict::Undo),
          u"LockAcsEmployee "_s + Journal::verdictName(Verdict::Undo)},
         {u"LockAcsEmployee"_s, u"LockAcsEmployee"_s}},
    };
    // clang-format on
    for (const auto& r : runs) {
        const Journal::UndoPlan plan = Journal::planUndo(ws.journal(), r.run, ws.db);
        EXPECT_EQ(verdicts(plan).join(u'\n').toStdString(), r.verdicts.join(u'\n').toStdString())
            << r.what;
        const qsizetype sent = requestCount();
        const Journal::UndoOutcome out = Journal::applyUndo(plan, ws.db, &ws.service, true);
        EXPECT_EQ(out.failed, 0) << r.what << ' ' << out.lines.join(u'\n').toStdString();
        EXPECT_EQ(requests(sent).join(u' ').toStdString(), r.sent.join(u' ').toStdString())
            << r.what;
    }
    EXPECT_EQ(column(u"Замков"_s, u"IsLocked"_s), u"0"_s);
    EXPECT_EQ(column(u"Открытов"_s, u"IsLocked"_s), u"1"_s);
    EXPECT_EQ(column(u"Открытов"_s, u"IsAccessLevelsInherited"_s), u"1"_s);
    EXPECT_EQ(levelsOf(u"Открытов"_s), levelsBefore);
    EXPECT_EQ(column(u"Удалов"_s, u"IsRemoved"_s), u"1"_s) << "a removal has no inverse";
}

} // namespace
