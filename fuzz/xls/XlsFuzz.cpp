// Feeds arbitrary bytes to the workbook reader: sheet names, then the first two sheets.
// Anything but a ReaderError escaping, a crash or a sanitizer report is a finding.
#include "source/WorkingTable.h"
#include "source/readers/ReaderError.h"
#include "source/readers/xls/XlsReader.h"

#include <QByteArray>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        const QStringList names = xls::sheetNamesFromBytes(bytes);
        for (int sheet = 1; sheet <= 2 && sheet <= names.size(); ++sheet) {
            WorkingTable table;
            xls::importFromBytes(bytes, sheet, table);
        }
    } catch (const ReaderError&) {
    }
    return 0;
}
