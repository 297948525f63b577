// Feeds arbitrary bytes to the workbook reader: sheet names, then the first two sheets.
#include "XlsTargets.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    readWorkbook(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    return 0;
}
