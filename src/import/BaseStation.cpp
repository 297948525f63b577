#include "import/BaseStation.h"

#include "import/ImportContext.h"

namespace BaseStation {

bool processRow(ImportContext&) {
    return false;
}

} // namespace BaseStation
