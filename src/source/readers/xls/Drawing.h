#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

namespace xls {

// An image of the workbook's picture store, in a form an image reader takes.
struct StoredImage {
    QByteArray bytes; // JPEG, PNG or BMP file bytes (a DIB gets its file header), or the
                      // metafile inflated (EMF, WMF without a placeable header)
    QString format;   // "jpeg", "png", "bmp", "emf", "wmf"; empty when unreadable
};

// A picture shape of a sheet drawing: the store entry (1-based) and its cell anchor.
struct PictureAnchor {
    int blip = 0;
    int col1 = 0, dx1 = 0, row1 = 0, dy1 = 0; // offsets in 1/1024 of a column, 1/256 of a row
    int col2 = 0, dx2 = 0, row2 = 0, dy2 = 0;
};

// The picture store of the drawing group (the concatenated MSODRAWINGGROUP data).
// Malformed parts are skipped; the function never reads outside `data`.
std::vector<StoredImage> readPictureStore(const QByteArray& data);

// The picture shapes of a sheet's drawing (the concatenated MSODRAWING data).
std::vector<PictureAnchor> readPictureAnchors(const QByteArray& data);

} // namespace xls
