// A working day driven headless through the commands the windows bind: every line any
// log shows (the main pane, the rights window's box, the structure window's log) is in
// the day's file once, in the order shown, without relying on a save.
#include "RightsTestSupport.h"
#include "analyses/GroupStructure.h"
#include "commands/CandidateCommands.h"
#include "import/ImportRun.h"
#include "import/PreviewRun.h"
#include "rights/RightsAdministration.h"
#include "shell/OperationLog.h"
#include "source/FieldCatalogue.h"
#include "support/DayLogLines.h"

using namespace Qt::Literals::StringLiterals;

namespace {

struct WorkingDay : RightsFixture {
    QStringList shown; // every line as a view was handed it, across the windows
    void watch(LogPane& pane) {
        QObject::connect(&pane, &LogPane::linesShown, &pane,
                         [this](const QStringList& lines) { shown += lines; });
    }
    void table(const QList<QStringList>& rows) {
        ws.table.resize(2, int(rows.size()) + 1);
        ws.table.setCell(0, 0, ws.catalogue.text(FieldCatalogue::LastName));
        ws.table.setCell(1, 0, ws.catalogue.text(FieldCatalogue::TabNumber));
        for (int r = 0; r < rows.size(); ++r)
            for (int c = 0; c < 2; ++c)
                ws.table.setCell(c, r + 1, rows[r][c]);
    }
};

TEST_F(WorkingDay, EveryLineShownIsInTheDaysFileOnceInOrder) {
    watch(ws.log);
    QObject::connect(&ws.rights, &RightsList::logLineAdded, &ws.rights,
                     [this](const QString& line) { shown += line; });
    GroupStructure structure(ws.db, ws.pump(), ws.progress());
    structure.log.setDayLog(&ws.dayLog);
    watch(structure.log);

    ws.log.add(OperationLog::StartLine()); // the start-up block
    table({{u"Дневной"_s, u"7001"_s}, {u"Вечерний"_s, u"7002"_s}});
    ImportRun::run(ws);
    PreviewRun::run(ws);
    ws.log.clear(); // the operator empties the pane: nothing of it is lost

    // A candidate pass declined, then one that runs.
    employee(u"A0000000-0000-0000-0000-000000000001"_s, u"Кандидат"_s, u"8001"_s);
    ws.candidates.configSource = ws.rights.configSource; // the test CA
    ws.candidates.AddCandidateRow({}, u"Кандидат"_s, u"Имя"_s, u"Отчество"_s, u"8001"_s, {},
                                  u"{A0000000-0000-0000-0000-000000000001}"_s,
                                  CandidateList::kBlock);
    ws.candidates.selectAll();
    ports.dialogs.confirmations = {false, true};
    CandidateCommands::blockSelected(ws);
    CandidateCommands::blockSelected(ws);
    ws.log.add(u"строка главного окна перед проходом прав"_s);

    employee(u"A0000000-0000-0000-0000-000000000002"_s, u"Правов"_s, u"8002"_s);
    entry(u"A0000000-0000-0000-0000-000000000002"_s, u"Правов"_s);
    ports.dialogs.confirmations = {true};
    RightsAdministration::blockEmployees(ws);

    sandbox.exec(u"INSERT INTO EmployeeGroup (_id, ParentID, Name, IsRemoved) VALUES "
                 "('C0000000-0000-0000-0000-000000000001', NULL, 'Пустая группа', 0)"_s);
    ports.dialogs.confirmations = {true};
    structure.removeEmptyGroups([](const QStringList& names) { return !names.isEmpty(); });
    ws.log.releaseShown();
    structure.log.releaseShown();

    // Exit: the closing save adds nothing a second time.
    ws.saveLog(OperationLog::DateTag());
    ws.dayLog.close();

    const QStringList file = dayLogLines(dir.path());
    qsizetype differs = 0;
    while (differs < file.size() && differs < shown.size() && file[differs] == shown[differs])
        ++differs;
    EXPECT_TRUE(differs == file.size() && differs == shown.size())
        << "line " << differs << " of " << file.size() << "/" << shown.size() << ": file «"
        << file.value(differs).toStdString() << "», shown «" << shown.value(differs).toStdString()
        << "»";
    for (const QString& line :
         {u"Отменено оператором: Заблокировать/разблокировать выбранных сотрудников: 1?"_s,
          u"Заблокирован Кандидат Имя Отчество"_s, u"Заблокирован Правов Имя Отчество"_s,
          u"Удаленна группа <Пустая группа>"_s, u"Проверка без записи"_s})
        EXPECT_EQ(file.count(line), 1) << line.toStdString();
    EXPECT_TRUE(file.filter(u"Будут помечены удаленными пустые группы: "_s).size() == 1);
    // The rights pass lies after the main pane's line before it, not at the file's end.
    EXPECT_LT(file.indexOf(u"строка главного окна перед проходом прав"_s),
              file.indexOf(u"Заблокирован Правов Имя Отчество"_s));
}

} // namespace
