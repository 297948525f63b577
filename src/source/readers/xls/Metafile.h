#pragma once

#include <QByteArray>
#include <QSize>
#include <QStringView>
#include <optional>

namespace xls {

// Limits on an untrusted metafile, checked before a decoder sees it.
constexpr qsizetype kMaxMetafileBytes = 16 * 1024 * 1024;
constexpr int kMaxMetafileRecords = 200000;
constexpr qint64 kMaxMetafileBitmapPixels = 4096LL * 4096; // all bitmaps of one metafile
constexpr int kMaxMetafileSide = 20000;                    // rendered width or height

// The size in pixels at which an EMF ("emf") or WMF ("wmf") metafile renders, after it was
// converted to SVG (libemf2svg, libwmf) and the SVG parsed by QtSvg. Nothing when the
// metafile exceeds the limits, is damaged, or does not convert.
std::optional<QSize> metafileSize(const QByteArray& bytes, QStringView format);

// The limit checks alone: record structure, record count and bitmap sizes.
bool emfWithinLimits(const QByteArray& bytes);
bool wmfWithinLimits(const QByteArray& bytes);

} // namespace xls
