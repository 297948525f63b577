#include "KordonixDB/StatementText.h"

namespace KordonixDB {

qsizetype topLevelWord(const QString& text, const QString& word, qsizetype from, bool last) {
    int depth = 0;
    QChar quote;
    qsizetype found = -1;
    for (qsizetype i = from; i < text.size(); ++i) {
        const QChar c = text[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == u'\'' || c == u'"' || c == u'[') {
            quote = c == u'[' ? QChar(u']') : c;
        } else if (c == u'(') {
            ++depth;
        } else if (c == u')') {
            --depth;
        } else if (depth == 0 && text.mid(i, word.size()).compare(word, Qt::CaseInsensitive) == 0 &&
                   (i == 0 || !text[i - 1].isLetterOrNumber()) &&
                   (i + word.size() >= text.size() || !text[i + word.size()].isLetterOrNumber())) {
            found = i;
            if (!last)
                return found;
        }
    }
    return found;
}

QStringList topLevelList(const QString& text) {
    QStringList parts;
    int depth = 0;
    QChar quote;
    qsizetype begin = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == u'\'' || c == u'"' || c == u'[')
            quote = c == u'[' ? QChar(u']') : c;
        else if (c == u'(')
            ++depth;
        else if (c == u')')
            --depth;
        else if (c == u',' && depth == 0) {
            parts.append(text.mid(begin, i - begin).trimmed());
            begin = i + 1;
        }
    }
    parts.append(text.mid(begin).trimmed());
    return parts;
}

} // namespace KordonixDB
