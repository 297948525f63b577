#include "photos/PhotoImport.h"

#include "PhotoCommandTest.h"
#include "photos/PhotoExport.h"

using namespace Qt::Literals::StringLiterals;
using F = FieldCatalogue;

namespace {

struct Import : PhotoCommand {
    // Queues one answer of the file dialog. The names are only joined to the folder and not
    // checked, so a test may pick a file that does not exist.
    void pickFiles(const QStringList& names) {
        QStringList paths;
        for (const QString& n : names)
            paths.append(folder.file(n));
        ports.dialogs.fileLists.push_back(paths);
    }
    QStringList tail(int n) const { return ws.log.lines().mid(ws.log.count() - n); }
    // Builds the four lines that close a run, to be compared with tail(4). A stopped run ends with
    // the same four lines.
    QStringList summary(int imported) const {
        return {u"Импортировано фото: "_s + QString::number(imported), OperationLog::RunSeparator,
                u"Лог сохранен в файл "_s + OperationLog::LogFilePath(OperationLog::DateTag()),
                u"Импорт завершен"_s};
    }
};

TEST_F(Import, ListedByKeyAndByPersonnelNumber) {
    const QString byKey = employee(1, u"Ключев"_s, u"К"_s, u"К"_s, u"1"_s);
    // The cell will hold 0042 while the database holds 42. The person is matched without the
    // zeros, but the file is looked up by the text of the cell, which is why both files are
    // written below.
    const QString zeros = employee(2, u"Нулев"_s, u"Н"_s, u"Н"_s, u"42"_s);
    const QString masked = employee(3, u"Масков"_s, u"М"_s, u"М"_s, u"123"_s);
    const QString both = employee(4, u"Обоев"_s, u"О"_s, u"О"_s, u"77"_s);
    const QString twinA = employee(5, u"Двойник"_s, u"А"_s, u"А"_s, u"8"_s);
    employee(6, u"Двойник"_s, u"Б"_s, u"Б"_s, u"8"_s);
    key(byKey, u"3000001"_s);
    key(both, u"3000004"_s);
    folder.write(u"3000001.jpg"_s, image(10, 'k'));
    folder.write(u"42.jpg"_s, image(10, 'w')); // the wrong file for the cell 0042
    folder.write(u"0042.jpg"_s, image(10, 'z'));
    // There is no 123.jpg in the folder, so the import has to go on to the longer name that ends
    // with the mask.
    folder.write(u"123.jpg_small.jpg"_s, image(10, 'm'));
    folder.write(u"3000004.jpg"_s, image(10, 'b'));
    folder.write(u"77.jpg"_s, image(10, 'c'));
    folder.write(u"8.jpg"_s, image(10, 't'));
    folder.write(u"999.jpg"_s, image(10, 'n'));
    photo(zeros, 3, image(10, 'o')); // replaced
    ws.options.PhotoNumber = 3;
    table({F::Key1, F::TabNumber},
          {{u"3000001"_s, QString()},
           {QString(), u"0042"_s},
           {QString(), u"123"_s},
           {u"3000004"_s, u"77"_s}, // both paths, counted twice: the tab file wins
           {QString(), u"8"_s},     // two people hold 8
           {u"999"_s, u"999"_s},    // nobody
           {QString(), QString()}});
    chooseFolder();

    PhotoImport::importListed(ws);

    EXPECT_EQ(stored(byKey, 3), image(10, 'k'));
    EXPECT_EQ(stored(zeros, 3), image(10, 'z'));
    EXPECT_EQ(stored(masked, 3), image(10, 'm'));
    EXPECT_EQ(stored(both, 3), image(10, 'c'));
    // A number held by two people is ambiguous, so neither gets a photo although 8.jpg exists.
    EXPECT_TRUE(stored(twinA, 3).isEmpty());
    // Four people have a row each: the old photo of number 42 is replaced in place, and the person
    // found by both key and number still has one. The summary says 5 because that person's two
    // writes are both counted.
    EXPECT_EQ(photoRows(), 4);
    EXPECT_TRUE(logged(u"Директория импорта фото: "_s + QDir::toNativeSeparators(folder.path()) +
                       QDir::separator()));
    EXPECT_TRUE(logged(u"Считанно записей: 7"_s));
    EXPECT_EQ(tail(4), summary(5));
    EXPECT_TRUE(logSaved());
    // No header row is set here, so the progress starts at 1.
    EXPECT_EQ(ports.progress.values, (QList<int>{1, 2, 3, 4, 5, 6, 7, 0}));
}

TEST_F(Import, ListedKeyWithSiteCodeAndTheMaskFromTheOptions) {
    const QString a = employee(1, u"Ключев"_s, u"К"_s, u"К"_s, u"1"_s);
    // The table holds the code and the site code, not the number, so the expected number comes
    // from the same conversion. The check after it stops the test if the conversion fails, since
    // an empty number would make the file name meaningless.
    const QString keyNumber = KordonixDB::ConvertKeyCode(u"123"_s, u"0"_s, u"5"_s);
    ASSERT_FALSE(keyNumber.isEmpty());
    key(a, keyNumber);
    ws.options.MaskFileFoto = u".jpeg"_s;
    // The name is the number, then ".jpg", then the mask from the options, so a changed mask has
    // to be used in place of the default one.
    folder.write(keyNumber + u".jpg.jpeg"_s, image(10));
    table({F::Key1, F::SiteCode1}, {{u"123"_s, u"5"_s}});
    chooseFolder();
    PhotoImport::importListed(ws);
    EXPECT_EQ(stored(a, 1), image(10));
    EXPECT_EQ(tail(4), summary(1));
}

TEST_F(Import, ListedPreconditions) {
    const struct {
        const char* what;
        bool closeDb;
        QList<int> mapping;
        int rows;
        QString line;
    } cases[] = {
        {"no database", true, {F::TabNumber}, 1, u"БД не подключена"_s},
        {"no table", false, {F::TabNumber}, 0, u"Таблица не загруженна"_s},
        {"neither key 1 nor number",
         false,
         {F::EmployeeId, F::Key2},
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
        ports.dialogs.folders = {folder.path()};
        PhotoImport::importListed(ws);
        EXPECT_EQ(ws.log.lines().constLast(), c.line) << c.what;
        EXPECT_TRUE(logSaved()) << c.what; // every precondition line too
        if (c.closeDb) {
            ASSERT_TRUE(ws.db.open(sandbox.connectionString()));
        }
    }
}

TEST_F(Import, ByIdAlwaysWritesPhotoOneAndTakesTheIdFromTheName) {
    const QString a = employee(1, u"Иванов"_s, u"Иван"_s, u"Иванович"_s, u"1"_s);
    const QString b = employee(2, u"Петров"_s, u"Пётр"_s, u"Петрович"_s, u"2"_s);
    const QString c = employee(3, u"Сидоров"_s, u"С"_s, u"С"_s, u"3"_s);
    photo(a, 1, image(10, 'o'));
    // This file and the third one test the size limit from both sides: exactly kMaxPhotoBytes is
    // stored and one byte more is refused.
    folder.write(a.mid(1, 36) + u".jpg"_s, image(KordonixDB::kMaxPhotoBytes, 'a'));
    folder.write(b.mid(1, 36), image(20, 'b')); // a name without a point
    folder.write(c.mid(1, 36) + u".jpg"_s, image(KordonixDB::kMaxPhotoBytes + 1, 'c'));
    // The option is set to another number on purpose; this import has to ignore it and write photo
    // 1.
    ws.options.PhotoNumber = 4;
    // The last name was never written to the folder, so the run also meets a file that it cannot
    // read.
    pickFiles({a.mid(1, 36) + u".jpg"_s, b.mid(1, 36), c.mid(1, 36) + u".jpg"_s, u"missing.jpg"_s});

    PhotoImport::importById(ws);

    EXPECT_EQ(ports.dialogs.filters, QStringList{u"jpg|*.jpg"_s});
    EXPECT_EQ(stored(a, 1), image(KordonixDB::kMaxPhotoBytes, 'a'));
    EXPECT_EQ(stored(b, 1), image(20, 'b'));
    EXPECT_TRUE(stored(c, 1).isEmpty());
    EXPECT_EQ(sandbox.count(u"SELECT COUNT(*) FROM EmployeePhoto WHERE PhotoNumber <> 1"_s), 0);
    EXPECT_EQ(ws.log.lines().value(1), u"Считанно фото: 4"_s);
    // Two of the four picked files are stored. The oversized and the unreadable one are not
    // counted, but both still move the progress.
    EXPECT_EQ(tail(4), summary(2));
    EXPECT_EQ(ports.progress.maximum, 4);
    EXPECT_EQ(ports.progress.values, (QList<int>{1, 2, 3, 4, 0}));
}

TEST_F(Import, ByIdEndsWithoutAMessageWhenNothingIsPicked) {
    // The two answers are a cancelled dialog, with no value, and an accepted one with an empty
    // list. Both leave just the start line in the log.
    for (const auto& answer : {std::optional<QStringList>(), std::optional(QStringList())}) {
        ports.dialogs.fileLists.push_back(answer);
        PhotoImport::importById(ws);
        EXPECT_EQ(ws.log.count(), 1);
        EXPECT_EQ(ws.log.lines().value(0).left(11), u"---------- "_s);
    }
    ws.db.close();
    PhotoImport::importById(ws);
    EXPECT_EQ(ws.log.lines().value(1), u"БД не подключена"_s);
    EXPECT_TRUE(logSaved());
    EXPECT_EQ(ports.dialogs.filters.size(), 2); // no dialog without a database
}

TEST_F(Import, ByIdStopsWhenAsked) {
    QStringList names;
    for (int i = 1; i <= 4; ++i) {
        const QString id = employee(i, u"Ф"_s, u"И"_s, u"О"_s, QString::number(i)).mid(1, 36);
        folder.write(id + u".jpg"_s, image(10));
        names.append(id + u".jpg"_s);
    }
    pickFiles(names);
    ws.state.StopRequested = true; // left from an earlier run: cleared at the start
    // The flag goes up when the pump reports 2, with one photo stored, so the second file is not
    // imported.
    ports.pump.onProcess = [this](int n) {
        if (n == 2)
            ws.state.StopRequested = true;
    };
    PhotoImport::importById(ws);
    EXPECT_EQ(photoRows(), 1);
    EXPECT_EQ(tail(4), summary(1));
}

TEST_F(Import, AClickDuringARunIsIgnored) {
    const QString a = employee(1, u"Иванов"_s, u"Иван"_s, u"Иванович"_s, u"1"_s);
    folder.write(a.mid(1, 36) + u".jpg"_s, image(10));
    pickFiles({a.mid(1, 36) + u".jpg"_s});
    // The folder is queued so that a nested export let through would not be held back by a
    // cancelled dialog.
    chooseFolder();
    // Pumping events is where a click can arrive in the middle of a run, so the hook starts the
    // export from there.
    ports.pump.onProcess = [this](int) { PhotoExport::exportAll(ws); };
    PhotoImport::importById(ws);
    // The single title is that of the import's own dialog; the nested command returned before
    // asking for anything.
    EXPECT_EQ(ports.dialogs.titles.size(), 1); // no folder asked for
    EXPECT_EQ(tail(4), summary(1));
}

TEST_F(Import, IdNamedExportReadsBackByTheImportById) {
    const QString a = employee(1, u"Иванов"_s, u"Иван"_s, u"Иванович"_s, u"1"_s);
    const QString b = employee(2, u"Петров"_s, u"Пётр"_s, u"Петрович"_s, u"2"_s);
    photo(a, 1, image(400, 'a'));
    photo(b, 1, image(800, 'b'));
    // Format 2 writes the id without braces as the file name, which is the form the import by id
    // reads.
    format(u"2"_s);
    chooseFolder();
    PhotoExport::exportAll(ws);
    const QStringList files = exported();
    // This has to hold before going on, because the same list is picked for the import.
    ASSERT_EQ(files, (QStringList{a.mid(1, 36) + u".jpg"_s, b.mid(1, 36) + u".jpg"_s}));

    // With the table emptied, the bytes found later can only have come from the exported files.
    sandbox.exec(u"DELETE FROM EmployeePhoto"_s);
    pickFiles(files);
    PhotoImport::importById(ws);
    EXPECT_EQ(stored(a, 1), image(400, 'a'));
    EXPECT_EQ(stored(b, 1), image(800, 'b'));
    EXPECT_EQ(tail(4), summary(2));
}

} // namespace
