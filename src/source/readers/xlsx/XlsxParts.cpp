/*
 * Shared helpers of the XLSX readers: the common error, small text conversions and the arithmetic
 * of part names inside the package.
 */
#include "source/readers/xlsx/XlsxParts.h"

#include "source/readers/ReaderError.h"

#include <QStringList>

using namespace Qt::Literals::StringLiterals;

namespace xlsx {

void incorrect() {
    throw ReaderError(u"Incorrect Excel file"_s);
}

QString utf8(std::string_view s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

bool isTrue(std::string_view s) {
    return s == "1" || s == "true";
}

// Resolves a relationship target against the folder of the part that names it.
QString resolvePart(const QString& fromPart, std::string_view target) {
    QString t = utf8(target);
    QStringList parts;
    // From "xl/workbook.xml", "worksheets/sheet1.xml" gives "xl/worksheets/sheet1.xml"; a leading
    // slash starts at the package root instead.
    if (!t.startsWith(u'/')) {
        parts = fromPart.split(u'/');
        parts.removeLast();
    }
    for (const QString& p : t.split(u'/', Qt::SkipEmptyParts)) {
        if (p == u"..") {
            // A ".." above the root is ignored.
            if (!parts.isEmpty())
                parts.removeLast();
        } else if (p != u".")
            parts << p;
    }
    return parts.join(u'/');
}

QString relsOf(const QString& part) {
    // "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels"; without a slash the index is -1 and
    // the folder comes out empty.
    const qsizetype slash = part.lastIndexOf(u'/');
    return part.left(slash + 1) + u"_rels/"_s + part.mid(slash + 1) + u".rels"_s;
}

} // namespace xlsx
