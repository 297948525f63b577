#include "KordonixDB/SqliteLibrary.h"

#if defined(KX_SYSTEM_SQLITE) && !defined(_WIN32)
#include <sqlite3.h>
#endif

namespace KordonixDB {

void prepareSqliteLibrary() {
#if defined(KX_SYSTEM_SQLITE) && !defined(_WIN32)
    // Refused (and harmless) once the library is initialised: the first call matters.
    static const int done = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    (void)done;
#endif
}

} // namespace KordonixDB
