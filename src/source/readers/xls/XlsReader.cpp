/*
 * Turns the bytes of an Excel 97-2003 file into sheet names or a filled table. Building a Workbook
 * takes the workbook stream out of the compound file and parses it once; sheetNames and load then
 * answer from that parsed state, so loading another sheet needs no second read of the file. Text
 * goes into the table first, then the pictures that pass a trial decoding. The free functions take
 * 1-based sheet numbers and convert them to the 0-based positions load expects.
 */
#include "source/readers/xls/XlsReader.h"

#include "source/WorkingTable.h"
#include "source/readers/FileBytes.h"
#include "source/readers/FileReader.h"
#include "source/readers/ReaderError.h"
#include "source/readers/xls/Biff8Workbook.h"
#include "source/readers/xls/CompoundFile.h"
#include "source/readers/xls/Metafile.h"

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
    // Checked from the header before read() allocates pixels; a size the reader cannot tell is
    // invalid and counts as empty.
    if (!reader.canRead() || size.isEmpty() || size.width() > 20000 || size.height() > 20000)
        return std::nullopt;
    // A damaged header can claim any size: the decoded image stays within a fixed budget
    // (32-bit pixels), whatever the file says.
    constexpr qint64 kMaxDecodedBytes = qint64(128) << 20;
    // A 20000 x 20000 picture passes the side limits yet needs 1.6 GB, so the area counts too;
    // 5792 x 5792 still fits.
    if (qint64(size.width()) * size.height() * 4 > kMaxDecodedBytes)
        return std::nullopt;
    const QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    return image.size();
}

// The workbook stream parsed once; the locale it renders with lives as long.
class Workbook : public FileReader {
public:
    explicit Workbook(QByteArray file) {
        QByteArray stream = workbookStream(file);
        // Dropped before the parse, so that a file moved in by the caller does not stay in memory
        // beside the parsed workbook.
        file = QByteArray();
        m_workbook = std::make_unique<Biff8Workbook>(std::move(stream), m_locale);
    }
    bool hasSheetChoice() const override { return true; }
    QStringList sheetNames() const override { return m_workbook->sheetNames(); }
    void load(int sheet, WorkingTable& table) override {
        SheetContent content = m_workbook->readSheet(sheet);
        table = std::move(content.table);
        for (auto& p : content.pictures) {
            if (!decodable(p.image))
                continue;
            // The decoded size served as a test; the cell gets the stored bytes and the size given
            // with the sheet's picture.
            table.setPicture(p.col, p.row,
                             CellPicture{p.image.bytes, p.image.format, QSize(p.width, p.height)});
        }
    }

private:
    // Must stay declared before m_workbook: members are destroyed in reverse order, so the locale
    // outlives the workbook it was handed to.
    const FormatLocale m_locale;
    std::unique_ptr<Biff8Workbook> m_workbook;
};

} // namespace

std::unique_ptr<FileReader> openWorkbook(const QString& path) {
    return std::make_unique<Workbook>(readFile(path));
}

QStringList sheetNamesFromBytes(QByteArray file) {
    return Workbook(std::move(file)).sheetNames();
}

void importFromBytes(QByteArray file, int sheetNumber, WorkingTable& table) {
    Workbook(std::move(file)).load(std::max(sheetNumber, 1) - 1, table);
}

} // namespace xls

QStringList LoadSheetNames(const QString& path) {
    return xls::openWorkbook(path)->sheetNames();
}

void XLSImport(const QString& path, int sheetNumber, WorkingTable& table) {
    xls::openWorkbook(path)->load(std::max(sheetNumber, 1) - 1, table);
}
