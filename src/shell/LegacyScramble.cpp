/*
 * XORs a text's code-page bytes and returns them as text: "A" (0x41) becomes 0xE4, "д".
 */
#include "shell/LegacyScramble.h"

#include "shell/CodePage.h"

namespace LegacyScramble {

QString encode(const QString& text) {
    QByteArray bytes = CodePage::encode(text).left(255);
    for (char& b : bytes)
        b = char(static_cast<unsigned char>(b) ^ kScrambleByte);
    return CodePage::decode(bytes);
}

} // namespace LegacyScramble
