#pragma once

#include <QString>

// Ids as typed into the settings file and as read from the database: braced or not, in
// either letter case. Compared in one form.
namespace Ids {

// Trimmed, one pair of enclosing braces dropped, upper case.
QString normalised(const QString& id);
bool same(const QString& a, const QString& b);

} // namespace Ids
