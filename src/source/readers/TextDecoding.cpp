#include "source/readers/TextDecoding.h"

#include "shell/CodePage.h"

#include <QStringDecoder>
#include <algorithm>
#include <cstring>

namespace TextDecoding {

Utf8Check checkUtf8(QByteArrayView bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = p + bytes.size();
    bool nonAscii = false;
    while (p < end) {
        // Runs of ASCII eight bytes at a time.
        if (end - p >= 8) {
            quint64 word;
            std::memcpy(&word, p, 8);
            if ((word & 0x8080808080808080ull) == 0) {
                p += 8;
                continue;
            }
        }
        const unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        nonAscii = true;
        int length;
        unsigned char low = 0x80, high = 0xBF; // allowed range of the second byte
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            if (c == 0xE0)
                low = 0xA0;
            else if (c == 0xED)
                high = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            if (c == 0xF0)
                low = 0x90;
            else if (c == 0xF4)
                high = 0x8F;
        } else {
            return Utf8Check::NotUtf8;
        }
        if (end - p < length || p[1] < low || p[1] > high)
            return Utf8Check::NotUtf8;
        for (int i = 2; i < length; ++i)
            if ((p[i] & 0xC0) != 0x80)
                return Utf8Check::NotUtf8;
        p += length;
    }
    return nonAscii ? Utf8Check::Utf8 : Utf8Check::Ascii;
}

QString decode(QByteArrayView bytes) {
    auto startsWith = [&](const char* mark, qsizetype n) {
        return bytes.size() >= n && std::memcmp(bytes.data(), mark, size_t(n)) == 0;
    };
    if (startsWith("\xEF\xBB\xBF", 3)) {
        // A code-page file saved with a wrong mark: read as it would be without the mark,
        // rather than with U+FFFD in place of its letters.
        QStringDecoder dec(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        QString text = dec.decode(bytes.sliced(3));
        if (!dec.hasError())
            return text;
        return CodePage::decode(bytes.sliced(3));
    }
    if (startsWith("\xFF\xFE", 2)) {
        QStringDecoder dec(QStringConverter::Utf16LE);
        return dec.decode(bytes.sliced(2));
    }
    if (startsWith("\xFE\xFF", 2)) {
        QStringDecoder dec(QStringConverter::Utf16BE);
        return dec.decode(bytes.sliced(2));
    }
    // A code-page file shows itself within its first non-ASCII bytes, so a prefix is
    // checked first; a file that passes is decoded and validated in one pass.
    qsizetype prefix = std::min<qsizetype>(bytes.size(), 1 << 16);
    while (prefix > 0 && prefix < bytes.size() && (uchar(bytes[prefix]) & 0xC0) == 0x80)
        --prefix; // not in the middle of a sequence
    if (checkUtf8(bytes.first(prefix)) != Utf8Check::NotUtf8) {
        QStringDecoder dec(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        QString text = dec.decode(bytes);
        if (!dec.hasError())
            return text;
    }
    return CodePage::decode(bytes);
}

} // namespace TextDecoding
