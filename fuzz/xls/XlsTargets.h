#pragma once

#include <QByteArray>
#include <string>

// The inputs of the workbook and metafile fuzz targets, shared with the corpus replay
// test. Each returns the outcome class of one input; a crash, a sanitizer report or an
// exception other than ReaderError is a finding.

// The sheet names, then the first two sheets: "error" when the names cannot be read,
// else "N sheets" and, per sheet read, "ROWSxCOLUMNS" or "error".
std::string readWorkbook(const QByteArray& bytes);

// The first byte picks the input: 0 an EMF, 1 a WMF, otherwise a drawing group picture
// store whose metafiles are inflated and converted. "WIDTHxHEIGHT" or "refused" per
// metafile; a store gives "store" and one entry per stored picture.
std::string readMetafile(const QByteArray& input);
