#pragma once

#include "KordonixDB/Connection.h"

#include <optional>
#include <utility>

namespace KordonixDB {

// What a write did: its value (the routine's "nothing" value when it wrote nothing or
// failed) and, when the database refused a statement, the failure with its routine,
// reason and whether another process held the database.
template <class T = bool> class [[nodiscard]] WriteResult {
public:
    WriteResult() = default;
    WriteResult(T value) : m_value(std::move(value)) {}
    WriteResult(T nothing, Connection::Failure failure)
        : m_value(std::move(nothing)), m_failure(std::move(failure)) {}
    // `value` with the failure of another write (none when it succeeded).
    template <class U>
    WriteResult(T value, const WriteResult<U>& outcome)
        : m_value(std::move(value)), m_failure(outcome.failure()) {}

    const T& value() const { return m_value; }
    // The value alone, for a caller that counts a failure as nothing written.
    operator const T&() const { return m_value; }
    const T& operator*() const { return m_value; }
    const T* operator->() const { return &m_value; }
    bool failed() const { return m_failure.has_value(); }
    bool busy() const { return m_failure && m_failure->busy; }
    const std::optional<Connection::Failure>& failure() const { return m_failure; }

private:
    T m_value{};
    std::optional<Connection::Failure> m_failure;
};

// The body of a write: its result, or on a database error `nothing` with the failure,
// which is also noted on the connection (Connection::noteFailure) for the run's report.
// The one place where the statement layer's errors become results.
// `Noted::No` for a write whose caller reports its failure itself.
enum class Noted { Yes, No };
template <class R, class F>
WriteResult<R> attempt(Connection& c, const char* routine, R nothing, F&& body,
                       Noted noted = Noted::Yes) {
    try {
        return WriteResult<R>(body());
    } catch (const DatabaseError& e) {
        Connection::Failure f{QString::fromLatin1(routine), e.text(), e.busy()};
        if (noted == Noted::Yes)
            c.noteFailure(f.routine, f.reason, f.busy);
        return WriteResult<R>(std::move(nothing), std::move(f));
    }
}

// The same for a body without a value: true when it completed.
template <class F> WriteResult<bool> attempt(Connection& c, const char* routine, F&& body) {
    return attempt(c, routine, false, [&] {
        body();
        return true;
    });
}

} // namespace KordonixDB
