#pragma once

#include "KordonixDB/WriteResult.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// Reads here throw DatabaseError; writes return a WriteResult and never throw.
// Employee photos (EmployeePhoto), one image per employee and photo number. Every writer
// reports each failure (not connected, empty id, missing file, size out of range, an
// occupied slot without `replace`, a database error) as false.
namespace KordonixDB {

// The writers look the slot up themselves unless given `slotRows`, the ids of the slot's
// rows as a run read them (LoadPhotoSlots): rows are then updated by id, and the id of an
// inserted row is added to it.

inline constexpr qsizetype kMaxPhotoBytes = 3000000;
inline constexpr qsizetype kMinPhotoStreamBytes = 100;

// Stores the regular file at the trimmed `path`, or at path + trimmed `suffix` when the
// path itself is no file. Files above kMaxPhotoBytes are not stored; no lower limit.
// The file is read only once the slot is known to be writable.
WriteResult<bool> SavePhotoFromFile(Connection& c, const QString& employeeId, int photoNumber,
                                    const QString& path, const QString& suffix, bool replace,
                                    QStringList* slotRows = nullptr);

// Stores kMinPhotoStreamBytes to kMaxPhotoBytes of image bytes.
WriteResult<bool> SavePhotoFromStream(Connection& c, const QString& employeeId, int photoNumber,
                                      bool replace, const QByteArray& image,
                                      QStringList* slotRows = nullptr);

// Decodes the text (taken in the system code page) as Base64 and stores it as a stream.
WriteResult<bool> SavePhotoBase64(Connection& c, const QString& employeeId, int photoNumber,
                                  bool replace, const QString& text,
                                  QStringList* slotRows = nullptr);

// The stored image of the slot; empty when there is none.
QByteArray LoadPhotoStream(Connection& c, const QString& employeeId, int photoNumber);

} // namespace KordonixDB
