#include "XlsReader.h"

#include "../ReaderError.h"
#include "Biff8Workbook.h"
#include "CompoundFile.h"
#include "source/WorkingTable.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace xls {
namespace {

QByteArray readFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw ReaderError(u"Cannot open the file %1: %2"_s.arg(path, f.errorString()));
    return f.readAll();
}

QByteArray workbookStream(const QByteArray& file) {
    CompoundFile cf(file);
    if (auto s = cf.stream(u"Workbook"_s)) return *s;
    if (cf.hasStream(u"Book"_s))
        throw ReaderError(u"Not an Excel 97-2003 workbook (Excel 5.0/95 format is not supported)"_s);
    throw ReaderError(u"Not an Excel 97-2003 workbook (no workbook stream)"_s);
}

// The picture's size when the image can be decoded; nothing for kinds that cannot.
std::optional<QSize> decodable(const StoredImage& img) {
    if (img.format != u"jpeg"_s && img.format != u"png"_s && img.format != u"bmp"_s) return std::nullopt;
    QBuffer buf;
    buf.setData(img.bytes);
    buf.open(QIODevice::ReadOnly);
    QImageReader reader(&buf, img.format.toLatin1());
    const QSize size = reader.size();
    if (!reader.canRead() || size.isEmpty() || size.width() > 20000 || size.height() > 20000)
        return std::nullopt;
    const QImage image = reader.read();
    if (image.isNull()) return std::nullopt;
    return image.size();
}

// Marks the merged cells other than each area's top-left one, inside rows x columns.
class MergedMask {
public:
    MergedMask(const std::vector<SheetContent::Area>& areas, int rows, int columns)
        : m_words((columns + 63) / 64) {
        if (areas.empty() || rows <= 0 || columns <= 0) return;
        m_bits.assign(size_t(rows) * size_t(m_words), 0);
        for (const auto& a : areas) {
            const int r2 = std::min(a.row2, rows - 1), c2 = std::min(a.col2, columns - 1);
            for (int r = a.row1; r <= r2; ++r)
                for (int c = a.col1; c <= c2; ++c)
                    if (r != a.row1 || c != a.col1) m_bits[size_t(r) * m_words + size_t(c / 64)] |= 1ull << (c % 64);
        }
    }
    bool covered(int row, int col) const {
        if (m_bits.empty()) return false;
        return (m_bits[size_t(row) * m_words + size_t(col / 64)] >> (col % 64)) & 1;
    }

private:
    int m_words;
    std::vector<quint64> m_bits;
};

} // namespace

QStringList sheetNamesFromBytes(const QByteArray& file) {
    const FormatLocale locale;
    return Biff8Workbook(workbookStream(file), locale).sheetNames();
}

void importFromBytes(const QByteArray& file, int sheetNumber, WorkingTable& table) {
    const FormatLocale locale;
    const Biff8Workbook wb(workbookStream(file), locale);
    SheetContent sheet = wb.readSheet(std::max(sheetNumber, 1) - 1);

    const MergedMask mask(sheet.merged, sheet.rows, sheet.columns);
    table.resize(sheet.columns, sheet.rows);
    for (auto& c : sheet.cells)
        if (!mask.covered(c.row, c.col)) table.setCell(c.col, c.row, std::move(c.text));
    for (auto& p : sheet.pictures) {
        if (!decodable(p.image)) continue;
        table.setPicture(p.col, p.row, CellPicture{p.image.bytes, p.image.format, QSize(p.width, p.height)});
    }
}

} // namespace xls

QStringList LoadSheetNames(const QString& path) { return xls::sheetNamesFromBytes(xls::readFile(path)); }

void XLSImport(const QString& path, int sheetNumber, WorkingTable& table) {
    xls::importFromBytes(xls::readFile(path), sheetNumber, table);
}
