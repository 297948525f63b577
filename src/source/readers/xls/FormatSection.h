#pragma once

#include "source/readers/xls/NumberFormat.h"

namespace xls {

// One section of a number-format code (the text between ';') parsed into tokens: its
// condition, whether it shows a date, text or General, its grouping, scaling and percent.
NumberFormat::Section parseSection(const QString& code);

} // namespace xls
