#pragma once

#include <QString>

// The scramble earlier versions stored secrets with: the text in the 8-bit code page,
// cut to 255 bytes, every byte XOR-ed with one byte. Encoding and decoding are the same.
namespace LegacyScramble {

inline constexpr unsigned char kScrambleByte = 0x5A;

QString encode(const QString& text);
inline QString decode(const QString& text) { return encode(text); }

} // namespace LegacyScramble
