// Metafiles played with GDI into a small memory bitmap; the size is the metafile's frame.
#include "source/readers/xls/Biff8Records.h"
#include "source/readers/xls/Metafile.h"
#include "source/readers/xls/MetafilePlayer.h"

#include <algorithm>
#include <cmath>
#include <windows.h>

namespace xls {
namespace {

// The side of the bitmap a metafile is played into: playing is the test, not the picture.
constexpr int kPlaySide = 256;

struct EnhMetafile {
    HENHMETAFILE handle = nullptr;
    ~EnhMetafile() {
        if (handle)
            DeleteEnhMetaFile(handle);
    }
};

std::optional<QSize> play(HENHMETAFILE metafile) {
    ENHMETAHEADER header{};
    if (GetEnhMetaFileHeader(metafile, sizeof header, &header) == 0)
        return std::nullopt;
    // The frame is in 0.01 mm; pixels at 96 dpi. An empty frame: the drawn bounds.
    const auto pixels = [](LONG hundredthsMm) {
        return int(std::lround(double(hundredthsMm) * 96.0 / 2540.0));
    };
    int width = pixels(header.rclFrame.right - header.rclFrame.left);
    int height = pixels(header.rclFrame.bottom - header.rclFrame.top);
    if (width <= 0 || height <= 0) {
        width = int(header.rclBounds.right - header.rclBounds.left) + 1;
        height = int(header.rclBounds.bottom - header.rclBounds.top) + 1;
    }
    if (width <= 0 || height <= 0 || width > kMaxMetafileSide || height > kMaxMetafileSide)
        return std::nullopt;

    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap =
        CreateCompatibleBitmap(screen, std::min(width, kPlaySide), std::min(height, kPlaySide));
    ReleaseDC(nullptr, screen);
    bool played = false;
    if (dc && bitmap) {
        HGDIOBJ old = SelectObject(dc, bitmap);
        const RECT target{0, 0, std::min(width, kPlaySide), std::min(height, kPlaySide)};
        played = PlayEnhMetaFile(dc, metafile, &target) != 0;
        SelectObject(dc, old);
    }
    if (bitmap)
        DeleteObject(bitmap);
    if (dc)
        DeleteDC(dc);
    if (!played)
        return std::nullopt;
    return QSize(width, height);
}

} // namespace

std::optional<QSize> playedEmfSize(const QByteArray& bytes) {
    EnhMetafile emf;
    emf.handle =
        SetEnhMetaFileBits(UINT(bytes.size()), reinterpret_cast<const BYTE*>(bytes.constData()));
    if (!emf.handle)
        return std::nullopt;
    return play(emf.handle);
}

std::optional<QSize> playedWmfSize(const QByteArray& bytes) {
    const char* d = bytes.constData();
    qsizetype at = 0;
    METAFILEPICT picture{};
    bool placeable = false;
    if (bytes.size() >= 22 && le32(d) == 0x9AC6CDD7) {
        // Placeable header: the bounding box in logical units and the units per inch.
        const int left = qint16(le16(d + 6)), top = qint16(le16(d + 8));
        const int right = qint16(le16(d + 10)), bottom = qint16(le16(d + 12));
        const int inch = le16(d + 14);
        if (inch == 0 || right <= left || bottom <= top)
            return std::nullopt;
        picture.mm = MM_ANISOTROPIC;
        picture.xExt = LONG(std::lround((right - left) * 2540.0 / inch));
        picture.yExt = LONG(std::lround((bottom - top) * 2540.0 / inch));
        placeable = true;
        at = 22;
    }
    EnhMetafile emf;
    emf.handle = SetWinMetaFileBits(UINT(bytes.size() - at), reinterpret_cast<const BYTE*>(d + at),
                                    nullptr, placeable ? &picture : nullptr);
    if (!emf.handle)
        return std::nullopt;
    return play(emf.handle);
}

} // namespace xls
