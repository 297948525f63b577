// Feeds arbitrary bytes to the metafile path of the picture reader. The first byte picks
// the input: 0 an EMF, 1 a WMF, otherwise a drawing group picture store whose metafiles
// are inflated and then converted. A crash or a sanitizer report is a finding.
#include "source/readers/xls/Drawing.h"
#include "source/readers/xls/Metafile.h"

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

using namespace Qt::StringLiterals;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    switch (data[0]) {
    case 0:
        xls::metafileSize(bytes, u"emf"_s);
        break;
    case 1:
        xls::metafileSize(bytes, u"wmf"_s);
        break;
    default:
        for (const xls::StoredImage& img : xls::readPictureStore(bytes))
            xls::metafileSize(img.bytes, img.format);
        break;
    }
    return 0;
}
