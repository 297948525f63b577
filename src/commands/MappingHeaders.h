#pragma once

#include <QString>

class Workspace;

// The stored mapping put on a freshly loaded file by the file's header row: it follows
// the headers when the columns moved, is suggested from the headers when nothing is
// stored for the file's columns, and an unattended run refuses a file that lost a mapped
// column. Without a header row (HeadrLine 0) the mapping is restored by position only.
namespace MappingHeaders {

// Fills the mapping row of the table just loaded (mapping row inserted on top). Returns
// false when an unattended run ended here: a mapped field's header is not in the file
// (the lines are logged, the log saved with `dt` and the main window closed; LastUpdate
// stays, so the next run retries).
bool apply(Workspace& ws, const QString& dt);

// A choice in the mapping row or the start of an interactive import: a suggested mapping
// becomes the operator's, stored at close. No effect without a suggestion.
void confirmSuggestion(Workspace& ws);

// The catalogue was rebuilt and the stored mapping restored: a pending suggestion is made
// again (the catalogue may name more entries now).
void afterCatalogueRebuild(Workspace& ws);

// After an import without a critical error: a stored mapping without headers takes the
// headers of this file, saved at close where the settings hold none.
void learn(Workspace& ws);

} // namespace MappingHeaders
