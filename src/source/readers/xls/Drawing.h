#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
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

// Pictures kept as records of the sheet rather than in its drawing (written by older
// programs and by generators): an IMDATA record placed by the OBJ record before it.

// The anchor of an OBJ record in the older picture layout (a count of objects, the object
// type 8, its id and flags, then the two anchor corners); nothing for the layout of
// sub-records or for another object type.
std::optional<PictureAnchor> readObjectAnchor(const char* data, int size);

// The image of an IMDATA record's data (with its continuations): a Windows bitmap becomes
// bitmap file bytes, as a DIB of the picture store does; any other kind, or a size that
// overruns the data, gives an empty format.
StoredImage readImageData(const QByteArray& data);

} // namespace xls
