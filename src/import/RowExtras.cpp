#include "import/RowExtras.h"

#include "import/ImportContext.h"

namespace RowExtras {

void applyFieldsAndPhotos(ImportContext&) {}
void applyPhoneAndEmail(ImportContext&) {}

} // namespace RowExtras
