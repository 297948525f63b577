#pragma once

#include <QStringView>
#include <optional>

// Chooses the field delimiter of a CSV file from its first two lines (the second is empty
// for a one-line file). Candidates in order of precedence: , ; # TAB | @ * - + &
namespace CsvDelimiter {

// Nothing when no candidate occurs at all: every line is then one field.
std::optional<char16_t> detect(QStringView first, QStringView second);

} // namespace CsvDelimiter
