#pragma once

#include <QByteArray>
#include <QString>

// The 8-bit code page of the settings file, the log file and CSV files without a
// byte-order mark. One place for it: windows-1251.
namespace CodePage {

inline constexpr const char* kName = "windows-1251";

QByteArray encode(QStringView text);
QString decode(QByteArrayView bytes);

} // namespace CodePage
