#include "import/Vehicles.h"

#include "import/ImportContext.h"

namespace Vehicles {

void prepare(ImportContext&) {}
void processRow(ImportContext&) {}

} // namespace Vehicles
