#include "photos/PhotoExport.h"

#include "PhotoCommandTest.h"

using namespace Qt::Literals::StringLiterals;
using F = FieldCatalogue;

namespace {

// The empty subclass gives these tests their own suite name and takes the database, the folder and
// the scripted ports from the fixture.
struct Export : PhotoCommand {};

TEST_F(Export, FullExportWritesLiveEmployeesOverOneHundredBytes) {
    const QString a = employee(1, u"Иванов"_s, u"Иван"_s, u"Иванович"_s, u"1"_s);
    const QString b = employee(2, u"Петров"_s, u"Пётр"_s, u"Петрович"_s, u"2"_s);
    const QString small = employee(3, u"Малый"_s, u"М"_s, u"М"_s, u"3"_s);
    const QString gone = employee(4, u"Уволен"_s, u"У"_s, u"У"_s, u"4"_s, true);
    employee(5, u"Без"_s, u"Фото"_s, u"Совсем"_s, u"5"_s);
    photo(a, 1, image(5000, 'a'));
    photo(b, 1, image(101, 'b'));
    photo(small, 1, image(100, 'c'));
    photo(gone, 1, image(500, 'd'));
    ws.candidates.AddCandidateRow({}, u"Кандидат"_s, {}, {}, {}, {}, {}, {});
    ws.state.StopRequested = true;
    chooseFolder();

    PhotoExport::exportAll(ws);

    EXPECT_EQ(exported(),
              (QStringList{u"Иванов Иван Иванович.jpg"_s, u"Петров Пётр Петрович.jpg"_s}));
    EXPECT_EQ(folder.read(u"Иванов Иван Иванович.jpg"_s), image(5000, 'a'));
    EXPECT_EQ(folder.read(u"Петров Пётр Петрович.jpg"_s), image(101, 'b'));
    const QString dir = QDir::toNativeSeparators(folder.path()) + QDir::separator();
    EXPECT_EQ(ws.log.lines(),
              (QStringList{u"Директория для экспорта: "_s + dir,
                           u"Экспорт фотографий. Ждите ...."_s, u"Процесс завершен"_s}));
    EXPECT_TRUE(ws.candidates.rows().isEmpty());
    EXPECT_EQ(ports.progress.maximum, 4);
    EXPECT_EQ(ports.progress.values, (QList<int>{1, 2, 3, 4, 0}));
    EXPECT_TRUE(logSaved()) << "the lines reach the day's file without a save";
    EXPECT_EQ(photoRows(), 4); // the database is not changed
}

// Both people build the same path. The second image is shorter on purpose: 200 bytes of 'b' over
// 300 of 'a' must leave no tail of the old file, so the content is compared as well as the name.
TEST_F(Export, SameFullNameWritesOneFileTheLaterReplacingTheEarlier) {
    const QString a = employee(1, u"Иванов"_s, u"Иван"_s, u"Иванович"_s, u"1"_s);
    const QString b = employee(2, u"Иванов"_s, u"Иван"_s, u"Иванович"_s, u"2"_s);
    photo(a, 1, image(300, 'a'));
    photo(b, 1, image(200, 'b'));
    chooseFolder();
    PhotoExport::exportAll(ws);
    EXPECT_EQ(exported(), QStringList{u"Иванов Иван Иванович.jpg"_s});
    EXPECT_EQ(folder.read(u"Иванов Иван Иванович.jpg"_s), image(200, 'b'));
}

TEST_F(Export, FullExportNamesByEachFormat) {
    const QString a = employee(1, u"Иванов"_s, u"Иван"_s, u"Иванович"_s, u"42"_s);
    // An employee without a personnel number separates two formats: format 1 has nothing to name
    // the file by and skips him, while format 5 still writes him with empty brackets.
    const QString noTab = employee(2, u"Петров"_s, u"Пётр"_s, u"Петрович"_s, QString());
    photo(a, 2, image(200));
    photo(noTab, 2, image(200));
    key(a, u"3000001"_s);
    // The photos above are stored under number 2, so the option has to ask for the same number or
    // the run would find nothing.
    ws.options.PhotoNumber = 2;
    const std::pair<QString, QStringList> cases[] = {
        {u"1"_s, {u"42.jpg"_s}}, // no personnel number: skipped
        {u"2"_s,
         {u"70000001-0000-0000-0000-000000000000.jpg"_s,
          u"70000002-0000-0000-0000-000000000000.jpg"_s}},
        {u"3"_s, {u"Иванов Иван.jpg"_s, u"Петров Пётр.jpg"_s}},
        {u"4"_s, {u"3000001.jpg"_s}}, // no key 1: skipped
        {u"5"_s, {u"Иванов Иван Иванович [42].jpg"_s, u"Петров Пётр Петрович [].jpg"_s}},
    };
    for (const auto& [value, files] : cases) {
        // A fresh folder for each format keeps files of the previous pass out of the listing.
        TempFolder out;
        format(value);
        ports.dialogs.folders.push_back(out.path());
        PhotoExport::exportAll(ws);
        EXPECT_EQ(QDir(out.path()).entryList(QDir::Files, QDir::Name), files)
            << value.toStdString();
    }
}

// Formats 0 and 1 are run into the same folder, one building the name from the three name parts
// and the other from the personnel number, so both sources of text are covered.
TEST_F(Export, NamesFromTheDatabaseStayInsideTheFolder) {
    const QString a = employee(1, u"../../x"_s, u"y\\z"_s, u"w:v"_s, u"1/2"_s);
    photo(a, 1, image(200));
    for (const QString& value : {u"0"_s, u"1"_s}) {
        format(value);
        chooseFolder();
        PhotoExport::exportAll(ws);
    }
    // Slash, backslash and colon each turn into an underscore while the points stay: "../../x"
    // becomes ".._.._x". Without a separator the points no longer mean a parent folder.
    EXPECT_EQ(exported(), (QStringList{u".._.._x y_z w_v.jpg"_s, u"1_2.jpg"_s}));
    // Looks one level up as well, because a name that climbed out would not show in exported().
    EXPECT_TRUE(QDir(folder.path() + u"/.."_s).entryList({u"*.jpg"_s}, QDir::Files).isEmpty());
}

// Cancel in the folder dialog exports nothing, not even into the current folder.
TEST_F(Export, CancelledFolderExportsNothing) {
    const QString a = employee(1, u"Иванов"_s, u"Иван"_s, u"Иванович"_s, u"42"_s);
    photo(a, 1, image(200));
    format(u"1"_s);
    const QString before = QDir::currentPath();
    // The output folder is made the current one, so an empty path taken as a relative one would
    // drop its files where exported() can see them.
    ASSERT_TRUE(QDir::setCurrent(folder.path()));
    ws.log.add(u"прежняя строка"_s);
    PhotoExport::exportAll(ws); // no folder scripted: the dialog is cancelled
    // The current folder belongs to the whole process, so it is put back before the checks and
    // later tests are not affected.
    QDir::setCurrent(before);
    EXPECT_TRUE(exported().isEmpty());
    // A cancelled run neither clears the log nor adds to it.
    EXPECT_EQ(ws.log.lines(), QStringList{u"прежняя строка"_s});
}

// A folder that already has the name 1.jpg makes opening the file for writing fail on its own,
// without relying on permissions, which a privileged user would bypass.
TEST_F(Export, UnwritableFileIsLoggedAndTheNextEmployeeFollows) {
    const QString a = employee(1, u"Иванов"_s, u"Иван"_s, u"Иванович"_s, u"1"_s);
    const QString b = employee(2, u"Петров"_s, u"Пётр"_s, u"Петрович"_s, u"2"_s);
    photo(a, 1, image(200));
    photo(b, 1, image(200));
    format(u"1"_s);
    // A folder in place of the first file.
    ASSERT_TRUE(QDir(folder.path()).mkdir(u"1.jpg"_s));
    chooseFolder();
    PhotoExport::exportAll(ws);
    EXPECT_TRUE(logged(u"Ошибка сохранения фото: 1.jpg"_s));
    EXPECT_EQ(folder.read(u"2.jpg"_s), image(200));
}

TEST_F(Export, StopEndsTheFullExportWithItsLine) {
    for (int i = 1; i <= 4; ++i)
        photo(employee(i, u"Ф"_s, u"И"_s, u"О"_s, QString::number(i)), 1, image(200));
    format(u"1"_s);
    // The flag goes up when the pump reports 3. Two files exist by then and the third is not
    // written, so the loop has to look at the flag between pumping events and saving.
    ports.pump.onProcess = [this](int n) {
        if (n == 3)
            ws.state.StopRequested = true;
    };
    chooseFolder();
    PhotoExport::exportAll(ws);
    EXPECT_EQ(exported(), (QStringList{u"1.jpg"_s, u"2.jpg"_s}));
    // The first two lines, the folder and the request to wait, are skipped. A stopped run adds its
    // own line and still ends with the usual closing one.
    EXPECT_EQ(ws.log.lines().mid(2), (QStringList{u"Процесс прерван"_s, u"Процесс завершен"_s}));
}

TEST_F(Export, FullExportConnectsFirstAndEndsSilentlyWithoutADatabase) {
    ws.db.close();
    int connects = 0;
    ws.commands.connectDatabase = [&] { ++connects; };
    ws.log.add(u"старая строка"_s);
    PhotoExport::exportAll(ws);
    EXPECT_EQ(connects, 1);
    EXPECT_EQ(ws.log.lines(), QStringList{u"старая строка"_s});
    // No dialog title was recorded: the connection is tried before the user is asked for a folder.
    EXPECT_TRUE(ports.dialogs.titles.isEmpty());

    ASSERT_TRUE(ws.db.open(sandbox.connectionString()));
    const QString a = employee(1, u"Иванов"_s, u"Иван"_s, u"Иванович"_s, u"42"_s);
    photo(a, 1, image(200));
    // The second half needs a callback that really connects. The database is opened above just to
    // insert the employee and closed again below, so the export has to reopen it through this
    // callback.
    ws.commands.connectDatabase = [&] { ASSERT_TRUE(ws.db.open(sandbox.connectionString())); };
    ws.db.close();
    chooseFolder();
    PhotoExport::exportAll(ws);
    EXPECT_EQ(exported(), QStringList{u"Иванов Иван Иванович.jpg"_s});
}

// The listed export.

TEST_F(Export, ListedPreconditions) {
    const struct {
        const char* what;
        bool closeDb;
        QList<int> mapping;
        int rows;
        QString line;
    } cases[] = {
        {"no database", true, {F::TabNumber}, 1, u"БД не подключена"_s},
        {"no table", false, {F::TabNumber}, 0, u"Таблица не загруженна"_s},
        {"nothing mapped",
         false,
         {F::LastName, F::Key2},
         1,
         u"Не выбрано поле с ключом или табельным"_s},
    };
    for (const auto& c : cases) {
        QList<QStringList> rows;
        for (int i = 0; i < c.rows; ++i)
            rows.append(QStringList(c.mapping.size(), u"1"_s));
        table(c.mapping, rows);
        if (c.closeDb)
            ws.db.close();
        ws.log.add(u"старая строка"_s);
        chooseFolder();
        PhotoExport::exportListed(ws);
        EXPECT_EQ(ws.log.lines().value(0).left(11), u"---------- "_s) << c.what;
        EXPECT_EQ(ws.log.lines().constLast(), c.line) << c.what;
        EXPECT_FALSE(logged(u"старая строка"_s)) << c.what;
        EXPECT_TRUE(logSaved()) << c.what; // every precondition line too
        if (c.closeDb) {
            ASSERT_TRUE(ws.db.open(sandbox.connectionString()));
        }
        ports.dialogs.folders.clear();
    }
    EXPECT_TRUE(exported().isEmpty());
}

TEST_F(Export, ListedByPersonnelNumberOrElseById) {
    const QString a = employee(1, u"Иванов"_s, u"Иван"_s, u"Иванович"_s, u"42"_s);
    const QString b = employee(2, u"Петров"_s, u"Пётр"_s, u"Петрович"_s, QString());
    const QString twin1 = employee(3, u"Двойник"_s, u"А"_s, u"А"_s, u"7"_s);
    const QString twin2 = employee(4, u"Двойник"_s, u"Б"_s, u"Б"_s, u"7"_s);
    // This person is found by number 9 but has no photo, so the row is read and nothing is written
    // for it.
    const QString c = employee(5, u"Сидоров"_s, u"С"_s, u"С"_s, u"9"_s);
    for (const QString& id : {a, b, twin1, twin2})
        photo(id, 1, image(1, 'x')); // one byte is enough here
    // One of the seven rows is a header: the run reports 6 records read, and its progress starts
    // at 2 while the maximum stays 7.
    ws.options.HeadrLine = 1;
    // Here mid(1, 36) cuts the 36 characters of the id out of its braces, so the lookup has to
    // accept an id written without them.
    table({F::TabNumber, F::EmployeeId},
          {{u"заголовок"_s, u"заголовок"_s},
           {u"0042"_s, QString()},
           {QString(), b.mid(1, 36)},
           {u"7"_s, twin1},       // two people hold 7: skipped, the id is not tried
           {u"999"_s, QString()}, // nobody
           {u"9"_s, QString()},   // no photo
           {QString(), QString()}});
    format(u"1"_s);
    chooseFolder();
    PhotoExport::exportListed(ws);
    // The cell 0042 finds the employee with 42, and the file is named by the number in the
    // database, not by the cell. The second person has none; the full export would skip him, but
    // here the name falls back on the table row, which is 3 with the header counted.
    EXPECT_EQ(exported(), (QStringList{u"42.jpg"_s, u"Без табельного_3.jpg"_s}));
    EXPECT_TRUE(logged(u"Директория для экспорта фото: "_s +
                       QDir::toNativeSeparators(folder.path()) + QDir::separator()));
    EXPECT_TRUE(logged(u"Считанно записей: 6"_s));
    const QStringList tail = ws.log.lines().mid(ws.log.count() - 4);
    EXPECT_EQ(tail, (QStringList{u"Сохранено фото: 2"_s, OperationLog::RunSeparator,
                                 u"Лог сохранен в файл "_s +
                                     OperationLog::LogFilePath(OperationLog::DateTag()),
                                 u"Экспорт завершен"_s}));
    EXPECT_TRUE(logSaved());
    EXPECT_EQ(ports.progress.maximum, 7);
    EXPECT_EQ(ports.progress.values, (QList<int>{2, 3, 4, 5, 6, 7, 0}));
    Q_UNUSED(c);
}

TEST_F(Export, ListedNamesByAllSixFormats) {
    const QString a = employee(1, u"Иванов"_s, u"Иван"_s, u"Иванович"_s, u"42"_s);
    // Fifty bytes is under the limit of the full export, yet each pass below saves the file: the
    // listed export does not apply that limit.
    photo(a, 1, image(50));
    key(a, u"3000001"_s);
    table({F::TabNumber}, {{u"42"_s}});
    const std::pair<QString, QString> cases[] = {
        {u"0"_s, u"Иванов Иван Иванович.jpg"_s},
        {u"1"_s, u"42.jpg"_s},
        {u"2"_s, u"70000001-0000-0000-0000-000000000000.jpg"_s},
        {u"3"_s, u"Иванов Иван.jpg"_s},
        {u"4"_s, u"3000001.jpg"_s},
        {u"5"_s, u"Иванов Иван Иванович [42].jpg"_s},
    };
    // The table is filled once, before the loop, so the later passes rely on the export leaving it
    // as it was.
    for (const auto& [value, name] : cases) {
        TempFolder out;
        format(value);
        ports.dialogs.folders.push_back(out.path());
        PhotoExport::exportListed(ws);
        EXPECT_EQ(QDir(out.path()).entryList(QDir::Files), QStringList{name})
            << value.toStdString();
        EXPECT_TRUE(logged(u"Сохранено фото: 1"_s)) << value.toStdString();
    }
}

// There is no falling back to photo 1 when the chosen number is absent. In the listed export the
// row simply does not count, which gives a total of 0.
TEST_F(Export, PhotoNumberThreeSkipsWhoHasOnlyPhotoOne) {
    const QString a = employee(1, u"Иванов"_s, u"Иван"_s, u"Иванович"_s, u"42"_s);
    photo(a, 1, image(500));
    ws.options.PhotoNumber = 3;
    table({F::TabNumber}, {{u"42"_s}});
    chooseFolder();
    PhotoExport::exportListed(ws);
    EXPECT_TRUE(logged(u"Сохранено фото: 0"_s));
    // One queued folder serves one run, so the second export needs its own.
    chooseFolder();
    PhotoExport::exportAll(ws);
    EXPECT_TRUE(exported().isEmpty());
}

TEST_F(Export, ListedUnwritableFileIsACriticalErrorOfItsRow) {
    const QString a = employee(1, u"Иванов"_s, u"Иван"_s, u"Иванович"_s, u"42"_s);
    const QString b = employee(2, u"Петров"_s, u"Пётр"_s, u"Петрович"_s, u"43"_s);
    photo(a, 1, image(500));
    photo(b, 1, image(500));
    format(u"1"_s);
    ASSERT_TRUE(QDir(folder.path()).mkdir(u"42.jpg"_s));
    table({F::TabNumber}, {{u"42"_s}, {u"43"_s}});
    chooseFolder();
    PhotoExport::exportListed(ws);
    // The full export logs this failure with the file name; here it is reported by the step, row
    // 1. The second row is still handled, which gives the count of 1.
    EXPECT_TRUE(logged(u"!! Критическая ошибка на шаге: 1"_s));
    EXPECT_TRUE(logged(u"Сохранено фото: 1"_s));
    EXPECT_TRUE(folder.exists(u"43.jpg"_s));
}

TEST_F(Export, ListedStopIsSilentAndTheSummaryFollows) {
    QList<QStringList> rows;
    for (int i = 1; i <= 5; ++i) {
        photo(employee(i, u"Ф"_s, u"И"_s, u"О"_s, QString::number(i)), 1, image(200));
        rows.append({QString::number(i)});
    }
    table({F::TabNumber}, rows);
    format(u"1"_s);
    // The flag goes up when the pump reports 3, after rows 1 and 2 have been saved, so the
    // remaining three of the five rows produce no files.
    ports.pump.onProcess = [this](int n) {
        if (n == 3)
            ws.state.StopRequested = true;
    };
    chooseFolder();
    PhotoExport::exportListed(ws);
    EXPECT_EQ(exported(), (QStringList{u"1.jpg"_s, u"2.jpg"_s}));
    // The total and the closing line are written after a stop too, and the total counts only what
    // was saved before it.
    EXPECT_TRUE(logged(u"Сохранено фото: 2"_s));
    EXPECT_TRUE(logged(u"Экспорт завершен"_s));
}

} // namespace
