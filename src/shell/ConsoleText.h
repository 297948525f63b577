#pragma once

#include <QString>
#include <cstdio>
#include <string_view>

// Text of the console tools on standard output and standard error. To a console window
// it goes as wide characters (WriteConsoleW), so that it reads right whatever the
// console's code page (866 on a Russian Windows); to a file or a pipe, and everywhere off
// Windows, as UTF-8 bytes.
namespace ConsoleText {

bool isConsole(std::FILE* stream); // stdout or stderr of a console window (Windows only)
void write(std::FILE* stream, std::string_view utf8);
void write(std::FILE* stream, const QString& text);
// `text` and a line end.
void line(std::FILE* stream, const QString& text);

} // namespace ConsoleText
