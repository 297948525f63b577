#pragma once

#include <QByteArray>
#include <QString>

// The 8-bit code page of the settings file, the log file and CSV files without a
// byte-order mark. One place for it: windows-1251, from a table of its own (the same on
// every platform, with or without ICU), also registered with libxml2 for XML documents
// that declare it. A character the code page lacks is written as SUB (0x1A).
namespace CodePage {

inline constexpr const char* kName = "windows-1251";

QByteArray encode(QStringView text);
QString decode(QByteArrayView bytes);

// True once libxml2 has the code page as an encoding (done when the program starts).
bool registeredWithLibxml2();

} // namespace CodePage
