#pragma once

#include "source/readers/ReaderError.h"

// The widest table a reader loads: the spreadsheets' own limit (XFD). Past it the window's
// mapping row alone would take gigabytes, so a wider file is refused as it is read.
namespace ColumnLimit {

inline constexpr int kMaxColumns = 16384;

inline void check(qsizetype columns) {
    if (columns > kMaxColumns)
        throw ReaderError(QStringLiteral("В файле больше %1 колонок: такой файл не загружается")
                              .arg(kMaxColumns));
}

} // namespace ColumnLimit
