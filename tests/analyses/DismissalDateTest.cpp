// "Анализ по дате увольнения" on a sample sandbox: dates around the boundary, the
// employees the query never reads, and a value that is not a date.
#include "analyses/DismissalDate.h"

#include "AnalysisFixture.h"

#include <QLocale>

using namespace analysis_test;

namespace {

// Both ids are kept bare, as value() writes them into the table; settings that name a field get
// braces added where they are filled.
const QString kDismissal = u"30000000-0000-0000-0000-000000000001"_s; // "Дата увольнения"
const QString kNote = u"30000000-0000-0000-0000-000000000002"_s;      // "Примечание"

// The system's short date in the four locales tested: where it writes a two-digit year
// (en_US M/d/yy, de_DE dd.MM.yy, be_BY d.MM.yy) the year is taken within 50 years of
// today, and a four-digit year reads as well.
TEST(DismissalDateRead, ReadsTheShortDateFormatOfEachLocale) {
    // With today fixed at 1 June 2026 a two-digit year reads the same on every run. The window
    // then reaches to the end of May 2076: 05/31/76 becomes 2076, while 5/31/77 would lie more
    // than 50 years ahead and becomes 1977.
    Clock::setSource([] { return QDateTime(QDate(2026, 6, 1), QTime(12, 0)); });
    const struct {
        QString locale, text;
        QDate date;
    } cases[] = {
        {u"ru_RU"_s, u"31.05.2024"_s, QDate(2024, 5, 31)},
        {u"ru_RU"_s, u" 01.06.2024 "_s, QDate(2024, 6, 1)},
        {u"ru_RU"_s, u"1.6.2024"_s, QDate(2024, 6, 1)},
        {u"ru_RU"_s, u"31.02.2024"_s, {}},
        {u"ru_RU"_s, u"2024-05-31"_s, {}},
        {u"ru_RU"_s, u"31.05.2024 10:00"_s, {}},
        {u"ru_RU"_s, u"завтра"_s, {}},
        {u"en_US"_s, u"1/1/30"_s, QDate(2030, 1, 1)},
        {u"en_US"_s, u"12/31/2025"_s, QDate(2025, 12, 31)},
        {u"en_US"_s, u"12/31/25"_s, QDate(2025, 12, 31)},
        {u"en_US"_s, u"5/31/77"_s, QDate(1977, 5, 31)},
        {u"en_US"_s, u"05/31/76"_s, QDate(2076, 5, 31)},
        {u"en_US"_s, u"2/29/25"_s, {}},
        {u"en_US"_s, u"31.05.2024"_s, {}},
        {u"de_DE"_s, u"31.05.24"_s, QDate(2024, 5, 31)},
        {u"de_DE"_s, u"1.6.24"_s, QDate(2024, 6, 1)},
        {u"de_DE"_s, u"31.12.2025"_s, QDate(2025, 12, 31)},
        {u"de_DE"_s, u"12/31/25"_s, {}},
        {u"be_BY"_s, u"1.01.30"_s, QDate(2030, 1, 1)},
        {u"be_BY"_s, u"31.12.2025"_s, QDate(2025, 12, 31)},
        {u"be_BY"_s, u"29.02.28"_s, QDate(2028, 2, 29)},
    };
    for (const auto& c : cases) {
        // readDate() gets only the text, so the locale under test has to be set as the process
        // default first.
        QLocale::setDefault(QLocale(c.locale));
        // A text that cannot be read gives no value; value_or() turns that into the null date
        // which the rows ending in {} expect.
        const std::optional<QDate> d = DismissalDate::readDate(c.text);
        EXPECT_EQ(d.value_or(QDate()), c.date)
            << c.locale.toStdString() << ": " << c.text.toStdString();
    }
    // Locale and clock are shared by the whole process, so both are set back for the tests that
    // follow. EXPECT_EQ does not leave the function, so this also runs after a mismatch.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    Clock::setSource({});
}

struct DismissalRun : AnalysisFixture {
    // Number of the last value row written; it keeps the row ids unique within a test.
    int serial = 0;
    void SetUp() override {
        AnalysisFixture::SetUp();
        ws.state.stored.FieldTermination = u'{' + kDismissal + u'}';
        // The time of day must not matter: a value of 01.06.2024 is midnight, earlier than 15:00,
        // and still has to count as on the boundary.
        ws.options.AnalysisDate = QDateTime(QDate(2024, 6, 1), QTime(15, 0));
    }
    // Stores one text value of an additional field for employee n. The row id ends in the counter
    // padded to twelve digits, so the first row ends in 000000000001. The four-argument arg()
    // fills all places in one pass, so a percent sign in the text is not taken for another place.
    void value(int n, const QString& text, const QString& field = kDismissal) {
        sandbox.exec(
            u"INSERT INTO AdditionalFieldStringValues VALUES ('%1', '%2', '%3', '%4')"_s.arg(
                u"70000000-0000-0000-0000-%1"_s.arg(++serial, 12, 10, QChar(u'0')), field,
                employeeId(n), text));
    }
};

TEST_F(DismissalRun, EmployeesDismissedBeforeTheBoundaryDateAreListed) {
    employee(1, u"Алов"_s, u"1"_s);
    value(1, u"31.05.2024"_s);
    employee(2, u"Бурин"_s, u"2"_s);
    value(2, u"01.06.2024"_s); // on the boundary date: not listed
    employee(3, u"Вязов"_s, u"3"_s);
    value(3, QString()); // empty: skipped
    employee(4, u"Гусев"_s, u"4"_s, QString());
    value(4, u"01.01.2020"_s); // no group: never read
    employee(5, u"Дронов"_s, u"5"_s, kAccounts, 1);
    value(5, u"01.01.2020"_s); // removed
    employee(6, u"Ершов"_s, u"6"_s, kPayroll);
    value(6, u"01.01.2020"_s, kNote); // another field
    employee(7, u"Жуков"_s, u"7"_s, kPayroll);
    value(7, u"1.1.2021"_s);
    employee(8, u"Зотов"_s, u"8"_s, kStore);
    value(8, u"01.01.2020"_s);
    // Зотов himself is active and his date is long past; he drops out only because his group is
    // marked as removed.
    sandbox.exec(u"UPDATE EmployeeGroup SET IsRemoved = 1 WHERE _id = '"_s + kStore + u"'"_s);

    DismissalDate::run(ws);

    EXPECT_EQ(rows(), (QStringList{
                          u"|Алов|Имя|Отчество|1|Бухгалтерия|"_s + braced(1) + u"||mark"_s,
                          u"|Жуков|Имя|Отчество|7|Расчётная группа|"_s + braced(7) + u"||mark"_s,
                      }));
    // The four records are Алов, Бурин, Вязов and Жуков: an empty value is still read and counted,
    // then passed over. Two of the four lie before the boundary.
    EXPECT_EQ(ws.log.lines(),
              (QStringList{u"Страт анализа. Ждите ...."_s, u"Полученно записей для анализа: 4"_s,
                           u"Сотрудников с просроченной датой: 2"_s, OperationLog::RunSeparator}));
    EXPECT_EQ(ws.candidates.total(), u"2"_s);
    EXPECT_EQ(ports.window.candidateShows, QList<bool>{true});
}

TEST_F(DismissalRun, AnEmptyOrUnknownFieldFindsNobody) {
    employee(1, u"Алов"_s, u"1"_s);
    value(1, u"31.05.2024"_s);
    for (const QString& field : {u"нет такого"_s, u'{' + kNote + u'}'}) {
        ws.state.stored.FieldTermination = field;
        DismissalDate::run(ws);
        EXPECT_TRUE(logged(u"Полученно записей для анализа: 0"_s)) << field.toStdString();
        EXPECT_TRUE(logged(u"Сотрудников с просроченной датой: 0"_s)) << field.toStdString();
        EXPECT_TRUE(ports.window.candidateShows.isEmpty());
        EXPECT_TRUE(ports.dialogs.errors.isEmpty());
    }
}

// No field chosen: the run ends before reading, says why in the log and a message, and
// leaves the progress bar idle (a maximum of 0 would draw it busy).
TEST_F(DismissalRun, NoFieldChosenEndsWithItsReasonAndAnIdleProgressBar) {
    ws.state.stored.FieldTermination.clear();
    DismissalDate::run(ws);
    const QString reason = u"Не выбрано доп. поле с датой увольнения"_s;
    EXPECT_EQ(ws.log.lines().constLast(), reason);
    EXPECT_EQ(ports.dialogs.errors, QStringList{reason});
    EXPECT_EQ(ports.progress.maximum, 1);
    EXPECT_EQ(ports.progress.values.constLast(), 0);
    EXPECT_FALSE(logged(u"Полученно записей для анализа: 0"_s));
}

// A field chosen after the start counts at once; before the lists are built, the stored one.
TEST_F(DismissalRun, TheCurrentChoiceIsAnalysedAtOnce) {
    employee(1, u"Алов"_s, u"1"_s);
    value(1, u"31.05.2024"_s, kNote);
    ws.options.FieldTermination.add(u"Примечание"_s, u'{' + kNote + u'}');
    // The stored setting still names the dismissal field, where Алов has no value here, so the one
    // row found can only come from the selector's current entry.
    ws.options.FieldTermination.current = 0;
    DismissalDate::run(ws);
    EXPECT_EQ(ws.candidates.rows().size(), 1);
}

TEST_F(DismissalRun, AValueThatIsNotADateEndsTheRun) {
    employee(1, u"Алов"_s, u"1"_s);
    value(1, u"31.05.2024"_s);
    employee(2, u"Бурин"_s, u"2"_s);
    value(2, u"уволен"_s);
    employee(3, u"Вязов"_s, u"3"_s);
    // This date is past too, but it comes after the unreadable one. Вязов missing from the result
    // shows that the run ends there and does not skip the bad value.
    value(3, u"01.01.2024"_s);
    DismissalDate::run(ws);
    EXPECT_EQ(ports.dialogs.errors, QStringList{u"'уволен' не является правильной датой"_s});
    EXPECT_EQ(lastNames(), QStringList{u"Алов"_s}) << "the rows found so far stay";
    EXPECT_TRUE(ports.window.candidateShows.isEmpty());
    // The closing summary is left out when a value breaks the run, unlike after a stop by the
    // operator.
    EXPECT_FALSE(logged(u"Сотрудников с просроченной датой: 1"_s));
}

TEST_F(DismissalRun, AStopEndsTheLoop) {
    for (int i = 1; i <= 3; ++i) {
        employee(i, u"Сотрудник%1"_s.arg(i), QString::number(i));
        value(i, u"01.01.2020"_s);
    }
    // The stop is raised in the second call of the pump. Only the first employee is listed, so the
    // flag is acted on before the second one is added, and the summary still reports the one
    // found.
    ports.pump.onProcess = [this](int n) {
        if (n == 2)
            ws.state.StopRequested = true;
    };
    DismissalDate::run(ws);
    EXPECT_EQ(lastNames(), QStringList{u"Сотрудник1"_s});
    EXPECT_TRUE(logged(u"Процесс прерван"_s));
    EXPECT_TRUE(logged(u"Сотрудников с просроченной датой: 1"_s));
}

} // namespace
