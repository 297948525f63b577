#pragma once

#include <QString>

// The scramble earlier versions stored secrets with: the text in the 8-bit code page,
// cut to 255 bytes, every byte XOR-ed with one byte. Encoding and decoding are the same.
namespace LegacyScramble {

// High bit set: printable ASCII never turns into a line break or blank in the INI file.
inline constexpr unsigned char kScrambleByte = 0xA5;

QString encode(const QString& text);
inline QString decode(const QString& text) {
    return encode(text);
}

} // namespace LegacyScramble
