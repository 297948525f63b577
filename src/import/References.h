#pragma once

struct ImportContext;

// Groups, positions, work schedules and access levels of a run: the root group and the
// lookup lists once per run, then each row's texts turned into ids, creating what is
// missing. The lists are the connection's (KordonixDB::LookupLists).
namespace ImportReferences {

// Root group choice and the lookup lists. Database errors pass to the caller.
void prepare(ImportContext& ctx);
// Work schedule, access level, position and group of the current row, then the
// default group for a row without one.
void resolveRow(ImportContext& ctx);
// No vehicle run, both SAP columns mapped and both SAP cells of the row not empty.
bool isSapRow(const ImportContext& ctx);
// Moves the row's group under its SAP parent.
void moveSapGroup(ImportContext& ctx);

} // namespace ImportReferences
