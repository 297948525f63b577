#pragma once

#include <QByteArray>
#include <QString>

// Turns the bytes of a text file into text: a byte-order mark selects UTF-8, UTF-16 LE or
// UTF-16 BE (a mark followed by bytes that are not UTF-8, or not plausible UTF-16, is
// dropped and the rest read in the code page); without one, bytes that are valid UTF-8 and hold
// non-ASCII text are UTF-8, and anything else is the 8-bit code page (CodePage). Older versions
// always took the code page without a mark, which garbled the names of UTF-8 exports.
namespace TextDecoding {

enum class Utf8Check { Ascii, Utf8, NotUtf8 };

// What the head of a file says of its encoding.
enum class Sniffed {
    Utf8Mark,  // a UTF-8 byte-order mark (3 bytes)
    Utf16LE,   // a UTF-16 little-endian mark (2 bytes)
    Utf16BE,   // a UTF-16 big-endian mark (2 bytes)
    MaybeUtf8, // no mark, and the head is valid UTF-8 (or ASCII): UTF-8 unless a later fault
    CodePage,  // no mark, and the head is not UTF-8
};
// How much of a file sniff() looks at: a code-page file shows itself within its first
// non-ASCII bytes. Pass this many bytes and one more (or the whole file when shorter).
constexpr qsizetype kSniffBytes = qsizetype(1) << 16;
Sniffed sniff(QByteArrayView head);
// The length of the byte-order mark that sniff() found (0 without one).
qsizetype markLength(Sniffed sniffed);

// UTF-16 text after a mark that a personnel list could hold: an even length, surrogates in
// pairs, and more than half of the units Latin, Cyrillic or punctuation.
bool plausibleUtf16(QByteArrayView text, bool littleEndian);

// Strict: overlong forms, surrogates and code points above U+10FFFF are not UTF-8.
Utf8Check checkUtf8(QByteArrayView bytes);

// The whole file as text, by sniff(): UTF-8 (after a mark, or MaybeUtf8) that then holds a
// fault is decoded in the code page (without the mark).
QString decode(QByteArrayView bytes);

} // namespace TextDecoding
