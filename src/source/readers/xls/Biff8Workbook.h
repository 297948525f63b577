#pragma once

#include "source/WorkingTable.h"
#include "source/readers/xls/Drawing.h"
#include "source/readers/xls/NumberFormat.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace xls {

// A sheet's cells rendered to text, its merged areas and its anchored pictures.
struct SheetContent {
    struct Area {
        int row1, row2, col1, col2;
    };
    struct Picture {
        int row, col;         // the cell the picture belongs to
        int lastRow, lastCol; // the bottom-right anchor cell
        int width, height;    // displayed size in pixels, zoom applied
        StoredImage image;
    };
    // The cells at (column, row) from (0, 0), counted to the last used row and column and
    // grown to hold the pictures' areas; the hidden cells of merged areas left empty.
    WorkingTable table;
    std::vector<Area> merged;
    std::vector<Picture> pictures;
};

// The workbook stream of an Excel 97-2003 file: the globals parsed on construction, sheets
// on demand. Bad data raises ReaderError; nothing is read outside the stream.
class Biff8Workbook {
public:
    Biff8Workbook(QByteArray stream, const FormatLocale& locale);
    ~Biff8Workbook();

    QStringList sheetNames() const;
    // Sheet by 0-based position among the sheets of the workbook.
    SheetContent readSheet(int index) const;

    // What a sheet's cells take from the globals.
    QString render(double value, int xf) const;
    QString renderText(const QString& text, int xf) const;
    const std::vector<QString>& sharedStrings() const { return m_sst; }
    const std::vector<StoredImage>& images() const { return m_images; }
    const FormatLocale& locale() const { return m_locale; }

private:
    struct Sheet {
        QString name;
        quint32 offset;
        quint8 type;
    };
    const NumberFormat& formatOfXf(int xf) const;

    QByteArray m_stream;
    const FormatLocale& m_locale;
    bool m_1904 = false;
    std::vector<Sheet> m_sheets;
    std::vector<QString> m_sst;
    std::vector<int> m_xfFormat;                        // XF index -> format id
    std::vector<std::pair<int, QString>> m_formatCodes; // FORMAT records
    mutable std::vector<std::pair<int, std::unique_ptr<NumberFormat>>> m_formats;
    mutable std::vector<const NumberFormat*> m_xfCache;
    std::vector<StoredImage> m_images;
    std::unique_ptr<NumberFormat> m_general;
};

} // namespace xls
