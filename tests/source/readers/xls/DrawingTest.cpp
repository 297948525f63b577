// The picture store: a device-independent bitmap is given the file header that image
// readers need; records that overrun their container are skipped.
#include "source/readers/xls/Drawing.h"

#include <QImage>
#include <QtEndian>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

QByteArray record(quint16 verInst, quint16 type, const QByteArray& body) {
    QByteArray h(8, '\0');
    qToLittleEndian<quint16>(verInst, h.data());
    qToLittleEndian<quint16>(type, h.data() + 2);
    qToLittleEndian<quint32>(quint32(body.size()), h.data() + 4);
    return h + body;
}

// A 2 x 2 24-bit DIB: header, then two rows of 2 pixels padded to 8 bytes.
QByteArray dib() {
    QByteArray d(40, '\0');
    qToLittleEndian<quint32>(40, d.data());
    qToLittleEndian<qint32>(2, d.data() + 4);
    qToLittleEndian<qint32>(2, d.data() + 8);
    qToLittleEndian<quint16>(1, d.data() + 12);
    qToLittleEndian<quint16>(24, d.data() + 14);
    return d + QByteArray::fromHex("0000ff00ff000000ff0000ffffff0000");
}

QByteArray store(const QByteArray& blip) {
    QByteArray fbse(36, '\0');
    fbse[0] = 6; // DIB
    return record(0x000F, 0xF000, record(0x001F, 0xF001, record(0x0062, 0xF007, fbse + blip)));
}

TEST(Drawing, DibBecomesABitmapFile) {
    const QByteArray blip =
        record(0x7A80, 0xF01F, QByteArray(16, '\x11') + QByteArray(1, '\xFF') + dib());
    const auto images = xls::readPictureStore(store(blip));
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].format, u"bmp"_s);
    const QImage img = QImage::fromData(images[0].bytes, "BMP");
    ASSERT_FALSE(img.isNull());
    EXPECT_EQ(img.size(), QSize(2, 2));
    EXPECT_EQ(img.pixel(0, 1), qRgb(255, 0, 0)); // bottom-up rows: the first stored row is the last
}

TEST(Drawing, OverrunningRecordsAreSkipped) {
    QByteArray data = store(record(0x46A0, 0xF01D, QByteArray(40, 'j')));
    qToLittleEndian<quint32>(0x7FFFFFFF, data.data() + 8 + 8 + 4); // the FBSE claims too much
    EXPECT_TRUE(xls::readPictureStore(data).empty());
    EXPECT_TRUE(xls::readPictureAnchors(QByteArray::fromHex("0f0002f0ffffff7f")).empty());
}

} // namespace
