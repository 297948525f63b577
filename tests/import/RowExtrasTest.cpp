// Additional fields, photos in every mode, phone and e-mail of imported rows.
#include "import/ImportFixture.h"
#include "import/ImportRun.h"
#include "import/PhotoDownload.h"
#include "support/LocalHttpServer.h"

#include <QDir>

using namespace Qt::Literals::StringLiterals;
using F = FieldCatalogue;

namespace {

// Imports small tables with photo, additional-field, phone and e-mail columns and reads back what
// was stored. Photo bytes come from image(), which puts the JPEG start bytes FF D8 before a filler
// letter, so size must be at least 2 and different letters tell two photos apart. Sources are
// files in the test directory, cell contents and a local HTTP server. The photo tests that loop
// over cases delete the stored photos after each one and change the personnel number in use, so
// every case begins with a new employee.
QByteArray image(int size, char fill = 'j') {
    QByteArray b(size, fill);
    b[0] = char(0xFF);
    b[1] = char(0xD8);
    return b;
}

struct RowExtras : ImportFixture {
    // Returns the stored photo as hex text, ready to compare with hex(). It joins through EMPLOYEE
    // because a photo row holds the employee's id and not the personnel number.
    QString photoOf(const QString& tab, int number) {
        return QString::fromLatin1(
            sandbox
                .scalar(u"SELECT hex(p.Photo) FROM EmployeePhoto p JOIN EMPLOYEE e ON e._id = "
                        "p.EmployeeID WHERE e.TableNumber = '%1' AND p.PhotoNumber = %2"_s.arg(tab)
                            .arg(number))
                .toLatin1());
    }
    // Upper case because SQLite's hex() returns upper-case digits.
    static QString hex(const QByteArray& b) { return QString::fromLatin1(b.toHex().toUpper()); }
    int photos() { return sandbox.count(u"SELECT count(*) FROM EmployeePhoto"_s); }
};

TEST_F(RowExtras, EveryPhotoModeReadsItsSource) {
    const QByteArray bytes = image(500);
    dir.write(u"photos/a.jpg"_s, bytes);
    dir.write(u"photos/123_small.jpg"_s, bytes);
    LocalHttpServer http({{"/a.jpg", {200, bytes, {}}}});
    const QString photos = dir.file(u"photos"_s) + u'/';
    // An absolute path with backslashes, as a table written on Windows holds it; the import has to
    // find the file on other platforms too.
    const QString windowsStyle = QDir::toNativeSeparators(dir.path()) + u"\\photos\\a.jpg"_s;
    const struct {
        const char* mode;
        QString cell;
    } cases[] = {
        {"0", QString()},
        {"1", windowsStyle},
        {"2", u"photos\\a.jpg"_s},
        {"3", QString()}, // the personnel number 123, found with the mask's second try
        {"4", u"a.jpg"_s},
        {"5", QString::fromLatin1(bytes.toBase64())},
        {"6", QString::fromLatin1(http.url("/a.jpg"))},
    };
    // The two folders differ on purpose: mode 2 resolves "photos\a.jpg" against FileDir, while
    // mode 4 resolves "a.jpg" against FotoDir. Swapping them would make both cases miss the file.
    ws.state.FileDir = dir.path() + u'/';
    ws.state.FotoDir = photos;
    int tab = 123;
    for (const auto& c : cases) {
        const QString mode = QString::fromLatin1(c.mode);
        photoMode(mode);
        table({F::LastName, F::TabNumber, photo1}, {{u"Фотов"_s, QString::number(tab), c.cell}});
        // Mode 0 takes the picture attached to the cell and not its text. Column 2 is photo1, and
        // row 1 is the first data row below the header.
        if (mode == u"0"_s)
            ws.table.setPicture(2, 1, {bytes, u"jpeg"_s, {}});
        ws.log.clear();
        ImportRun::run(ws);
        EXPECT_EQ(photoOf(QString::number(tab), 1), hex(bytes)) << c.mode;
        EXPECT_TRUE(logged(u"Перенесенно фото: 1"_s)) << c.mode;
        sandbox.exec(u"DELETE FROM EmployeePhoto"_s);
        // Frees the number 123, which mode 3 needs for its file name, so the next case creates its
        // own employee. The first employee becomes x123, then xx123 after the second case, so the
        // old numbers never collide.
        sandbox.exec(u"UPDATE EMPLOYEE SET TableNumber = 'x' || TableNumber"_s);
    }
    // A single entry: only mode 6 goes to the server, and it asks once.
    EXPECT_EQ(http.userAgents(), QList<QByteArray>{"URI Client/1.0"});
}

// Pins the size limits: 3000000 bytes are stored and 3000001 are not, for files and downloads
// alike, while 99 bytes are refused from base64 and HTTP but accepted from a file.
TEST_F(RowExtras, SourcesThatStoreNothing) {
    dir.write(u"big.jpg"_s, image(3000001));
    dir.write(u"limit.jpg"_s, image(3000000));
    dir.write(u"small.jpg"_s, image(99));
    const QByteArray bytes = image(300);
    // The 404 reply carries a valid image, so only its status can be the reason for refusing it.
    // "/loop" redirects to itself, so the download must give up by itself for the test to end.
    LocalHttpServer http({
        {"/big.jpg", {200, image(3000001), {}}},
        {"/limit.jpg", {200, image(3000000), {}}},
        {"/tiny.jpg", {200, image(99), {}}},
        {"/a.jpg", {200, bytes, {}}},
        {"/missing.jpg", {404, bytes, {}}},
        {"/to-file", {302, {}, {{"Location", "file:///etc/passwd"}}}},
        {"/to-a", {302, {}, {{"Location", "/a.jpg"}}}},
        {"/loop", {302, {}, {{"Location", "/loop"}}}},
    });
    const auto url = [&http](const char* path) { return QString::fromLatin1(http.url(path)); };
    ws.state.FotoDir = dir.path() + u'/';
    const struct {
        const char* mode;
        QString cell;
        bool stored;
    } cases[] = {
        {"4", u"big.jpg"_s, false},
        {"4", u"limit.jpg"_s, true},
        {"4", u"small.jpg"_s, true}, // no lower limit for files
        {"4", u"none.jpg"_s, false},
        {"4", QString(), false}, // the folder itself is no file
        {"5", u"!!!"_s, false},  // decodes to nothing
        {"5", QString::fromLatin1(image(99).toBase64()), false},
        {"0", QString(), false}, // a cell without a picture
        {"6", url("/big.jpg"), false},
        {"6", url("/limit.jpg"), true},
        {"6", url("/tiny.jpg"), false},
        {"6", url("/missing.jpg"), false},
        {"6", url("/to-file"), false},
        {"6", url("/to-a"), true},
        {"6", url("/loop"), false},
        {"6", u"file://"_s + dir.file(u"limit.jpg"_s), false},
        {"6", u"ftp://127.0.0.1/a.jpg"_s, false},
        {"6", u"not a url"_s, false},
    };
    int tab = 1;
    for (const auto& c : cases) {
        photoMode(QString::fromLatin1(c.mode));
        table({F::LastName, F::TabNumber, photo1}, {{u"Фотов"_s, QString::number(tab), c.cell}});
        ws.log.clear();
        ImportRun::run(ws);
        const QString what = QString::fromLatin1(c.mode) + u' ' + c.cell.left(60);
        // Counts the whole table, which works because each case deletes its photo at the end.
        EXPECT_EQ(photos(), c.stored ? 1 : 0) << what.toStdString();
        EXPECT_TRUE(logged(u"Перенесенно фото: "_s + (c.stored ? u"1"_s : u"0"_s)))
            << what.toStdString();
        // A source that gives no photo must not fail the row: the photo is left out and the import
        // goes on.
        EXPECT_FALSE(logged(u"!! Критическая ошибка на шаге: 1"_s)) << what.toStdString();
        sandbox.exec(u"DELETE FROM EmployeePhoto"_s);
        ++tab;
    }
}

// The file is named by the bare number without an extension, and the row stops after the number
// because mode 3 needs nothing from the photo cells.
TEST_F(RowExtras, ReplaceAndTwoPhotoContents) {
    dir.write(u"77"_s, image(200, 'n'));
    ws.state.FotoDir = dir.path() + u'/';
    photoMode(u"3"_s);
    table({F::LastName, F::TabNumber, photo1, photo2}, {{u"Двоев"_s, u"77"_s}});
    ImportRun::run(ws);
    // Both contents of mode "3" receive the personnel number's file.
    EXPECT_EQ(photoOf(u"77"_s, 1), hex(image(200, 'n')));
    EXPECT_EQ(photoOf(u"77"_s, 2), hex(image(200, 'n')));
    EXPECT_TRUE(logged(u"Перенесенно фото: 2"_s));

    // Same name and size but another filler letter, so the stored bytes show which version of the
    // file was kept.
    dir.write(u"77"_s, image(200, 'r'));
    ws.log.clear();
    ImportRun::run(ws); // replace off: the stored photos stay and nothing is counted
    EXPECT_EQ(photoOf(u"77"_s, 1), hex(image(200, 'n')));
    EXPECT_TRUE(logged(u"Перенесенно фото: 0"_s));

    ws.options.ReasignFoto = true;
    ws.log.clear();
    ImportRun::run(ws);
    EXPECT_EQ(photoOf(u"77"_s, 1), hex(image(200, 'r')));
    EXPECT_EQ(photoOf(u"77"_s, 2), hex(image(200, 'r')));
    EXPECT_TRUE(logged(u"Перенесенно фото: 2"_s));
    // Replacing overwrites the two photos and adds no further rows.
    EXPECT_EQ(photos(), 2);
}

TEST_F(RowExtras, AdditionalFieldsPhoneAndEmail) {
    ws.options.SyncEmpGenData = true; // the second run finds the employees again
    table(
        {F::LastName, F::TabNumber, noteField, dismissalField, F::Phone, F::Email},
        {{u"Полев"_s, u"1"_s, u"первое"_s, u"01.01.2030"_s, u"8 (916) 123-45-67"_s, u" a@b.ru "_s},
         {u"Пустов"_s, u"2"_s, QString(), QString(), u"1234567"_s, QString()}});
    ImportRun::run(ws);
    // The second run changes one thing per field: an empty note, a new date, the same phone
    // written differently, and a first note for the second employee, whose row simply ends there.
    table({F::LastName, F::TabNumber, noteField, dismissalField, F::Phone, F::Email},
          {{u"Полев"_s, u"1"_s, QString(), u"01.02.2030"_s, u"+7 916 123 45 67"_s, u"a@b.ru"_s},
           {u"Пустов"_s, u"2"_s, u"второе"_s}});
    ImportRun::run(ws);
    // The empty note left "первое" in place, and the new date replaced the old one instead of
    // adding a row. Sorting by value puts the date first and then the Cyrillic texts, which fixes
    // the order of the expected string.
    EXPECT_EQ(sandbox.scalar(
                  u"SELECT group_concat(e.TableNumber || ':' || v.Value || ':' || v.FieldId, ' ') "
                  "FROM (SELECT * FROM AdditionalFieldStringValues ORDER BY Value) v "
                  "JOIN EMPLOYEE e ON e._id = v.EmployeeId"_s),
              u"1:01.02.2030:30000000-0000-0000-0000-000000000001 "
              "2:второе:30000000-0000-0000-0000-000000000002 "
              "1:первое:30000000-0000-0000-0000-000000000002"_s);
    // One phone in all: "8 (916) 123-45-67" and "+7 916 123 45 67" both come down to +7, 916,
    // 1234567, so the second run adds no duplicate. The seven digits of "1234567" lack a city code
    // and store nothing.
    EXPECT_EQ(sandbox.scalar(u"SELECT group_concat(CountryCode || '|' || CityCode || '|' || Number "
                             "|| '|' || Description || '|' || Ordinal) FROM PhoneNumbers"_s),
              u"+7|916|1234567|Телефон|1"_s);
    // The spaces around the first address are trimmed, so the second run recognises it as already
    // stored.
    EXPECT_EQ(sandbox.scalar(u"SELECT group_concat(Email || '|' || Description || '|' || Ordinal) "
                             "FROM EmailAddresses"_s),
              u"a@b.ru|Email|1"_s);
}

TEST_F(RowExtras, StoredContactsAreFoundAsTheDatabaseComparesThem) {
    // The rule is set on the test's sandbox connection, as the open sets SQL Server's.
    using Kind = KordonixDB::TextMatch::Kind;
    const struct {
        const char* what;
        Kind kind;
        QString emails, phones; // the rows after the run, by ordinal
    } cases[] = {
        {"sandbox", Kind::Exact, u"иванов@mail.ru|1 Иванов@Mail.ru|2"_s, u"1234567 |1 1234567|2"_s},
        {"SQL Server, case-insensitive", Kind::PaddedCaseInsensitive, u"иванов@mail.ru|1"_s,
         u"1234567 |1"_s},
        {"SQL Server, case-sensitive", Kind::PaddedCaseSensitive,
         u"иванов@mail.ru|1 Иванов@Mail.ru|2"_s, u"1234567 |1"_s},
    };
    sandbox.exec(u"INSERT INTO EMPLOYEE (_id, LastName, TableNumber) VALUES "
                 "('90000000-0000-0000-0000-000000000001', 'Иванов', '5')"_s);
    table({F::LastName, F::TabNumber, F::Phone, F::Email},
          {{u"Иванов"_s, u"5"_s, u"+7 916 123-45-67"_s, u"Иванов@Mail.ru "_s}});
    for (const auto& c : cases) {
        sandbox.exec(u"DELETE FROM EmailAddresses"_s);
        sandbox.exec(u"DELETE FROM PhoneNumbers"_s);
        sandbox.exec(u"INSERT INTO EmailAddresses VALUES ('E1', "
                     "'90000000-0000-0000-0000-000000000001', 0, 'Email', 'иванов@mail.ru', 1)"_s);
        sandbox.exec(u"INSERT INTO PhoneNumbers (_id, EmployeeId, NumberType, Description, "
                     "CountryCode, CityCode, Number, Ordinal) VALUES ('P1', "
                     "'90000000-0000-0000-0000-000000000001', 0, 'Телефон', '+7', '916', "
                     "'1234567 ', 1)"_s);
        ws.db.setTextMatch(KordonixDB::TextMatch(c.kind));
        ImportRun::run(ws);
        EXPECT_EQ(sandbox.scalar(u"SELECT group_concat(Email || '|' || Ordinal, ' ') FROM "
                                 "(SELECT * FROM EmailAddresses ORDER BY Ordinal)"_s),
                  c.emails)
            << c.what;
        EXPECT_EQ(sandbox.scalar(u"SELECT group_concat(Number || '|' || Ordinal, ' ') FROM "
                                 "(SELECT * FROM PhoneNumbers ORDER BY Ordinal)"_s),
                  c.phones)
            << c.what;
    }
}

TEST_F(RowExtras, PhoneDescriptionFallsBackToNumber) {
    // With no configured name, the description becomes "Номер". The ten digits 9161234567 also
    // show that +7 is supplied when the number has no country prefix.
    ws.options.TelName.clear();
    table({F::LastName, F::Phone}, {{u"Номеров"_s, u"9161234567"_s}});
    ImportRun::run(ws);
    EXPECT_EQ(sandbox.scalar(u"SELECT Description || CountryCode || CityCode FROM PhoneNumbers"_s),
              u"Номер+7916"_s);
}

TEST(PhotoDownload, RefusesWhatIsNotHttp) {
    QByteArray body = "old";
    for (const char* url : {"file:///etc/hostname", "gopher://127.0.0.1/", "http://", "", "x"}) {
        EXPECT_FALSE(PhotoDownload::fetch(QString::fromLatin1(url), body)) << url;
        EXPECT_TRUE(body.isEmpty()) << url;
    }
}

} // namespace
