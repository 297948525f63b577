// The failed-rows file: its form follows the source, it reads back as the rows it holds,
// and a run that refuses rows writes it so that the fixed file imports them.
#include "import/FailedRows.h"

#include "ImportFixture.h"
#include "import/ImportRun.h"
#include "shell/AppState.h"
#include "shell/Clock.h"
#include "source/readers/csv/CsvReader.h"
#include "support/DayLogLines.h"
#include "support/FileSizeLimit.h"
#include "support/Windows1251.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <algorithm>
#include <optional>

using namespace Qt::Literals::StringLiterals;
using Encoding = FailedRows::Form::Encoding;

namespace {

// Opening for WriteOnly truncates, so an older file of the same name leaves nothing behind. The
// ASSERT ends only this helper, not the calling test. The bytes are on disk once QFile goes out of
// scope and closes.
void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A file that cannot be opened reads as empty bytes, so callers that care about its existence
// check that first.
QByteArray readBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// UTF-16 with its mark, bytes in the order given.
QByteArray utf16(QStringView text, bool littleEndian) {
    QByteArray out(littleEndian ? "\xFF\xFE" : "\xFE\xFF");
    for (const QChar c : text) {
        const char lo = char(c.unicode() & 0xff), hi = char(c.unicode() >> 8);
        out += littleEndian ? lo : hi;
        out += littleEndian ? hi : lo;
    }
    return out;
}

// Row r of a table as its cells, up to the last non-empty one.
QStringList cells(const WorkingTable& t, int r) {
    QStringList out;
    for (int c = 0; c < t.columnCount(); ++c)
        out.append(t.cell(c, r));
    // Rows share the table's column count, so a short row ends in empty cells. Only those at the
    // end are dropped; an empty cell between filled ones stays, which keeps the column positions
    // comparable.
    while (!out.isEmpty() && out.last().isEmpty())
        out.removeLast();
    return out;
}

TEST(FailedRowsForm, FollowsACsvSourceAndFallsBackToSemicolonsInTheCodePage) {
    TempFolder dir;
    const struct {
        const char* what;
        QString name;
        QByteArray bytes;
        char16_t delimiter;
        Encoding encoding;
    } cases[] = {
        {"code page, semicolons", u"a.csv"_s,
         Windows1251::encode(u"Фамилия;Имя\r\nИванов;Иван\r\n"), u';', Encoding::CodePage},
        {"UTF-8 with a mark, commas", u"b.CSV"_s,
         "\xEF\xBB\xBF" + u"Фамилия,Имя\r\nИванов,Иван\r\n"_s.toUtf8(), u',', Encoding::Utf8Mark},
        {"UTF-8 without a mark, tabs", u"c.csv"_s, u"Фамилия\tИмя\nИванов\tИван\n"_s.toUtf8(),
         u'\t', Encoding::Utf8},
        {"quoted delimiters do not count", u"d.csv"_s, "\"a,b\";c\r\n\"d,e\";f\r\n", u';',
         Encoding::CodePage},
        {"UTF-16 little-endian, commas", u"f.csv"_s, utf16(u"Фамилия,Имя\r\nИванов,Иван\r\n", true),
         u',', Encoding::Utf16LEMark},
        {"UTF-16 big-endian, tabs", u"g.csv"_s, utf16(u"Фамилия\tИмя\r\nИванов\tИван\r\n", false),
         u'\t', Encoding::Utf16BEMark},
        {"a workbook", u"e.xlsx"_s, "PK", u';', Encoding::CodePage},
        {"a missing file", u"missing.csv"_s, {}, u';', Encoding::CodePage},
    };
    for (const auto& c : cases) {
        const QString path = dir.path() + u'/' + c.name;
        if (!c.bytes.isEmpty())
            writeBytes(path, c.bytes);
        const FailedRows::Form form = FailedRows::formOf(path);
        EXPECT_EQ(form.delimiter, c.delimiter) << c.what;
        EXPECT_EQ(form.encoding, c.encoding) << c.what;
    }
}

// What the readers make of the file is the rows it was made from, whatever the cells hold.
TEST(FailedRowsRender, ReadsBackAsHeaderAndFailedRowsWithTheReasonLast) {
    WorkingTable t;
    t.resize(4, 5);
    const QList<QStringList> rows{
        {u"Фамилия"_s, u"Имя"_s, u"Табельный"_s},
        {u"Иванов"_s, u"Иван"_s, u"1"_s},
        {u"О\"Нил; \"мл.\""_s, u" с пробелом "_s, u"2"_s},
        {u"Петров"_s, u"две\r\nстроки"_s, QString(), u"лишний,столбец"_s},
    };
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows[r].size(); ++c)
            t.setCell(c, r + 1, rows[r][c]);
    const QList<FailedRows::Row> failed{{3, u"причина; с \"кавычками\""_s}, {4, u"вторая"_s}};

    for (const char16_t delimiter : {u';', u',', u'\t'}) {
        for (const Encoding encoding : {Encoding::CodePage, Encoding::Utf8Mark, Encoding::Utf8,
                                        Encoding::Utf16LEMark, Encoding::Utf16BEMark}) {
            const QByteArray bytes = FailedRows::render(t, 1, failed, {delimiter, encoding});
            WorkingTable back;
            CsvReader::loadBytes(bytes, back);
            ASSERT_EQ(back.rowCount(), 3) << int(delimiter);
            EXPECT_EQ(cells(back, 0), (QStringList{u"Фамилия"_s, u"Имя"_s, u"Табельный"_s,
                                                   QString(), u"Причина ошибки"_s}));
            EXPECT_EQ(cells(back, 1), (rows[2] + QStringList{QString(), failed[0].reason}));
            EXPECT_EQ(cells(back, 2), (rows[3] + QStringList{failed[1].reason}));
        }
    }
    // The mark is the source's; the code page is kept while it can hold every text.
    EXPECT_TRUE(
        FailedRows::render(t, 1, failed, {u';', Encoding::Utf8Mark}).startsWith("\xEF\xBB\xBF"));
    const QString header = u"\"Фамилия\";\"Имя\";\"Табельный\";\"\";\"Причина ошибки\"\r\n"_s;
    EXPECT_TRUE(FailedRows::render(t, 1, {}, {u';', Encoding::Utf16LEMark}) == utf16(header, true));
    EXPECT_TRUE(FailedRows::render(t, 1, {}, {u';', Encoding::Utf16BEMark}) ==
                utf16(header, false));
    EXPECT_EQ(FailedRows::render(t, 1, failed, {u';', Encoding::CodePage}),
              Windows1251::encode(
                  QString::fromUtf8(FailedRows::render(t, 1, failed, {u';', Encoding::Utf8}))));
    // Without header rows the file starts with the first failed row.
    WorkingTable none;
    CsvReader::loadBytes(FailedRows::render(t, 0, failed, {u';', Encoding::CodePage}), none);
    EXPECT_EQ(cells(none, 0).first(), rows[2].first());
}

// Neither the first letter of the name nor the ideograph exists in Windows-1251. The requested
// code page therefore gives way to UTF-8, and the mark lets the reader recognise it.
TEST(FailedRowsRender, TextOutsideTheCodePageIsWrittenInUtf8WithAMark) {
    WorkingTable t;
    t.resize(1, 2);
    t.setCell(0, 1, u"Łukasz 李"_s);
    const QByteArray bytes =
        FailedRows::render(t, 0, {{1, u"нет группы"_s}}, {u';', Encoding::CodePage});
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    WorkingTable back;
    CsvReader::loadBytes(bytes, back);
    EXPECT_EQ(cells(back, 0), (QStringList{u"Łukasz 李"_s, u"нет группы"_s}));
}

struct FailedRowsRun : ImportFixture {
    QString source;

    void SetUp() override {
        ImportFixture::SetUp();
        source = dir.path() + u"/staff.csv"_s;
        ws.state.FilePath = source;
        ws.options.HeadrLine = 1;
        ws.options.DotCreateEmpErrTab = true;
        ws.options.KeyFromApi = true; // no service: a decimal key fails, another is an error
    }
    // The clock source is shared by the whole process, so the fixed time has to go before another
    // test runs.
    void TearDown() override {
        Clock::setSource({});
        ImportFixture::TearDown();
    }
    // Loads a CSV file as the loading command does: the cells, then the mapping row.
    void load(const QString& path) {
        // A fresh table, so that the second load keeps no cells of the first.
        ws.table = WorkingTable();
        CsvReader::load(path, ws.table);
        // Pushes the file down by one: its header becomes row 1, which HeadrLine = 1 skips, and
        // its first record row 2.
        ws.table.insertRow(0);
        const QList<int> mapping{FieldCatalogue::LastName, FieldCatalogue::FirstName,
                                 FieldCatalogue::TabNumber, FieldCatalogue::Key1};
        for (int c = 0; c < mapping.size(); ++c)
            ws.table.setCell(c, 0, ws.catalogue.text(mapping[c]));
    }
    void runAt(const QTime& time) {
        const QDateTime at(QDate(2026, 3, 14), time);
        // The lambda outlives this function, so it holds the time by value.
        Clock::setSource([at] { return at; });
        ws.log.clear();
        ImportRun::run(ws);
    }
};

// Of the six records the first imports, four are refused for different reasons, and the last, with
// all cells empty, counts neither as imported nor as failed.
TEST_F(FailedRowsRun, FixedFileImportsTheRefusedRowsOnce) {
    writeBytes(source, Windows1251::encode(u"Фамилия;Имя;Табельный;Ключ\r\n"
                                           u"Иванов;Иван;1;\r\n"
                                           u"Петров;Пётр;12а;\r\n"
                                           u";;3;\r\n"
                                           u"Сидоров;Сидор;4;КЛЮЧ\r\n"
                                           u"Кузнецов;Кузьма;5;777\r\n"
                                           u";;;\r\n"));
    load(source);
    runAt(QTime(9, 5, 7));

    // The name is the clock's time followed by its date: 09:05:07 on 14 March 2026.
    const QString failedPath = dir.path() + u"/09_05_07_14_03_2026_Failed.csv"_s;
    ASSERT_TRUE(QFile::exists(failedPath)) << ws.log.lines().join(u'\n').toStdString();
    EXPECT_TRUE(logged(u"Строки с ошибками (4) сохранены в файл "_s +
                       QDir::toNativeSeparators(failedPath)));
    const QString text = Windows1251::decode(readBytes(failedPath));
    const QStringList lines = text.split(u"\r\n"_s, Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 5) << text.toStdString();
    EXPECT_EQ(lines[0], u"\"Фамилия\";\"Имя\";\"Табельный\";\"Ключ\";\"Причина ошибки\""_s);
    EXPECT_EQ(lines[1], u"\"Петров\";\"Пётр\";\"12а\";\"\";"
                        u"\"Пустой или ошибочный табельный номер, сотрудник не создан\""_s);
    EXPECT_EQ(lines[2], u"\"\";\"\";\"3\";\"\";"
                        u"\"Не заданы фамилия, имя и отчество, сотрудник не создан\""_s);
    EXPECT_TRUE(
        lines[3].startsWith(u"\"Сидоров\";\"Сидор\";\"4\";\"КЛЮЧ\";\"Критическая ошибка: "_s))
        << lines[3].toStdString();
    EXPECT_EQ(lines[4], u"\"Кузнецов\";\"Кузьма\";\"5\";\"777\";"
                        u"\"Ошибка присвоения ключа для сотрудника Кузнецов Кузьма \""_s);

    // The operator's fixes, as a script makes them: numbers and names filled in, the key
    // left out now that the service is not used; the reason column stays unmapped.
    QString fixed = text;
    // The quotes are part of each pattern, so only whole cells match. The comparison is
    // case-sensitive and leaves the header title of the key column alone.
    fixed.replace(u"\"12а\""_s, u"\"2\""_s)
        .replace(u"\"\";\"\";\"3\""_s, u"\"Смирнов\";\"Семён\";\"3\""_s)
        .replace(u"\"КЛЮЧ\""_s, u"\"\""_s);
    const QString fixedPath = dir.path() + u"/fixed.csv"_s;
    writeBytes(fixedPath, Windows1251::encode(fixed));
    // The key 777 was refused only with KeyFromApi set; its row goes back in unchanged.
    ws.options.KeyFromApi = false;
    ws.state.FilePath = fixedPath;
    load(fixedPath);
    runAt(QTime(9, 6, 0));

    EXPECT_FALSE(QFile::exists(dir.path() + u"/09_06_00_14_03_2026_Failed.csv"_s))
        << ws.log.lines().join(u'\n').toStdString();
    // The first record comes from the first run alone, the other four from the fixed file. An
    // employee already created before its key failed must not appear twice. Adding 0 sorts the
    // numbers by value, not as text.
    EXPECT_EQ(sandbox.scalar(u"SELECT group_concat(TableNumber || ':' || LastName) FROM "
                             u"(SELECT * FROM EMPLOYEE ORDER BY 0 + TableNumber)"_s),
              u"1:Иванов,2:Петров,3:Смирнов,4:Сидоров,5:Кузнецов"_s);
}

// Another writer holds the database: the row that waited fails, and every row after it,
// the one the run stopped before included, goes to the file with the stop's line.
TEST_F(FailedRowsRun, ADatabaseThatStaysLockedListsEveryRowFromTheOneThatWaited) {
    writeBytes(source, Windows1251::encode(u"Фамилия;Имя;Табельный;Ключ\r\n"
                                           u"Иванов;Иван;1;\r\n"
                                           u"Петров;Пётр;2;\r\n"
                                           u"Сидоров;Сидор;3;\r\n"
                                           u"Кузнецов;Кузьма;4;\r\n"));
    load(source);
    ASSERT_TRUE(
        ws.db.open(u"Provider=SQLite;Data Source="_s + sandbox.file() + u";Busy Timeout=1"_s));
    const QString holder = u"lock-holder"_s;
    {
        QSqlDatabase other = QSqlDatabase::addDatabase(u"QSQLITE"_s, holder);
        other.setDatabaseName(sandbox.file());
        ASSERT_TRUE(other.open());
        ASSERT_TRUE(QSqlQuery(other).exec(u"BEGIN IMMEDIATE"_s));
        runAt(QTime(9, 5, 7));
        QSqlQuery(other).exec(u"ROLLBACK"_s);
        other.close();
    }
    QSqlDatabase::removeDatabase(holder);

    const QString failedPath = dir.path() + u"/09_05_07_14_03_2026_Failed.csv"_s;
    ASSERT_TRUE(QFile::exists(failedPath)) << ws.log.lines().join(u'\n').toStdString();
    EXPECT_TRUE(logged(u"Строки с ошибками (4) сохранены в файл "_s +
                       QDir::toNativeSeparators(failedPath)));
    WorkingTable back;
    CsvReader::load(failedPath, back);
    ASSERT_EQ(back.rowCount(), 5);
    EXPECT_EQ(cells(back, 0).first(), u"Фамилия"_s);
    EXPECT_EQ(cells(back, 1).first(), u"Иванов"_s);
    EXPECT_TRUE(cells(back, 1).last().startsWith(u"Критическая ошибка: "_s))
        << cells(back, 1).last().toStdString();
    const QString stop = u"База данных занята другим процессом, перенос прерван перед строкой 3"_s;
    const QString rest[] = {u"Петров"_s, u"Сидоров"_s, u"Кузнецов"_s};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(cells(back, 2 + i), (QStringList{rest[i], cells(back, 2 + i).value(1),
                                                   QString::number(2 + i), QString(), stop}))
            << i;
}

// An unattended run that cannot write its failed-rows file says so in the day's log and
// ends as a critical error: the refused rows are then in the data file only, so that file
// stays and LastUpdate with it. A file of the same name keeps what it held.
TEST_F(FailedRowsRun, AFileThatCannotBeWrittenEndsTheUnattendedRunAsCritical) {
    enum class Fault { DiskFull, NameTakenByAFolder };
    const struct {
        const char* what;
        Fault fault;
        QTime at;
    } cases[] = {
        {"the disk fills half way", Fault::DiskFull, QTime(9, 5, 7)},
        {"a folder holds the name", Fault::NameTakenByAFolder, QTime(9, 6, 0)},
    };
    constexpr qint64 room = 1 << 20; // more than the sandbox and the logs need
    ASSERT_LT(QFileInfo(sandbox.file()).size(), room / 2);
    ws.state.AutoMode = true;
    ws.state.DeleteDataFile = true;
    QStringList unavailable;
    int runs = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A row refused for its personnel number, which alone fails no run; its unmapped last
        // cell makes the failed-rows file larger than the room left.
        writeBytes(source, Windows1251::encode(u"Фамилия;Имя;Табельный;Ключ;Примечание\r\n"
                                               u"Иванов;Иван;1;;\r\n"
                                               u"Петров;Пётр;12а;;"_s +
                                               QString(room, u'x') + u"\r\n"_s));
        load(source);
        ws.state.LastUpdate = u"earlier"_s;
        ws.state.LoadedFileTime = u"now"_s;
        ws.state.CriticalEnd = false;
        const QString name = c.at.toString(u"hh_mm_ss"_s) + u"_14_03_2026_Failed.csv"_s;
        const QString failedPath = dir.file(name);
        if (c.fault == Fault::DiskFull)
            writeBytes(failedPath, "earlier\r\n");
        else
            ASSERT_TRUE(QDir().mkpath(failedPath));
        {
            std::optional<FileSizeLimit> full;
            if (c.fault == Fault::DiskFull && !full.emplace(room).available()) {
                unavailable.append(QString::fromUtf8(c.what));
                continue;
            }
            runAt(c.at);
        }

        const QString prefix = u"Ошибка записи файла строк с ошибками: "_s;
        const auto starting = [](const QStringList& lines, const QString& start) {
            return std::count_if(lines.cbegin(), lines.cend(),
                                 [&start](const QString& l) { return l.startsWith(start); });
        };
        ++runs;
        EXPECT_EQ(starting(ws.log.lines(), prefix), 1) << ws.log.lines().join(u'\n').toStdString();
        EXPECT_EQ(starting(dayLogLines(dir.path()), prefix), runs) << "the day's log has it too";
        EXPECT_EQ(starting(ws.log.lines(), u"Строки с ошибками ("_s), 0);
        EXPECT_EQ(unattendedExitCode(ws.state), ExitCode::CriticalError);
        EXPECT_EQ(ws.state.LastUpdate, u"earlier"_s);
        EXPECT_TRUE(QFile::exists(source)) << "the data file is not deleted";
        if (c.fault == Fault::DiskFull) {
            EXPECT_EQ(readBytes(failedPath), QByteArray("earlier\r\n"));
        }
        EXPECT_EQ(QDir(dir.path()).entryList({name + u'*'}), QStringList{name})
            << "no temporary file is left behind";
    }
    if (!unavailable.isEmpty())
        GTEST_SKIP() << "not available here: " << unavailable.join(u", "_s).toStdString();
}

} // namespace
