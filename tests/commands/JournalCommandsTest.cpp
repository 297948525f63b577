// "Отменить выбранный перенос" with scripted ports: the journaled import of a rename and a
// new employee, undone, declined or refused; and the CSV export of a journal table.
#include "commands/JournalCommands.h"

#include "import/ImportFixture.h"
#include "import/ImportRun.h"

#include <QFile>

using namespace Qt::Literals::StringLiterals;

namespace {

struct JournalCommands_ : ImportFixture {
    const QList<int> mapping{FieldCatalogue::LastName, FieldCatalogue::FirstName,
                             FieldCatalogue::TabNumber};
    qint64 run = 0;
    QList<qint64> previewed; // the runs of the plans the preview was shown

    void SetUp() override {
        ImportFixture::SetUp();
        table(mapping, {{u"Иванов"_s, u"Иван"_s, u"1"_s}, {u"Петров"_s, u"Пётр"_s, u"2"_s}});
        ImportRun::run(ws);
        ws.journalFile = dir.path() + u"/kximport-journal.db"_s;
        ws.options.SyncEmpGenData = true;
        run = importJournaled(
            {{u"Петровский"_s, u"Пётр"_s, u"2"_s}, {u"Сидоров"_s, u"Сидор"_s, u"10"_s}});
        ASSERT_GT(run, 0);
        ws.log.clear();
    }

    qint64 importJournaled(const QList<QStringList>& rows) {
        table(mapping, rows);
        ImportRun::run(ws);
        const QList<Journal::Run> runs = ws.journal().runs();
        return runs.isEmpty() ? 0 : runs.first().id;
    }
    bool undo(bool previewGoesOn = true) {
        return JournalCommands::undoRun(ws, run, [&](const Journal::UndoPlan& plan) {
            previewed.append(plan.run);
            return previewGoesOn;
        });
    }
    QString lastName(const QString& number) {
        return sandbox.scalar(u"SELECT LastName FROM EMPLOYEE WHERE TableNumber = '"_s + number +
                              u"'"_s);
    }
    int removed(const QString& number) {
        return sandbox.count(u"SELECT IsRemoved FROM EMPLOYEE WHERE TableNumber = '"_s + number +
                             u"'"_s);
    }
    bool logged(const QString& part) {
        for (const QString& l : ws.log.lines())
            if (l.contains(part))
                return true;
        return false;
    }
};

TEST_F(JournalCommands_, AConfirmedUndoRestoresTheRowsAndIsARunThatUndoesTheRun) {
    ports.dialogs.confirmations = {true};
    ASSERT_TRUE(undo()) << ws.log.lines().join(u'\n').toStdString();
    EXPECT_EQ(previewed, QList<qint64>{run});
    ASSERT_EQ(ports.dialogs.questions.size(), 1);
    EXPECT_EQ(ports.dialogs.defaultButtons, QList<DefaultButton>{DefaultButton::No});
    EXPECT_TRUE(ports.dialogs.questions[0].contains(u"Изменено после переноса, оставлено: 0"_s))
        << ports.dialogs.questions[0].toStdString();
    EXPECT_FALSE(ports.dialogs.questions[0].contains(u"частично"_s));
    EXPECT_EQ(lastName(u"2"_s), u"Петров"_s);
    EXPECT_EQ(removed(u"10"_s), 1);
    const Journal::Run undoRun = ws.journal().runs().first();
    EXPECT_EQ(undoRun.undoes, run);
    EXPECT_EQ(undoRun.source, u"Отмена переноса №"_s + QString::number(run));
    EXPECT_GT(undoRun.changes, 0);
    EXPECT_TRUE(logged(u"Отмена переноса №%1 завершена: отменено "_s.arg(run)));
    EXPECT_FALSE(logged(u"не отменено 1"_s));
}

// The preview closed or the question answered "Нет" (Enter): nothing changes, no run.
TEST_F(JournalCommands_, ADeclinedUndoChangesNothing) {
    const struct {
        const char* name;
        bool previewGoesOn;
        qsizetype questions;
    } cases[] = {{"preview closed", false, 0}, {"answered no", true, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ports.dialogs.questions.clear();
        ports.dialogs.confirmations = {false};
        const qsizetype runs = ws.journal().runs().size();
        EXPECT_FALSE(undo(c.previewGoesOn));
        EXPECT_EQ(ports.dialogs.questions.size(), c.questions);
        EXPECT_EQ(lastName(u"2"_s), u"Петровский"_s);
        EXPECT_EQ(removed(u"10"_s), 0);
        EXPECT_EQ(ws.journal().runs().size(), runs);
        EXPECT_TRUE(logged(u"Отменено оператором: "_s));
    }
}

// A run undone already, a run the journal does not know, no database: a line, no question.
TEST_F(JournalCommands_, RefusalsSayWhyAndAskNothing) {
    ports.dialogs.confirmations = {true};
    ASSERT_TRUE(undo());
    const qint64 undoId = ws.journal().runs().first().id;
    const struct {
        const char* name;
        std::function<void()> arrange;
        QString line;
    } cases[] = {
        {"undone already", [] {},
         u"Перенос №%1 уже отменён (перенос №%2), повторная отмена не выполняется"_s.arg(run).arg(
             undoId)},
        {"unknown run", [&] { run = 9999; },
         u"Отмена переноса №9999 не выполнена: перенос не найден в журнале изменений"_s},
        {"no database",
         [&] {
             run = undoId;
             ws.db.close();
         },
         u"Отмена переноса №%1 не выполнена: БД не подключена"_s.arg(undoId)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        ports.dialogs.questions.clear();
        previewed.clear();
        ws.log.clear();
        EXPECT_FALSE(undo());
        EXPECT_TRUE(ports.dialogs.questions.isEmpty());
        EXPECT_TRUE(previewed.isEmpty());
        EXPECT_EQ(ws.log.lines(), QStringList{c.line});
    }
}

// Newest first: a later run's edit of the same row is listed as changed since and kept,
// the row's other columns go back.
TEST_F(JournalCommands_, ARowALaterRunChangedIsLeft) {
    ASSERT_GT(importJournaled({{u"Петровский-Водкин"_s, u"Пётр"_s, u"2"_s}}), run);
    ports.dialogs.confirmations = {true};
    ASSERT_TRUE(undo());
    ASSERT_EQ(ports.dialogs.questions.size(), 1);
    EXPECT_TRUE(ports.dialogs.questions[0].contains(
        u"Отменено частично (колонки, изменённые после переноса, оставлены): 1"_s))
        << ports.dialogs.questions[0].toStdString();
    EXPECT_EQ(lastName(u"2"_s), u"Петровский-Водкин"_s);
    EXPECT_EQ(removed(u"10"_s), 1);
}

TEST_F(JournalCommands_, TheExportWritesTheTableAsUtf8CsvWithABom) {
    JournalCommands::TextTable t;
    t.header = {u"№"_s, u"Изменение"_s};
    t.rows = {{u"1"_s, u"EMPLOYEE: изменено LastName «А» → «Б»; \"x\""_s}};
    const QByteArray expected = "\xEF\xBB\xBF\"№\";\"Изменение\"\r\n"
                                "\"1\";\"EMPLOYEE: изменено LastName «А» → «Б»; \"\"x\"\"\"\r\n";
    EXPECT_EQ(JournalCommands::csv(t), expected);

    const QString path = dir.path() + u"/out.csv"_s;
    ports.dialogs.saveFiles = {std::nullopt, path};
    EXPECT_FALSE(JournalCommands::exportCsv(ws, t)); // cancelled
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(JournalCommands::exportCsv(ws, t));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), expected);
    EXPECT_TRUE(logged(u"Журнал изменений сохранен в файл "_s + path));
}

} // namespace
