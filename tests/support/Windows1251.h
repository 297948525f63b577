#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// windows-1251 written out from its published table, independent of the program's code
// page routine and of Qt's codecs: what the tests expect of settings, log and CSV bytes.
namespace Windows1251 {

// 0x98, the one byte without a letter, stands for U+0098 as on Windows.
QString decode(QByteArrayView bytes);
// A character outside the code page becomes '?'.
QByteArray encode(QStringView text);

} // namespace Windows1251
