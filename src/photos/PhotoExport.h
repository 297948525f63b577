#pragma once

class Workspace;

// Employees' photos from the database into JPEG files in a folder the operator chooses,
// named by "Формат сохранения фото"; "Номер фото" picks the photo. The database is never
// changed. Both commands pump events per employee or row and stop on StopRequested; an
// existing file of the same name is replaced.
namespace PhotoExport {

// "Экспорт фотографий" (BtnPhotoExport): every employee that is not removed; photos of
// 100 bytes or less are skipped. A file that cannot be written is logged by name.
void exportAll(Workspace& ws);

// "Экспорт фотографий для заданных сотр. " (BtnPhotoExportListed): the employees of the
// working table, by personnel number or else by employee id; every photo of at least one
// byte is written and counted, and the log is saved.
void exportListed(Workspace& ws);

} // namespace PhotoExport
