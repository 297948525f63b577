// Feeds arbitrary bytes to the metafile path of the picture reader (EMF, WMF, stored
// metafile blips), converters included.
#include "XlsTargets.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    readMetafile(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    return 0;
}
