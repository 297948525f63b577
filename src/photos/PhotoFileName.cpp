/*
 * Builds a photo's file name from a one-character format code and the employee's texts: build
 * rejects unknown codes, stem picks the text, and safeFileName has the last word.
 */
#include "photos/PhotoFileName.h"

#include "KordonixDB/Dialect.h"
#include "shell/SafeFileName.h"

using namespace Qt::Literals::StringLiterals;

namespace PhotoFileName {

namespace {

const QString kExtension = u".jpg"_s;

QString stem(const QString& format, const Person& p) {
    const QString fullName = p.lastName + u' ' + p.firstName + u' ' + p.secondName;
    if (format == u"0")
        return fullName;
    if (format == u"1")
        return p.tabNumber;
    if (format == u"2")
        return KordonixDB::unbracedId(p.id);
    if (format == u"3")
        return p.lastName + u' ' + p.firstName;
    if (format == u"4")
        return p.key1;
    if (format == u"5")
        return fullName + u" ["_s + p.tabNumber + u']';
    return {};
}

} // namespace

bool usesKey1(const QString& format) {
    return format == u"4";
}

QString build(const QString& format, const Person& person) {
    // The length test is needed because strings compare by character: "42" sorts between "0" and
    // "5" and would pass the range test alone.
    if (format.size() != 1 || format < u"0" || format > u"5")
        return {};
    const QString name = safeFileName((stem(format, person) + kExtension).trimmed());
    // Blank name parts leave just the extension after trimming; callers take the empty result as a
    // photo to skip.
    if (name == kExtension)
        return {};
    return name;
}

} // namespace PhotoFileName
