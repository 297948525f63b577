#include "shell/ConsoleText.h"

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace ConsoleText {

#ifdef Q_OS_WIN
namespace {
HANDLE consoleHandle(std::FILE* stream) {
    const DWORD which = stream == stderr   ? STD_ERROR_HANDLE
                        : stream == stdout ? STD_OUTPUT_HANDLE
                                           : 0;
    if (!which)
        return nullptr;
    HANDLE h = GetStdHandle(which);
    DWORD mode = 0;
    return h && h != INVALID_HANDLE_VALUE && GetConsoleMode(h, &mode) ? h : nullptr;
}
} // namespace
#endif

bool isConsole([[maybe_unused]] std::FILE* stream) {
#ifdef Q_OS_WIN
    return consoleHandle(stream) != nullptr;
#else
    return false;
#endif
}

void write(std::FILE* stream, std::string_view utf8) {
#ifdef Q_OS_WIN
    if (HANDLE h = consoleHandle(stream)) {
        std::fflush(stream); // what the C library holds comes first
        const QString text = QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
        const auto* data = reinterpret_cast<const wchar_t*>(text.utf16());
        DWORD left = DWORD(text.size());
        while (left > 0) {
            DWORD written = 0;
            if (!WriteConsoleW(h, data, left, &written, nullptr) || written == 0)
                break;
            data += written;
            left -= written;
        }
        return;
    }
#endif
    std::fwrite(utf8.data(), 1, utf8.size(), stream);
}

void write(std::FILE* stream, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    write(stream, std::string_view(bytes.constData(), size_t(bytes.size())));
}

void line(std::FILE* stream, const QString& text) {
    write(stream, text + u'\n');
}

} // namespace ConsoleText
