/*
 * Runs the workbook reader and the metafile converter on raw bytes and sums each result up in a
 * short text. A ReaderError in the workbook path becomes part of that text; the metafile path
 * catches nothing, so an exception there reaches the caller.
 */
#include "XlsTargets.h"

#include "source/WorkingTable.h"
#include "source/readers/ReaderError.h"
#include "source/readers/xls/Drawing.h"
#include "source/readers/xls/Metafile.h"
#include "source/readers/xls/XlsReader.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace {

std::string sizeText(const std::optional<QSize>& size) {
    return size ? std::to_string(size->width()) + "x" + std::to_string(size->height())
                : std::string("refused");
}

} // namespace

std::string readWorkbook(const QByteArray& bytes) {
    QStringList names;
    try {
        names = xls::sheetNamesFromBytes(bytes);
    } catch (const ReaderError&) {
        return "error";
    }
    std::string outcome = std::to_string(names.size()) + " sheets";
    // Sheets are numbered from 1. Three names, a first sheet of 10 rows and 4 columns and a second
    // that fails give "3 sheets, 10x4, error".
    for (int sheet = 1; sheet <= 2 && sheet <= names.size(); ++sheet) {
        WorkingTable table;
        try {
            xls::importFromBytes(bytes, sheet, table);
            outcome +=
                ", " + std::to_string(table.rowCount()) + "x" + std::to_string(table.columnCount());
        } catch (const ReaderError&) {
            outcome += ", error";
        }
        // Every cell inside the counts must be readable.
        for (int r = 0; r < table.rowCount() && r < 1000; ++r)
            for (int c = 0; c < table.columnCount() && c < 1000; ++c)
                (void)table.cellView(c, r);
    }
    return outcome;
}

std::string readMetafile(const QByteArray& input) {
    if (input.isEmpty())
        return "empty";
    // The first byte is only the selector; a single byte of input leaves an empty payload for the
    // branch it picks.
    const QByteArray bytes = input.mid(1);
    switch (input[0]) {
    case 0:
        return sizeText(xls::metafileSize(bytes, u"emf"_s));
    case 1:
        return sizeText(xls::metafileSize(bytes, u"wmf"_s));
    default: {
        std::string outcome = "store";
        for (const xls::StoredImage& img : xls::readPictureStore(bytes))
            outcome += ", " + sizeText(xls::metafileSize(img.bytes, img.format));
        return outcome;
    }
    }
}
