#pragma once

#include "source/readers/xls/Biff8Workbook.h"

namespace xls {

class RecordStream;

// Reads one sheet's substream (from the record after its BOF) into SheetContent: the cells
// rendered by the workbook, the merged areas (hidden cells emptied) and the pictures laid
// out on the sheet's column widths, row heights and zoom.
SheetContent readSheetStream(const Biff8Workbook& workbook, RecordStream& records);

} // namespace xls
