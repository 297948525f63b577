#include "windows/FileDialogs.h"

#include <QAbstractFileIconProvider>
#include <QFileDialog>
#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

namespace FileDialogs {

namespace {

// Icons and type names from the entry's kind alone: a folder or a file.
class NameOnlyIconProvider : public QAbstractFileIconProvider {
public:
    // Without this override the QFileInfo overload below would hide the base class's overload of
    // the same name.
    QIcon icon(IconType type) const override { return QAbstractFileIconProvider::icon(type); }
    QIcon icon(const QFileInfo& info) const override {
        return QAbstractFileIconProvider::icon(info.isDir() ? Folder : File);
    }
    QString type(const QFileInfo& info) const override {
        return info.isDir() ? u"Folder"_s : u"File"_s;
    }
};

QStringList run(QFileDialog& dialog) {
    makeSafe(dialog);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}

} // namespace

void makeSafe([[maybe_unused]] QFileDialog& dialog) {
#ifndef Q_OS_WIN
    // Outlives every dialog: the dialog does not own its provider.
    static NameOnlyIconProvider provider;
    // Comes before setIconProvider(), which has no effect on a dialog that still uses the native
    // implementation.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setIconProvider(&provider);
#endif
}

QString openFileName(QWidget* parent, const QString& title, const QString& dir,
                     const QString& filter) {
    QFileDialog dialog(parent, title, dir, filter);
    dialog.setFileMode(QFileDialog::ExistingFile);
    // A cancelled dialog gives an empty list; value(0) turns that into an empty string, where
    // plain indexing would be out of range.
    return run(dialog).value(0);
}

QStringList openFileNames(QWidget* parent, const QString& title, const QString& dir,
                          const QString& filter) {
    QFileDialog dialog(parent, title, dir, filter);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    return run(dialog);
}

QString saveFileName(QWidget* parent, const QString& title, const QString& path,
                     const QString& filter) {
    QFileDialog dialog(parent, title, path, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    return run(dialog).value(0);
}

QString existingDirectory(QWidget* parent, const QString& title, const QString& dir) {
    QFileDialog dialog(parent, title, dir);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    return run(dialog).value(0);
}

} // namespace FileDialogs
