#pragma once

struct ImportContext;

// The employee of a row: found and synchronised by personnel number, or recognised or
// created with keys, work schedule and access level (SQL), key 1 also through the service.
namespace ImportEmployees {

// Pipeline step 5: with a synchronisation option on and a personnel number column.
void synchronise(ImportContext& ctx);
// Pipeline step 6: when the row has no employee yet.
void createOrRecognise(ImportContext& ctx);
// Pipeline step 8: the group move and existing personnel number lines.
void reportMessages(ImportContext& ctx);

} // namespace ImportEmployees
