#include "shell/WholeFile.h"

#include <QSaveFile>

using namespace Qt::Literals::StringLiterals;

namespace WholeFile {

bool save(const QString& path, const QByteArray& bytes, QString* error, InPlace inPlace) {
    QSaveFile f(path);
    f.setDirectWriteFallback(inPlace == InPlace::WhenFolderIsReadOnly);
    const auto failed = [error](const QString& reason) {
        if (error)
            *error = reason;
        return false;
    };
    if (!f.open(QIODevice::WriteOnly))
        return failed(f.errorString());
    // A write cut short sets no error: the device's reason says nothing then.
    if (f.write(bytes) != bytes.size() || !f.flush()) {
        f.cancelWriting(); // the temporary is removed with `f`
        return failed(u"файл записан не полностью"_s);
    }
    if (!f.commit())
        return failed(f.errorString());
    return true;
}

} // namespace WholeFile
