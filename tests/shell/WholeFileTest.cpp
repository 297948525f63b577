// A file is replaced whole or keeps what it held, whatever stops the write half way.
#include "shell/WholeFile.h"

#include "support/FileSizeLimit.h"
#include "support/OrdinaryUser.h"
#include "support/TempFolder.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

enum class Fault { None, DiskFull, ReadOnlyFolder };

// The save of `bytes` over dir/f.csv under `fault`; nothing when the fault cannot be made
// here. `room` is what a full disk takes of the new file.
std::optional<bool> saveUnder(Fault fault, qint64 room, const TempFolder& dir,
                              const QByteArray& bytes, QString* error) {
    const QString path = dir.file(u"f.csv"_s);
    if (fault == Fault::DiskFull) {
        const FileSizeLimit full(room);
        if (!full.available())
            return std::nullopt;
        return WholeFile::save(path, bytes, error);
    }
    if (fault == Fault::None)
        return WholeFile::save(path, bytes, error);
    // Only the folder refuses: the file itself may be written by anyone.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther |
                                    QFile::WriteOther);
    const auto rights = QFile::permissions(dir.path());
    QFile::setPermissions(dir.path(),
                          QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
    std::optional<bool> saved;
    {
        AsOrdinaryUser user;
        QFile probe(dir.file(u"probe"_s));
        if (!probe.open(QIODevice::WriteOnly))
            saved = WholeFile::save(path, bytes, error);
        else
            probe.remove(); // this user writes there anyway
    }
    QFile::setPermissions(dir.path(), rights);
    return saved;
}

TEST(WholeFile, AWriteThatFailsHalfWayLeavesTheFileAsItWasAndNoTemporary) {
    // Below 16 KiB the bytes wait in the file's buffer and fail at its flush; above it the
    // write itself is cut short.
    // clang-format off
    const struct {
        const char* what;
        Fault fault;
        qint64 room;
        qsizetype size;
    } cases[] = {
        {"room enough",                Fault::None,           0,     3000},
        {"no room at all",             Fault::DiskFull,       0,     3000},
        {"a buffered write cut short", Fault::DiskFull,       1000,  3000},
        {"a large write cut short",    Fault::DiskFull,       10000, 100000},
        {"a folder not to be written", Fault::ReadOnlyFolder, 0,     3000},
    };
    // clang-format on
    const QByteArray earlier = "earlier\r\n";
    QStringList unavailable;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder dir;
        dir.write(u"f.csv"_s, earlier);
        const QByteArray bytes(c.size, 'x');
        QString error;
        const std::optional<bool> saved = saveUnder(c.fault, c.room, dir, bytes, &error);
        if (!saved) {
            unavailable.append(QString::fromUtf8(c.what));
            continue;
        }
        EXPECT_EQ(*saved, c.fault == Fault::None);
        EXPECT_EQ(error.isEmpty(), *saved) << error.toStdString();
        EXPECT_TRUE(dir.read(u"f.csv"_s) == (*saved ? bytes : earlier));
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{u"f.csv"_s})
            << "no temporary file is left behind";
    }
    if (!unavailable.isEmpty())
        GTEST_SKIP() << "not available here: " << unavailable.join(u", "_s).toStdString();
}

} // namespace
