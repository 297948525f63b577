// The preview against the run it predicts: the same inputs, previewed and then imported,
// row by row. The preview leaves the database file and the settings as they were.
#include "import/PreviewRun.h"

#include "ImportFixture.h"
#include "import/ImportContext.h"
#include "import/ImportRun.h"

#include <QFile>

using namespace Qt::Literals::StringLiterals;

namespace {

// Runs a preview and then the real import on one workspace and checks that they agree, row for
// row, on the outcome and on the changing statements. The preview comes first and must leave the
// database untouched, otherwise the import would start from a different state. The import is
// followed through row hooks and a statement observer, which changing() reduces to INSERT, UPDATE
// and DELETE by their first word. Further tests cover an unattended preview, a personnel number
// repeated within one table, and the count queries derived from changing statements.
bool changing(const QString& text) {
    const QString t = text.trimmed();
    return t.startsWith(u"INSERT"_s, Qt::CaseInsensitive) ||
           t.startsWith(u"UPDATE"_s, Qt::CaseInsensitive) ||
           t.startsWith(u"DELETE"_s, Qt::CaseInsensitive);
}

struct Preview : ImportFixture {
    // The cells of each row below follow this order; an empty QString keeps a column's place.
    const QList<int> mapping{FieldCatalogue::LastName,  FieldCatalogue::FirstName,
                             FieldCatalogue::TabNumber, FieldCatalogue::Position,
                             FieldCatalogue::GroupPath, FieldCatalogue::LockFlag};

    void SetUp() override {
        ImportFixture::SetUp();
        // Two people already imported: one to recognise and move, one to rename.
        table(mapping, {{u"Иванов"_s, u"Иван"_s, u"1"_s, QString(), u"Склад"_s, QString()},
                        {u"Петров"_s, u"Пётр"_s, u"2"_s, QString(), u"Склад"_s, QString()}});
        ImportRun::run(ws);
        ASSERT_EQ(sandbox.count(u"SELECT count(*) FROM EMPLOYEE"_s), 2);
        // Drops the lines of the seeding import, so that the tests search only what their own runs
        // log.
        ws.log.clear();

        // Set only after the seeding import, so these options apply to the runs under test alone.
        ws.options.SyncEmpGenData = true;
        ws.options.SyncEmpGroup = true;
        ws.options.DotCreateEmpErrTab = true;
        // The rows lean on each other: row 1 introduces the position that row 5 uses again and the
        // group "Цех" that rows 2 and 5 name. A preview that forgot what row 1 would create would
        // predict creating statements for the later rows which the real run doesn't send. In row 4
        // the letter after the 9 makes the personnel number invalid.
        table(mapping,
              {
                  {u"Сидоров"_s, u"Сидор"_s, u"10"_s, u"Новая должность"_s, u"Цех&Участок"_s,
                   QString()},                                                   // new
                  {u"Иванов"_s, u"Иван"_s, u"1"_s, QString(), u"Цех"_s, u"1"_s}, // moved, blocked
                  {u"Петровский"_s, u"Пётр"_s, u"2"_s, QString(), u"Склад"_s, QString()}, // renamed
                  {u"Кузнецов"_s, u"Кузьма"_s, u"9х"_s, QString(), QString(), QString()}, // fails
                  {u"Смирнов"_s, u"Семён"_s, u"11"_s, u"Новая должность"_s, u"Цех"_s,
                   u"0"_s}, // new, unblocked
              });
    }
};

TEST_F(Preview, PredictsRowByRowWhatTheRunThenDoes) {
    // The digest covers the file's content, so a write by the preview shows even in a table that
    // no other check here reads.
    const QByteArray dbBefore = SandboxDatabase::contentDigest(sandbox.file());
    const QString lastUpdate = ws.state.LastUpdate;
    const PreviewRun::Result preview = PreviewRun::run(ws);
    ASSERT_TRUE(preview.recorder);
    EXPECT_EQ(SandboxDatabase::contentDigest(sandbox.file()), dbBefore)
        << "the preview wrote to the database";
    EXPECT_EQ(ws.state.LastUpdate, lastUpdate);
    // Row 2 is predicted to enter the candidate list (checked below), yet the list itself must
    // still be empty after the preview.
    EXPECT_TRUE(ws.candidates.rows().isEmpty());
    ASSERT_FALSE(preview.reportPath.isEmpty()) << ws.log.lines().join(u'\n').toStdString();
    EXPECT_TRUE(QFile::exists(preview.reportPath));
    EXPECT_TRUE(logged(u"Отчет проверки сохранен в файл "_s + preview.reportPath));

    // The real run on the same inputs, followed the same way.
    struct Seen {
        QString outcome;
        QStringList statements;
    };
    QMap<int, Seen> seen;
    // The row being imported, or 0 between rows. Statements sent before the first row or after a
    // row is done belong to no row and are left out of the comparison.
    int current = 0;
    ws.db.setStatementObserver([&](const QString& text) {
        if (current > 0 && changing(text))
            seen[current].statements.append(text);
    });
    ImportRun::Hooks hooks;
    hooks.rowStarted = [&](int row) { current = row; };
    hooks.rowDone = [&](const ImportContext& ctx, const ImportCounters& before) {
        // Names the real outcome with the recorder's own function, so both sides use the same set
        // of outcome words.
        seen[ctx.row].outcome = PreviewRecorder::outcomeOf(ctx, before);
        current = 0;
    };
    const int employeesBefore = sandbox.count(u"SELECT count(*) FROM EMPLOYEE"_s);
    ImportRun::run(ws, hooks);
    // The observer holds references to locals of this test, while the database belongs to the
    // fixture and outlives them, so it is removed as soon as the run ends.
    ws.db.setStatementObserver({});

    const QList<PreviewRecorder::Row>& rows = preview.recorder->rows();
    ASSERT_EQ(rows.size(), 5);
    QStringList outcomes;
    for (const PreviewRecorder::Row& r : rows) {
        outcomes << r.outcome;
        // For a row the run never reported, seen[] yields an empty entry, and the missing row
        // shows up as a failed comparison.
        EXPECT_EQ(r.outcome, seen[r.row].outcome) << "row " << r.row;
        // Compares statement texts, including their order and number. Bound values are not part of
        // the text, so a wrong value would not show here.
        EXPECT_EQ(r.statements, seen[r.row].statements) << "row " << r.row;
    }
    EXPECT_EQ(outcomes, (QStringList{PreviewRecorder::kCreated, PreviewRecorder::kSynchronised,
                                     PreviewRecorder::kSynchronised, PreviewRecorder::kFailed,
                                     PreviewRecorder::kCreated}));
    EXPECT_EQ(rows[3].reason, u"Пустой или ошибочный табельный номер, сотрудник не создан"_s);
    EXPECT_TRUE(rows[0].actions.contains(u"создание должности"_s))
        << rows[0].actions.join(u", "_s).toStdString();
    EXPECT_TRUE(rows[0].actions.contains(u"создание группы"_s));
    EXPECT_TRUE(rows[0].actions.contains(u"создание сотрудника"_s));
    EXPECT_TRUE(rows[1].actions.contains(u"в список кандидатов: Заблок."_s));
    EXPECT_TRUE(rows[2].actions.contains(u"синхронизация: ФИО"_s))
        << rows[2].actions.join(u", "_s).toStdString();
    // Only rows 1 and 5 add an employee: rows 2 and 3 match the two seeded ones, and row 4 fails.
    EXPECT_EQ(sandbox.count(u"SELECT count(*) FROM EMPLOYEE"_s), employeesBefore + 2);
    EXPECT_EQ(preview.recorder->counts().value(PreviewRecorder::kCreated), 2);
}

TEST_F(Preview, KeepsTheSettingsAndEndsAnUnattendedRun) {
    ws.options.ParentGr.current = 1; // "-- Создать новую --": the run would create a root group
    ws.state.AutoMode = true;
    const QString lastUpdate = ws.state.LastUpdate;
    const QByteArray dbBefore = SandboxDatabase::contentDigest(sandbox.file());
    PreviewRun::run(ws);
    EXPECT_EQ(SandboxDatabase::contentDigest(sandbox.file()), dbBefore);
    EXPECT_EQ(ws.options.ParentGr.current, 1);
    // Still the two entries from before: the root group that a run would create has not been added
    // to the choices.
    EXPECT_EQ(ws.options.ParentGr.entries.size(), 2u);
    EXPECT_TRUE(ws.state.stored.ParentGr.isEmpty());
    EXPECT_EQ(ws.state.LastUpdate, lastUpdate);
    // An unattended preview has to end like an unattended run, by asking to close and leaving the
    // dated log file, or the program would stay open with nobody there to close it.
    EXPECT_TRUE(ws.closeRequested());
    EXPECT_TRUE(dir.exists(OperationLog::DateTag() + u"_Log.txt"_s));
    // The log: the preview's start, its counts, its report; none of the rows' own lines.
    EXPECT_FALSE(ws.log.lines().join(u'\n').contains(u"сотрудник перемещен"_s));
    EXPECT_TRUE(logged(u"Проверка без записи"_s));
    // Rows 1 and 5 of the fixture's table are the two predicted as created.
    EXPECT_TRUE(logged(PreviewRecorder::kCreated + u": 2"_s))
        << ws.log.lines().join(u'\n').toStdString();
}

// Built on ImportFixture itself, so the two employees seeded by Preview are absent and the number
// 77 is new when the first row meets it.
TEST_F(ImportFixture, APreviewSeesTheEmployeeAnEarlierRowOnlyRecorded) {
    // Twice the same new personnel number: the run's lookups hold what the preview recorded,
    // so the second row is predicted as the run then does it, recognised and synchronised.
    ws.options.SyncEmpGenData = true;
    const QList<int> mapping{FieldCatalogue::LastName, FieldCatalogue::FirstName,
                             FieldCatalogue::TabNumber};
    table(mapping, {{u"Орлов"_s, u"Олег"_s, u"77"_s},
                    {u"Соколов"_s, u"Семён"_s, u"78"_s},
                    {u"Орлова"_s, u"Ольга"_s, u"77"_s}});
    const PreviewRun::Result preview = PreviewRun::run(ws);
    ASSERT_TRUE(preview.recorder);
    const QList<PreviewRecorder::Row>& rows = preview.recorder->rows();
    ASSERT_EQ(rows.size(), 3);
    // A prediction marked inexact would make the comparison with the run below meaningless, so
    // none of these rows may carry such a mark.
    for (const PreviewRecorder::Row& r : rows)
        EXPECT_TRUE(r.inexact.isEmpty()) << r.row;
    // Row 1 would create number 77, so row 3 with the same number must count as a change to that
    // employee and not as a second creation.
    EXPECT_EQ(rows[2].outcome, PreviewRecorder::kSynchronised);

    QMap<int, QString> outcomes;
    ImportRun::Hooks hooks;
    hooks.rowDone = [&](const ImportContext& ctx, const ImportCounters& before) {
        outcomes[ctx.row] = PreviewRecorder::outcomeOf(ctx, before);
    };
    ImportRun::run(ws, hooks);
    for (const PreviewRecorder::Row& r : rows)
        EXPECT_EQ(outcomes.value(r.row), r.outcome) << r.row;
    // The run confirms it: two rows with the number 77 leave one employee.
    EXPECT_EQ(sandbox.count(u"SELECT count(*) FROM EMPLOYEE WHERE TableNumber = '77'"_s), 1);
}

// The derived query keeps the target table and the WHERE clause and drops the SET part. In the
// first case :LastName disappears and :id stays, so only the placeholders of the condition still
// need values. An INSERT from a SELECT is counted by wrapping that SELECT as a subquery.
TEST(PreviewCountQuery, CountsWhatAChangingStatementWouldTouch) {
    const struct {
        QString statement;
        // No value means that no count query is derived, as for an UPDATE with its own FROM and
        // join, or an INSERT with plain VALUES.
        std::optional<QString> count;
    } cases[] = {
        {u"UPDATE EMPLOYEE SET LastName = :LastName WHERE _id = :id AND IsRemoved = 0"_s,
         u"SELECT count(*) AS n FROM EMPLOYEE WHERE _id = :id AND IsRemoved = 0"_s},
        // What parentheses hold is not the statement's own FROM or WHERE.
        {u"UPDATE T SET a = (SELECT b FROM U WHERE c = 1)"_s, u"SELECT count(*) AS n FROM T"_s},
        {u"UPDATE T SET a = (SELECT max(b) FROM U) WHERE d = :d"_s,
         u"SELECT count(*) AS n FROM T WHERE d = :d"_s},
        {u"UPDATE e SET a = 1 FROM EMPLOYEE e JOIN G g ON g._id = e.GroupId WHERE g.x = :x"_s,
         std::nullopt},
        {u"DELETE FROM Veh2Emp WHERE GroupId = :g"_s,
         u"SELECT count(*) AS n FROM Veh2Emp WHERE GroupId = :g"_s},
        {u"INSERT INTO L (a, b) SELECT :a, :b WHERE NOT EXISTS (SELECT 1 FROM L WHERE a = :a)"_s,
         u"SELECT count(*) AS n FROM (SELECT :a, :b WHERE NOT EXISTS (SELECT 1 FROM L WHERE a = :a)) AS inserted_rows"_s},
        {u"INSERT INTO L (a) VALUES (:a)"_s, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KordonixDB::countQueryFor(c.statement), c.count) << c.statement.toStdString();
}

} // namespace
