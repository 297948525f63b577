/*
 * Writes failure reasons to standard error in the local 8-bit encoding; the exception overload
 * extracts the text and hands it to the string overload.
 */
#include "shell/ErrorReport.h"

#include "shell/KxError.h"

#include <cstdio>

using namespace Qt::Literals::StringLiterals;

namespace ErrorReport {

void toStderr(const QString& where, const QString& reason) {
    const QString line = u"kximport: "_s + where + u": "_s + reason + u'\n';
    std::fputs(line.toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
}

void toStderr(const QString& where, const std::exception& e) {
    toStderr(where, KxError::textOf(e));
}

} // namespace ErrorReport
