// Metafiles played by converting them to SVG (libemf2svg, libwmf) and parsing that with QtSvg.
#include "source/readers/xls/Biff8Records.h"
#include "source/readers/xls/Metafile.h"
#include "source/readers/xls/MetafilePlayer.h"

#include <QSvgRenderer>
#include <cstdlib>
#include <emf2svg.h>
#include <libwmf/api.h>
#include <libwmf/svg.h>
#include <memory>

namespace xls {
namespace {

// Upper bound, 67,108,864 bytes, on the converted text; svgSize refuses anything longer before
// QtSvg parses it.
constexpr qsizetype kMaxSvgBytes = 64 * 1024 * 1024;

std::optional<QSize> svgSize(const char* svg, size_t length) {
    if (!svg || length == 0 || length > size_t(kMaxSvgBytes))
        return std::nullopt;
    // fromRawData does not copy, so the buffer has to outlive the renderer. Both callers keep the
    // owner of the text alive until this function has returned.
    QSvgRenderer renderer(QByteArray::fromRawData(svg, qsizetype(length)));
    if (!renderer.isValid())
        return std::nullopt;
    // isEmpty holds when either side is zero or less, so a document without a usable default size
    // falls back to its view box before the range check.
    QSize size = renderer.defaultSize();
    if (size.isEmpty())
        size = renderer.viewBoxF().size().toSize();
    if (size.isEmpty() || size.width() > kMaxMetafileSide || size.height() > kMaxMetafileSide)
        return std::nullopt;
    return size;
}

} // namespace

// Offsets 60 to 67 are touched before the conversion, so the caller must pass at least 68 bytes.
// The edit goes to a detached copy and leaves the caller's array unchanged.
std::optional<QSize> playedEmfSize(const QByteArray& bytes) {
    QByteArray input = bytes; // the converter takes a mutable buffer
    // An empty description is read up to a terminator unless its offset is 0 too.
    if (le32(input.constData() + 60) == 0)
        qToLittleEndian<quint32>(0, input.data() + 64);
    generatorOptions options{};
    options.nameSpace = const_cast<char*>("");
    options.svgDelimiter = true;
    options.emfplus = false;
    char* svg = nullptr;
    size_t length = 0;
    const int ok = emf2svg(input.data(), size_t(input.size()), &svg, &length, &options);
    // Ownership is taken before the result is checked, so a buffer left by a failed conversion is
    // freed as well.
    std::unique_ptr<char, decltype(&std::free)> owned(svg, &std::free);
    if (!ok)
        return std::nullopt;
    return svgSize(svg, length);
}

std::optional<QSize> playedWmfSize(const QByteArray& bytes) {
    QByteArray input = bytes;
    wmfAPI_Options options{};
    options.function = wmf_svg_function;
    wmfAPI* api = nullptr;
    const unsigned long flags =
        WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR | WMF_OPT_NO_DEBUG;
    // A failed create can still hand back an API object. The guard does not exist yet at this
    // point, so it is destroyed by hand.
    if (wmf_api_create(&api, flags, &options) != wmf_E_None) {
        if (api)
            wmf_api_destroy(api);
        return std::nullopt;
    }
    std::unique_ptr<wmfAPI, decltype(&wmf_api_destroy)> guard(api, &wmf_api_destroy);
    if (wmf_mem_open(api, reinterpret_cast<unsigned char*>(input.data()), long(input.size())) !=
        wmf_E_None)
        return std::nullopt;
    wmfD_Rect bbox{};
    // The scan has to come before wmf_display_size and wmf_play: it yields the bounding box that
    // the later steps work with.
    if (wmf_scan(api, 0, &bbox) != wmf_E_None)
        return std::nullopt;
    unsigned int width = 0, height = 0;
    if (wmf_display_size(api, &width, &height, 96, 96) != wmf_E_None || width == 0 || height == 0 ||
        width > unsigned(kMaxMetafileSide) || height > unsigned(kMaxMetafileSide))
        return std::nullopt;
    wmf_svg_t* device = WMF_SVG_GetData(api);
    // With no file given, the stream collects its output in memory. It must be in place before
    // wmf_play, which writes through the device.
    device->out = wmf_stream_create(api, nullptr);
    if (!device->out)
        return std::nullopt;
    device->Description = const_cast<char*>("");
    device->bbox = bbox;
    device->width = width;
    device->height = height;
    device->flags |= WMF_SVG_INLINE_IMAGES;
    const wmf_error_t played = wmf_play(api, 0, &bbox);
    char* svg = nullptr;
    unsigned long length = 0;
    // Closing the stream hands over the text and comes before the check of the play result, so
    // both outcomes release it. The text stays valid until the guard destroys the API, which is
    // after svgSize has returned.
    wmf_stream_destroy(api, device->out, &svg, &length); // memory owned by the API
    device->out = nullptr;
    if (played != wmf_E_None)
        return std::nullopt;
    return svgSize(svg, size_t(length));
}

} // namespace xls
