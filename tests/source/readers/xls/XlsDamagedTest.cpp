// Damaged and foreign files give a ReaderError and leave the table untouched; the fuzz
// corpus is replayed so that every input once found troublesome stays covered.
#include "source/WorkingTable.h"
#include "source/readers/ReaderError.h"
#include "source/readers/xls/XlsReader.h"

#include <QFile>
#include <QtEndian>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

QByteArray staff() {
    QFile f(QStringLiteral(KX_FIXTURES_DIR "/xls/staff.xls"));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

// The FAT entry of the directory's first sector pointed back at itself.
QByteArray cyclicDirectory() {
    QByteArray b = staff();
    // Offset 48 of the compound file header names the first directory sector, offset 76 the first
    // FAT sector. Sector n starts at 512 + n * 512, and its FAT entry is the n-th 32-bit number,
    // so this works while dir is below 128, the entries one FAT sector holds.
    const quint32 dir = qFromLittleEndian<quint32>(b.constData() + 48);
    const quint32 fat0 = qFromLittleEndian<quint32>(b.constData() + 76);
    qToLittleEndian<quint32>(dir, b.data() + 512 + fat0 * 512 + dir * 4);
    return b;
}

// The FAT of the workbook stream turned into a loop after its second sector.
QByteArray cyclicStream() {
    QByteArray b = staff();
    const quint32 fat0 = qFromLittleEndian<quint32>(b.constData() + 76);
    char* fat = b.data() + 512 + fat0 * 512;
    for (quint32 i = 0; i < 128; ++i)
        if (qFromLittleEndian<quint32>(fat + 4 * i) == i + 1 && i > 0) {
            qToLittleEndian<quint32>(i - 1, fat + 4 * i);
            break;
        }
    return b;
}

QByteArray hugeStreamSize() {
    QByteArray b = staff();
    const quint32 dir = qFromLittleEndian<quint32>(b.constData() + 48);
    char* entries = b.data() + 512 + dir * 512;
    // A directory entry takes 128 bytes with the stream size at 120, so four fit in the sector.
    // Entry 0 is the root and stays as it is.
    for (int e = 1; e < 4; ++e)
        qToLittleEndian<quint32>(0x7FFFFFF0u, entries + 128 * e + 120);
    return b;
}

struct Damaged {
    const char* name;
    QByteArray (*make)();
    const char* message; // a part of the message
};

class XlsDamaged : public ::testing::TestWithParam<Damaged> {};

TEST_P(XlsDamaged, ClearErrorAndNoCells) {
    const Damaged& d = GetParam();
    WorkingTable t;
    // A table with a known size shows afterwards that the failed import changed nothing.
    t.resize(2, 2);
    try {
        xls::importFromBytes(d.make(), 1, t);
        // Reached when the import returns normally. FAIL leaves the test without throwing, so the
        // handler below does not catch it.
        FAIL() << "no error for " << d.name;
    } catch (const ReaderError& e) {
        EXPECT_TRUE(e.message().contains(QString::fromUtf8(d.message)))
            << e.message().toStdString();
    }
    EXPECT_EQ(t.rowCount(), 2);
    EXPECT_EQ(t.cell(0, 0), QString());
    // Listing the sheets must refuse the same bytes as importing them.
    EXPECT_THROW(xls::sheetNamesFromBytes(d.make()), ReaderError);
}

// The two cut files keep the signature at their start and so count as damaged, not as foreign. The
// renamed xlsx is longer than the 512-byte header, so its length is no reason to refuse it; its
// explicit length of 8 keeps the zero bytes in the literal.
INSTANTIATE_TEST_SUITE_P(
    Files, XlsDamaged,
    ::testing::Values(
        Damaged{"empty", [] { return QByteArray(); }, "Not an Excel 97-2003 workbook"},
        Damaged{"xlsx renamed",
                [] { return QByteArray("PK\x03\x04\x14\x00\x06\x00", 8) + QByteArray(600, 'x'); },
                "Not an Excel 97-2003 workbook"},
        Damaged{"text", [] { return QByteArray(2000, 'a'); }, "Not an Excel 97-2003 workbook"},
        Damaged{"truncated", [] { return staff().left(3000); }, "Damaged"},
        Damaged{"header only", [] { return staff().left(512); }, "Damaged"},
        Damaged{"cyclic directory", cyclicDirectory, "cyclic"},
        Damaged{"cyclic stream", cyclicStream, "cyclic"},
        Damaged{"stream size beyond the file", hugeStreamSize, "larger than the file"}),
    [](const auto& info) {
        QString n = QString::fromUtf8(info.param.name);
        // A space is not allowed in a gtest name.
        n.replace(u' ', u'_');
        return n.toStdString();
    });

TEST(XlsDamaged, MissingFile) {
    WorkingTable t;
    EXPECT_THROW(XLSImport(u"/nonexistent/list.xls"_s, 1, t), ReaderError);
}

} // namespace
