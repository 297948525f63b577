#pragma once

#include <QByteArray>
#include <QString>

// A file written whole or not at all: through a temporary renamed over it (QSaveFile), so
// that a full disk or a failed write leaves the file as it was. QSaveFile alone commits a
// file cut short: a short write and a failed flush set no error that its commit() checks.
namespace WholeFile {

enum class InPlace {
    Never,
    // A folder the user may not write to, with the file itself writable: the file is
    // written in place (a failed write then leaves it cut short, and says so).
    WhenFolderIsReadOnly,
};

// False with the operator-readable reason in `error`.
bool save(const QString& path, const QByteArray& bytes, QString* error = nullptr,
          InPlace inPlace = InPlace::Never);

} // namespace WholeFile
