#pragma once

#include "KordonixDB/Connection.h"

#include <type_traits>

namespace KordonixDB {

// The body of a routine that returns its "nothing" value on a database error: the error
// is noted on the connection (Connection::noteFailure) and `nothing` is returned.
template <class R, class F> R guarded(Connection& c, const char* routine, R nothing, F&& body) {
    try {
        return body();
    } catch (const DatabaseError& e) {
        c.noteFailure(QString::fromLatin1(routine), e.text(), e.busy());
        return nothing;
    }
}

// The same for a routine without a result; true when the body completed.
template <class F> bool guarded(Connection& c, const char* routine, F&& body) {
    try {
        body();
        return true;
    } catch (const DatabaseError& e) {
        c.noteFailure(QString::fromLatin1(routine), e.text(), e.busy());
        return false;
    }
}

} // namespace KordonixDB
