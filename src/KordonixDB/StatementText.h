#pragma once

#include <QString>
#include <QStringList>

// The few shapes of statement text that the preview and the change journal read: words
// and lists at the statement's top level, outside parentheses and quotes.
namespace KordonixDB {

// The position of `word` as a whole word outside parentheses and quotes at or after
// `from`: the first one, or the last one when `last`; -1 when none.
qsizetype topLevelWord(const QString& text, const QString& word, qsizetype from, bool last);

// `text` cut at its top-level commas, each part trimmed.
QStringList topLevelList(const QString& text);

} // namespace KordonixDB
