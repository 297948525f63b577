#pragma once

// The process's SQLite library (the one Qt's driver loads), set up before its first open:
// without the allocation statistics, whose lock every allocation of every connection takes,
// so that the journal's folding thread and the sandbox's connection do not wait on each
// other. Nothing where the library is built into the driver (Windows).
namespace KordonixDB {

void prepareSqliteLibrary();

} // namespace KordonixDB
