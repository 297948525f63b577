#pragma once

#include <QString>

// The names personnel exports commonly give their columns, and the catalogue entry each
// one means. The one place where these names live; the catalogue's own texts count too.
namespace HeaderNames {

// Header text as compared: trimmed, lower case, "ё" as "е".
QString normalized(const QString& header);

// The fixed catalogue entry (1..33) a header names: a catalogue text or a common export
// name; 0 when it names none.
int fixedEntryFor(const QString& header);

} // namespace HeaderNames
