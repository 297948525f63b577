#pragma once

// Where a statement or transaction was made, for the routine name of its errors.
// std::source_location where the standard library has it; otherwise (clang 14 with
// libstdc++ 12, which the fuzz build uses) the compiler's __builtin_FUNCTION, which
// gives the bare function name.
#include <version>
#if defined(__cpp_lib_source_location)
#include <source_location>
#endif

namespace KordonixDB {

#if defined(__cpp_lib_source_location)
using CallSite = std::source_location;
#else
class CallSite {
public:
    static constexpr CallSite current(const char* function = __builtin_FUNCTION()) {
        return CallSite(function);
    }
    constexpr const char* function_name() const { return m_function; }

private:
    constexpr explicit CallSite(const char* function) : m_function(function) {}
    const char* m_function;
};
#endif

} // namespace KordonixDB
