#pragma once

#include "import/RowStep.h"

#include <QString>

struct ImportContext;

// The photos of a row, one per mapped photo content, from the source the photo mode
// ("Доп. условия" / "переноса фото") names:
//   "0" the picture in the cell        "1" full path in the cell
//   "2" FileDir + cell                 "3" FotoDir + personnel number cell
//   "4" FotoDir + cell                 "5" Base64 text in the cell
//   "6" the body of an HTTP(S) GET of the URL in the cell
// File paths take "\" and "/" as folder separators; a missing file is tried again with
// the mask appended. Each stored photo adds to the run's photo counter.
namespace RowPhotos {

// The file a file-based mode ("1".."4") reads for `text`, a photo column's cell of the
// current row; empty for the other modes.
QString photoPath(const ImportContext& ctx, const QString& mode, const QString& text);

// The row's photos; a lock wait stops the run.
StepOutcome store(ImportContext& ctx, RowState& row);

} // namespace RowPhotos
