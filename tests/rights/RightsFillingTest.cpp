// "Администрирование по списку таб.", showing the window and "Изменить доп. поле".
#include "RightsTestSupport.h"
#include "rights/RightsAdministration.h"
#include "shell/AppPaths.h"
#include "shell/OperationLog.h"
#include "support/DayLogLines.h"

#include <QFile>

using namespace Qt::Literals::StringLiterals;

namespace {

// The ids are kept without braces, as the value table returns them; braced() adds them where an
// entry or an option carries them that way.
const QString kA = u"A0000000-0000-0000-0000-000000000001"_s;
const QString kB = u"A0000000-0000-0000-0000-000000000002"_s;
const QString kDismissal = u"30000000-0000-0000-0000-000000000001"_s; // text field

struct Filling : RightsFixture {
    // Column 0 mapped to the personnel number (or nothing), column 1 to the surname.
    void table(const QStringList& numbers, bool mapped = true) {
        // Row 0 holds the names of the mapped fields, so there is one row more than there are
        // numbers.
        ws.table.resize(2, int(numbers.size()) + 1);
        ws.table.setCell(0, 0, mapped ? ws.catalogue.text(FieldCatalogue::TabNumber) : QString());
        ws.table.setCell(1, 0, ws.catalogue.text(FieldCatalogue::LastName));
        for (int r = 0; r < numbers.size(); ++r)
            ws.table.setCell(0, r + 1, numbers[r]);
    }
    // The path the run is expected to name in its log; tests also delete this file beforehand and
    // look for it afterwards.
    QString logFile() const {
        return QDir(dir.path()).filePath(OperationLog::DateTag() + u"_Log.txt"_s);
    }
    QStringList tail(int n) const { return ws.log.lines().mid(ws.log.count() - n); }
};

TEST_F(Filling, PreconditionsEndWithOneLine) {
    const struct {
        const char* name;
        QString line;
    } cases[] = {
        {"not connected", u"БД не подключена"_s},
        {"no table", u"Таблица для импорта не загруженна"_s},
        {"no personnel-number column", u"Не выбрано поле с табельным"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ws.log.clear();
        ws.table.resize(0, 0);
        if (c.line == u"Не выбрано поле с табельным"_s)
            table({u"1"_s}, false);
        if (c.line == u"БД не подключена"_s) {
            ws.db.close();
        } else if (!ws.db.isOpen()) {
            ASSERT_TRUE(ws.db.open(sandbox.connectionString()));
        }
        RightsAdministration::fillByTabList(ws);
        EXPECT_TRUE(ws.log.lines().first().startsWith(u"---------- "_s));
        EXPECT_EQ(ws.log.lines().last(), c.line);
        EXPECT_EQ(ws.log.count(), 2);
        EXPECT_TRUE(dayLogEndsWith(dir.path(), ws.log.lines())) << "every line, saved or not";
        EXPECT_EQ(ports.window.rightsShows, 0);
        EXPECT_TRUE(ws.rights.groups().isEmpty());
    }
    // Unattended, the start line is left out and the main window closes.
    ws.log.clear();
    ws.state.AutoMode = true;
    ws.db.close();
    RightsAdministration::fillByTabList(ws);
    EXPECT_EQ(ws.log.lines(), QStringList{u"БД не подключена"_s});
    EXPECT_EQ(ports.window.closed, 1);
}

TEST_F(Filling, ListsEachEmployeeOnceAndShowsTheWindow) {
    employee(kA, u"Петров"_s, u"15"_s);
    employee(kB, u"Сидоров"_s, u"16"_s);
    // Two live persons with one number are nobody; a removed one is nobody either.
    employee(u"A0000000-0000-0000-0000-000000000003"_s, u"Двойник"_s, u"20"_s);
    employee(u"A0000000-0000-0000-0000-000000000004"_s, u"Двойник"_s, u"20"_s);
    employee(u"A0000000-0000-0000-0000-000000000005"_s, u"Уволен"_s, u"30"_s);
    sandbox.exec(u"UPDATE EMPLOYEE SET IsRemoved = 1 WHERE TableNumber = '30'"_s);
    ws.options.HeadrLine = 1;
    table({u"15"_s, u" 015 "_s, u"16"_s, u"20"_s, u"30"_s, u"abc"_s, u"15"_s, u""_s});
    // The candidate row, the stop flag and the old line of the rights log are leftovers. The run
    // has to clear all three, or it would stop early or show stale data.
    ws.candidates.AddCandidateRow({}, u"Ф"_s, {}, {}, {}, {}, u"{X}"_s, {});
    ws.state.StopRequested = true;
    ws.rights.log(u"от прошлого показа"_s);

    QList<RightsEntry> shown;
    // The checks run inside the call that shows the window, so they prove that the entries, the
    // levels and the end date are ready before the user sees it.
    ports.window.onRightsShow = [&] {
        shown = ws.rights.entries();
        EXPECT_TRUE(ws.rights.logLines().isEmpty());
        EXPECT_EQ(ws.rights.levels().size(), 3);
        EXPECT_EQ(ws.rights.levels().first().Name, u"Офис"_s);
        EXPECT_FALSE(ws.rights.endDateOn());
        // The end date is switched off but already set to the last second of today.
        EXPECT_EQ(ws.rights.endDate().time(), QTime(23, 59, 59));
        EXPECT_EQ(ws.rights.endDate().date(), QDate::currentDate());
    };
    RightsAdministration::fillByTabList(ws);

    EXPECT_EQ(ports.window.rightsShows, 1);
    // Row 1 is a header row; " 015 " is Petrov, listed once although "15" follows.
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[0].names(), u"Петров Имя Отчество"_s);
    EXPECT_EQ(shown[0].tabNumber, u"15"_s);
    EXPECT_EQ(shown[0].id, braced(kA));
    EXPECT_TRUE(shown[0].marked);
    EXPECT_EQ(shown[0].group, 0);
    EXPECT_EQ(shown[1].id, braced(kB));
    EXPECT_EQ(ws.rights.groups(), QStringList{RightsList::kGroupHeader});
    EXPECT_TRUE(ws.candidates.rows().isEmpty());
    EXPECT_EQ(tail(2), (QStringList{u"Лог сохранен в файл "_s + logFile(), u"Импорт завершен"_s}));
    EXPECT_TRUE(QFile::exists(logFile()));
    EXPECT_EQ(ports.progress.values.last(), 0);

    // A later filling adds its own group and may list the same employee again.
    table({u"16"_s, u"16"_s});
    RightsAdministration::fillByTabList(ws);
    EXPECT_EQ(ws.rights.groups().size(), 2);
    EXPECT_EQ(ws.rights.entries().size(), 3);
    EXPECT_EQ(ws.rights.entries().last().group, 1);
}

// Finding nobody is not a failed precondition: the run goes on to its closing lines and the log
// file, and only the window is left out.
TEST_F(Filling, NoMatchShowsNoWindowButSavesTheLog) {
    table({u"77"_s, u"0"_s});
    RightsAdministration::fillByTabList(ws);
    EXPECT_EQ(ports.window.rightsShows, 0);
    EXPECT_EQ(tail(2), (QStringList{u"Лог сохранен в файл "_s + logFile(), u"Импорт завершен"_s}));
}

TEST_F(Filling, ChangeAdditionalFieldWritesMarkedEntries) {
    employee(kA, u"Петров"_s, u"15"_s);
    employee(kB, u"Сидоров"_s, u"16"_s);
    const struct {
        const char* name;
        bool fieldChosen;
        QString value;
        QStringList failures;
    } cases[] = {
        {"field chosen", true, u"31.12.2024"_s, {}},
        {"empty value", true, u""_s, {u"Ошибка изменения доп. поля Петров Имя Отчество"_s}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sandbox.exec(u"DELETE FROM AdditionalFieldStringValues"_s);
        ws.options.FieldTermination.clear();
        if (c.fieldChosen) {
            ws.options.FieldTermination.add(u"Дата увольнения"_s, braced(kDismissal));
            ws.options.FieldTermination.current = 0;
        }
        entry(kA, u"Петров"_s);
        entry(kB, u"Сидоров"_s);
        ws.rights.setMarked(1, false);
        ws.rights.setValueText(c.value);
        ws.rights.setComment(u"к"_s);
        QStringList written;
        const auto watch =
            QObject::connect(&ws.rights, &RightsList::entriesChanged, &ws.rights, [&](int i, int) {
                const RightsEntry& e = ws.rights.entries()[i];
                written.append(e.additionalField + (e.marked ? u"+"_s : u"-"_s));
            });
        RightsAdministration::changeAdditionalField(ws);
        QObject::disconnect(watch);

        const QStringList& log = ws.rights.logLines();
        ASSERT_GE(log.size(), 2);
        EXPECT_TRUE(log.first().startsWith(u"Старт изменения доп. поля "_s));
        EXPECT_TRUE(log.last().startsWith(u"Окончание процесса изменения доп. поля "_s));
        EXPECT_EQ(log.filter(u"Ошибка изменения"_s), c.failures);
        EXPECT_TRUE(log.contains(u"Изменено сотрудников: %1"_s.arg(c.failures.isEmpty() ? 1 : 0)))
            << log.join(u'\n').toStdString();
        const bool ok = c.failures.isEmpty();
        EXPECT_EQ(written, ok ? QStringList{c.value + u"-"_s} : QStringList{});
        EXPECT_EQ(sandbox.scalar(u"SELECT group_concat(EmployeeId || '=' || Value) FROM "
                                 "AdditionalFieldStringValues"_s),
                  ok ? kA + u'=' + c.value : QString());
        EXPECT_TRUE(ws.rights.entries().isEmpty());
        EXPECT_TRUE(ws.rights.comment().isEmpty());
        EXPECT_EQ(ports.pump.waitedMs, 0);
    }
    EXPECT_TRUE(requests().isEmpty());
}

} // namespace
