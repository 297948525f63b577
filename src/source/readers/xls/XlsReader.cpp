#include "XlsReader.h"

#include "Biff8Workbook.h"
#include "CompoundFile.h"
#include "Metafile.h"
#include "source/WorkingTable.h"
#include "source/readers/FileBytes.h"
#include "source/readers/ReaderError.h"

#include <QBuffer>
#include <QImageReader>
#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;

namespace xls {
namespace {

// Shared with the other readers: also reads a workbook another program holds open.
QByteArray readFile(const QString& path) {
    std::optional<QByteArray> bytes = FileBytes::read(path);
    if (!bytes)
        throw ReaderError(u"Cannot open the file %1"_s.arg(path));
    return std::move(*bytes);
}

QByteArray workbookStream(const QByteArray& file) {
    CompoundFile cf(file);
    if (auto s = cf.stream(u"Workbook"_s))
        return *s;
    if (cf.hasStream(u"Book"_s))
        throw ReaderError(
            u"Not an Excel 97-2003 workbook (Excel 5.0/95 format is not supported)"_s);
    throw ReaderError(u"Not an Excel 97-2003 workbook (no workbook stream)"_s);
}

// The picture's size when the image can be decoded; nothing for kinds that cannot.
std::optional<QSize> decodable(const StoredImage& img) {
    if (img.format == u"emf"_s || img.format == u"wmf"_s)
        return metafileSize(img.bytes, img.format);
    if (img.format != u"jpeg"_s && img.format != u"png"_s && img.format != u"bmp"_s)
        return std::nullopt;
    QBuffer buf;
    buf.setData(img.bytes);
    buf.open(QIODevice::ReadOnly);
    QImageReader reader(&buf, img.format.toLatin1());
    const QSize size = reader.size();
    if (!reader.canRead() || size.isEmpty() || size.width() > 20000 || size.height() > 20000)
        return std::nullopt;
    // A damaged header can claim any size: the decoded image stays within a fixed budget
    // (32-bit pixels), whatever the file says.
    constexpr qint64 kMaxDecodedBytes = qint64(128) << 20;
    if (qint64(size.width()) * size.height() * 4 > kMaxDecodedBytes)
        return std::nullopt;
    const QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    return image.size();
}

} // namespace

QStringList sheetNamesFromBytes(QByteArray file) {
    const FormatLocale locale;
    QByteArray stream = workbookStream(file);
    file = QByteArray();
    return Biff8Workbook(std::move(stream), locale).sheetNames();
}

void importFromBytes(QByteArray file, int sheetNumber, WorkingTable& table) {
    const FormatLocale locale;
    QByteArray stream = workbookStream(file);
    file = QByteArray();
    const Biff8Workbook wb(std::move(stream), locale);
    SheetContent sheet = wb.readSheet(std::max(sheetNumber, 1) - 1);

    table = std::move(sheet.table);
    for (auto& p : sheet.pictures) {
        if (!decodable(p.image))
            continue;
        table.setPicture(p.col, p.row,
                         CellPicture{p.image.bytes, p.image.format, QSize(p.width, p.height)});
    }
}

} // namespace xls

QStringList LoadSheetNames(const QString& path) {
    return xls::sheetNamesFromBytes(xls::readFile(path));
}

void XLSImport(const QString& path, int sheetNumber, WorkingTable& table) {
    xls::importFromBytes(xls::readFile(path), sheetNumber, table);
}
