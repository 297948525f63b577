#pragma once

struct ImportContext;

// What a row adds to its employee besides the record: additional fields, photos,
// phone and e-mail. Each runs only when the row has an employee id.
namespace RowExtras {

void applyFieldsAndPhotos(ImportContext& ctx);
void applyPhoneAndEmail(ImportContext& ctx);

} // namespace RowExtras
