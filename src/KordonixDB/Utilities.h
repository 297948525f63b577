#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <optional>

// Comparison, text and process helpers shared by the database layer and its callers.
namespace KordonixDB {

// One leading "{" and one trailing "}" dropped, then compared without regard to case.
bool TextDiffers(const QString& a, const QString& b);
// Absent counts as 1 January 100 (UTC); compared as UTC.
bool XSDateTimeDiffers(const std::optional<QDateTime>& a, const std::optional<QDateTime>& b);
// Absent counts as empty; compared exactly.
bool XSStringDiffers(const std::optional<QString>& a, const std::optional<QString>& b);
// Standard alphabet; every other character is skipped; a final partial group keeps its whole bytes.
QByteArray Base64ToBytes(const QByteArray& text);
// The name after the last separator (only "\" unless told); without the extension, the text
// from its last point on is dropped unless that point opens the name. Empty for an empty
// path or a path ending in a separator.
QString FileNameFromPath(const QString& path, bool withExtension, QChar separator = u'\\');
QString RemoveSpaces(const QString& text);
// Gives unused heap memory back to the system where the platform allows. Returns true.
bool TrimWorkingSet();

} // namespace KordonixDB
