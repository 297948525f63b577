#include "KordonixDB/Photos.h"

#include "DbTest.h"
#include "shell/Clock.h"

#include <sys/stat.h>

using namespace Qt::Literals::StringLiterals;
using namespace KordonixDB;

namespace {

const QString kEmployee = u"{70000000-0000-0000-0000-000000000001}"_s;

// The pattern repeats after 251 bytes, a prime, so blocks swapped or lost at power-of-two offsets
// would show. Values wrap past the char range: with seed 'a' (97), byte 159 is 0, so an image of
// 160 bytes or more also proves that a zero byte does not end the data.
QByteArray image(qsizetype size, char seed = 'a') {
    QByteArray b(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        b[i] = char(seed + i % 251);
    return b;
}

class PhotosTest : public DbTest {
protected:
    QByteArray stored(int number) { return LoadPhotoStream(db(), kEmployee, number); }
    int rows() { return sandbox->count(u"SELECT COUNT(*) FROM EmployeePhoto"_s); }
    TempFolder files;
};
KX_BOTH_DRIVERS(PhotosTest);

TEST_P(PhotosTest, SizeLimitsOfStreamsAndFiles) {
    // Streams need at least 100 bytes, while files are accepted down to a single byte. The upper
    // limit is the same for both and inclusive.
    const struct {
        bool file;
        qsizetype size;
        bool stored;
    } cases[] = {
        {false, 99, false},
        {false, 100, true},
        {false, kMaxPhotoBytes, true},
        {false, kMaxPhotoBytes + 1, false},
        {true, 99, true},
        {true, 1, true},
        {true, kMaxPhotoBytes, true},
        {true, kMaxPhotoBytes + 1, false},
    };
    // Each case gets its own slot, since saving without replace into an occupied one would fail
    // for a reason other than size.
    int number = 0;
    for (const auto& c : cases) {
        ++number;
        const QByteArray bytes = image(c.size, char('a' + number));
        const bool ok = c.file ? SavePhotoFromFile(db(), kEmployee, number,
                                                   files.write(u"p.jpg"_s, bytes), {}, false)
                               : SavePhotoFromStream(db(), kEmployee, number, false, bytes);
        EXPECT_EQ(ok, c.stored) << (c.file ? "file " : "stream ") << c.size;
        EXPECT_EQ(stored(number) == bytes, c.stored) << c.size;
    }
    EXPECT_EQ(rows(), 5);
}

TEST_P(PhotosTest, NewRowLayout) {
    // A fixed time lets the whole row be compared as text. The source is set by a static call and
    // would outlive this test without the reset.
    Clock::setSource([] { return QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9)); });
    ASSERT_TRUE(SavePhotoFromStream(db(), kEmployee, 2, false, image(200)));
    Clock::setSource({});
    EXPECT_EQ(
        sandbox->scalar(
            u"SELECT length(_id) || '|' || EmployeeID || '|' || PhotoNumber || '|' || "
            u"length(Photo) || "
            "'|' || typeof(Photo) || '|' || CreationDateTime || '|' || PhotoState FROM EmployeePhoto"_s),
        u"36|70000000-0000-0000-0000-000000000001|2|200|blob|2024-03-05 07:08:09|0"_s);
}

TEST_P(PhotosTest, SuffixIsTriedWhenThePathIsNoFile) {
    files.write(u"123_small.jpg"_s, image(150, 'x'));
    files.write(u"124"_s, image(150, 'y'));
    files.write(u"124.jpg"_s, image(150, 'z'));
    // No file 123 exists, so 123_small.jpg is read, and the spaces around path and suffix are
    // trimmed. Below, 124 exists itself and wins over 124.jpg, which the 'y' seed proves.
    EXPECT_TRUE(SavePhotoFromFile(db(), kEmployee, 1, u"  "_s + files.file(u"123"_s) + u" "_s,
                                  u" _small.jpg "_s, false));
    EXPECT_EQ(stored(1), image(150, 'x'));
    EXPECT_TRUE(SavePhotoFromFile(db(), kEmployee, 2, files.file(u"124"_s), u".jpg"_s, false));
    EXPECT_EQ(stored(2), image(150, 'y'));
    EXPECT_FALSE(SavePhotoFromFile(db(), kEmployee, 3, files.file(u"125"_s), u".jpg"_s, false));
    EXPECT_FALSE(SavePhotoFromFile(db(), kEmployee, 3, files.file(u"123"_s), QString(), false));
    EXPECT_FALSE(SavePhotoFromFile(db(), QString(), 3, files.file(u"124"_s), QString(), false));
    EXPECT_EQ(rows(), 2);
}

// Named pipes and /dev/zero are POSIX files.
#ifndef Q_OS_WIN
TEST_P(PhotosTest, OnlyRegularFilesAreRead) {
    const QString fifo = files.file(u"pipe.jpg"_s);
    ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    EXPECT_FALSE(
        SavePhotoFromFile(db(), kEmployee, 1, fifo, QString(), true)); // would block if opened
    EXPECT_FALSE(SavePhotoFromFile(db(), kEmployee, 1, files.path(), QString(), true));
    EXPECT_FALSE(SavePhotoFromFile(db(), kEmployee, 1, u"/dev/zero"_s, QString(), true));
    // The path without a suffix does not exist, so the candidate becomes pipe.jpg. The
    // regular-file check must cover that second path too.
    EXPECT_FALSE(SavePhotoFromFile(db(), kEmployee, 1, files.file(u"pipe"_s), u".jpg"_s, true));
    EXPECT_EQ(rows(), 0);
}
#endif

TEST_P(PhotosTest, OccupiedSlotIsOverwrittenOnlyWithReplace) {
    Clock::setSource([] { return QDateTime(QDate(2024, 1, 1), QTime(1, 0)); });
    ASSERT_TRUE(SavePhotoFromStream(db(), kEmployee, 1, false, image(300, 'a')));
    const QString row = sandbox->scalar(u"SELECT _id || CreationDateTime FROM EmployeePhoto"_s);
    // The clock moves on a year so that a replace which rewrote the creation time, or inserted a
    // new row, would differ from the remembered text.
    Clock::setSource([] { return QDateTime(QDate(2025, 1, 1), QTime(1, 0)); });
    const QString file = files.write(u"new.jpg"_s, image(400, 'b'));
    EXPECT_FALSE(SavePhotoFromStream(db(), kEmployee, 1, false, image(300, 'c')));
    EXPECT_FALSE(SavePhotoFromFile(db(), kEmployee, 1, file, QString(), false));
    EXPECT_EQ(stored(1), image(300, 'a'));
    EXPECT_TRUE(SavePhotoFromFile(db(), kEmployee, 1, file, QString(), true));
    EXPECT_EQ(stored(1), image(400, 'b'));
    EXPECT_TRUE(SavePhotoFromStream(db(), kEmployee, 1, true, image(300, 'c')));
    EXPECT_EQ(stored(1), image(300, 'c'));
    Clock::setSource({});
    EXPECT_EQ(sandbox->scalar(u"SELECT _id || CreationDateTime FROM EmployeePhoto"_s), row);
    // A file too large for the slot leaves the stored image.
    EXPECT_FALSE(SavePhotoFromFile(db(), kEmployee, 1,
                                   files.write(u"big.jpg"_s, image(kMaxPhotoBytes + 1)), {}, true));
    EXPECT_EQ(stored(1), image(300, 'c'));
    EXPECT_EQ(rows(), 1);
}

TEST_P(PhotosTest, Base64TextAndReadingBack) {
    const QByteArray bytes = image(500);
    QString text = QString::fromLatin1(bytes.toBase64());
    // Breaks the text into lines of 76 characters. The step is 78 because each inserted line break
    // adds two.
    for (qsizetype i = 76; i < text.size(); i += 78)
        text.insert(i, u"\r\n"_s);
    EXPECT_TRUE(SavePhotoBase64(db(), kEmployee, 1, false, text));
    EXPECT_EQ(stored(1), bytes);
    // 74 bytes encode to exactly 100 characters, so the refusal shows that the minimum applies to
    // the decoded bytes.
    EXPECT_FALSE(
        SavePhotoBase64(db(), kEmployee, 2, false, QString::fromLatin1(image(74).toBase64())));
    EXPECT_FALSE(SavePhotoBase64(db(), kEmployee, 2, false, u"не картинка"_s));

    sandbox->exec(
        u"INSERT INTO EmployeePhoto VALUES ('N', '70000000-0000-0000-0000-000000000001', 3, NULL, "
        "'2024-01-01 00:00:00', 0)"_s);
    // A row whose Photo is NULL reads the same as slot 4, which has no row.
    EXPECT_TRUE(stored(3).isEmpty());
    EXPECT_TRUE(stored(4).isEmpty());
    EXPECT_TRUE(LoadPhotoStream(db(), QString(), 1).isEmpty());
    db().close();
    EXPECT_TRUE(stored(1).isEmpty());
    EXPECT_FALSE(SavePhotoFromStream(db(), kEmployee, 5, true, bytes));
    EXPECT_FALSE(SavePhotoFromFile(db(), kEmployee, 5, files.write(u"a.jpg"_s, bytes), {}, true));
}

TEST_P(PhotosTest, DatabaseErrorIsAFailure) {
    sandbox->exec(
        u"CREATE TRIGGER refuse BEFORE INSERT ON EmployeePhoto BEGIN SELECT RAISE(ABORT, 'refused'); END"_s);
    const WriteResult<bool> refused = SavePhotoFromStream(db(), kEmployee, 1, true, image(200));
    EXPECT_TRUE(refused.failed());
    EXPECT_FALSE(refused.value());
    EXPECT_TRUE(stored(1).isEmpty());
    sandbox->exec(u"DROP TABLE EmployeePhoto"_s);
    EXPECT_TRUE(SavePhotoFromStream(db(), kEmployee, 1, true, image(200)).failed());
    EXPECT_THROW(LoadPhotoStream(db(), kEmployee, 1), DatabaseError);
}

} // namespace
