#pragma once

#include <QString>

struct ImportContext;

// What a row adds to its employee besides the record: additional fields, photos,
// phone and e-mail. Each runs only when the row has an employee id. Database errors of
// the phone and e-mail writes pass to the caller (the row fails).
namespace RowExtras {

void applyFieldsAndPhotos(ImportContext& ctx);
void applyPhoneAndEmail(ImportContext& ctx);

// The phone step for `employeeId`: the cell normalised and split, stored with the run's
// phone description; a number that does not normalise stores nothing.
void savePhone(ImportContext& ctx, const QString& employeeId, const QString& cell);

} // namespace RowExtras
