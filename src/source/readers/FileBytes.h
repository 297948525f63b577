#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Reads a data file whole, as the readers need it. The file is opened for reading only and
// shared with writers and deleters, so a list still held open by the program that exports
// it (a spreadsheet, an HR system) can be read.
namespace FileBytes {

// The file's bytes, or nothing when it cannot be opened or read.
std::optional<QByteArray> read(const QString& path);

} // namespace FileBytes
