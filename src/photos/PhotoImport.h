#pragma once

#include <QString>

class Workspace;

// JPEG files into the database as employee photos; an existing photo of the same number
// is replaced. Both commands pump events per row or file, stop on StopRequested, count
// the photos written and save the log. A missing file, one above 3,000,000 bytes or a
// refused write is not counted and not named.
namespace PhotoImport {

// "Импорт фотографий для заданных сотр. " (BtnPhotoImportListed): for each row of the
// working table, the file named by its key 1 and the file named by its personnel number
// (cell text as it stands) in the chosen folder, each stored as photo "Номер фото" of the
// employee found by that key or number. A missing file is tried again with the photo-file
// mask appended.
void importListed(Workspace& ws);

// "Импорт фотографий по Id " (BtnPhotoImportById): files picked in the open dialog, each
// stored as photo 1 of the employee whose id is the file's base name.
void importById(Workspace& ws);

// The file's name without its folder (by the platform's path rules) and without the text
// from its last point on; the whole name when it has no point or starts with its only one.
QString employeeIdFromPath(const QString& path);

} // namespace PhotoImport
