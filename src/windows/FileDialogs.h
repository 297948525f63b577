#pragma once

#include <QString>
#include <QStringList>

class QFileDialog;
class QWidget;

// The program's file and folder dialogs. Where SQLite locks with POSIX locks (every
// platform but Windows) they are Qt's own dialogs with an icon provider that opens no file:
// the usual provider learns each listed file's type from its content, on a thread of this
// process, and opening and closing the sandbox database, its WAL or its shared-memory file
// that way drops the locks the process holds on them (POSIX locks belong to the process,
// not to the descriptor). An outside session that closes afterwards then takes itself for
// the last user and deletes the WAL and shared-memory files under the open connection.
// Each returns empty when cancelled.
namespace FileDialogs {

// Sets up a dialog made elsewhere in the same way.
void makeSafe(QFileDialog& dialog);

QString openFileName(QWidget* parent, const QString& title, const QString& dir,
                     const QString& filter = {});
QStringList openFileNames(QWidget* parent, const QString& title, const QString& dir,
                          const QString& filter = {});
// `path`: the folder and the proposed name.
QString saveFileName(QWidget* parent, const QString& title, const QString& path,
                     const QString& filter = {});
QString existingDirectory(QWidget* parent, const QString& title, const QString& dir);

} // namespace FileDialogs
