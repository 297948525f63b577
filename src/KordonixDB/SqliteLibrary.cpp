#include "KordonixDB/SqliteLibrary.h"

#ifdef KX_SYSTEM_SQLITE
#include <sqlite3.h>
#endif

namespace KordonixDB {

void prepareSqliteLibrary() {
#ifdef KX_SYSTEM_SQLITE
    // Refused (and harmless) once the library is initialised: the first call matters.
    static const int done = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    (void)done;
#endif
}

} // namespace KordonixDB
