#pragma once

#include <QByteArray>
#include <QString>

// Turns the bytes of a text file into text: a byte-order mark selects UTF-8, UTF-16 LE or
// UTF-16 BE (a UTF-8 mark followed by bytes that are not UTF-8 is dropped and the rest read
// in the code page); without one, bytes that are valid UTF-8 and hold non-ASCII text are UTF-8, and
// anything else is the 8-bit code page (CodePage). Older versions always took the code page
// without a mark, which garbled the names of UTF-8 exports.
namespace TextDecoding {

enum class Utf8Check { Ascii, Utf8, NotUtf8 };

// Strict: overlong forms, surrogates and code points above U+10FFFF are not UTF-8.
Utf8Check checkUtf8(QByteArrayView bytes);

QString decode(QByteArrayView bytes);

} // namespace TextDecoding
