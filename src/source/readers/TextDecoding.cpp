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

Sniffed sniff(QByteArrayView head) {
    if (head.startsWith("\xEF\xBB\xBF"))
        return Sniffed::Utf8Mark;
    if (head.startsWith("\xFF\xFE"))
        return Sniffed::Utf16LE;
    if (head.startsWith("\xFE\xFF"))
        return Sniffed::Utf16BE;
    qsizetype prefix = std::min(head.size(), kSniffBytes);
    while (prefix > 0 && prefix < head.size() && (uchar(head[prefix]) & 0xC0) == 0x80)
        --prefix; // not in the middle of a sequence
    return checkUtf8(head.first(prefix)) == Utf8Check::NotUtf8 ? Sniffed::CodePage
                                                               : Sniffed::MaybeUtf8;
}

qsizetype markLength(Sniffed sniffed) {
    switch (sniffed) {
    case Sniffed::Utf8Mark:
        return 3;
    case Sniffed::Utf16LE:
    case Sniffed::Utf16BE:
        return 2;
    default:
        return 0;
    }
}

bool plausibleUtf16(QByteArrayView text, bool littleEndian) {
    if (text.size() % 2 != 0)
        return false;
    const auto* p = reinterpret_cast<const uchar*>(text.data());
    const qsizetype units = text.size() / 2;
    qsizetype listed = 0;
    for (qsizetype i = 0; i < units; ++i) {
        const auto unit = [&](qsizetype k) {
            return char16_t(littleEndian ? p[2 * k] | p[2 * k + 1] << 8
                                         : p[2 * k] << 8 | p[2 * k + 1]);
        };
        const char16_t u = unit(i);
        if (QChar::isHighSurrogate(u)) {
            if (i + 1 >= units || !QChar::isLowSurrogate(unit(i + 1)))
                return false;
            ++i;
            continue;
        }
        if (QChar::isLowSurrogate(u))
            return false;
        // Latin (ASCII and its extensions), Cyrillic, punctuation and the like.
        if ((u >= 0x09 && u <= 0x24F) || (u >= 0x400 && u <= 0x52F) ||
            (u >= 0x2000 && u <= 0x215F) || u == 0xFEFF)
            ++listed;
    }
    return listed * 2 > units;
}

QString decode(QByteArrayView bytes) {
    const Sniffed sniffed = sniff(bytes);
    const QByteArrayView text = bytes.sliced(markLength(sniffed));
    switch (sniffed) {
    case Sniffed::Utf8Mark: {
        // A code-page file saved with a wrong mark: read as it would be without the mark,
        // rather than with U+FFFD in place of its letters.
        QStringDecoder dec(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        QString decoded = dec.decode(text);
        if (!dec.hasError())
            return decoded;
        return CodePage::decode(text);
    }
    case Sniffed::Utf16LE:
    case Sniffed::Utf16BE: {
        // Code-page bytes behind a UTF-16 mark read as CJK and stray surrogates: they are
        // read in the code page after the mark, as after a wrong UTF-8 mark.
        const bool le = sniffed == Sniffed::Utf16LE;
        if (!plausibleUtf16(text, le))
            return CodePage::decode(text);
        return QStringDecoder(le ? QStringConverter::Utf16LE : QStringConverter::Utf16BE)
            .decode(text);
    }
    case Sniffed::MaybeUtf8: {
        // A file that passes is decoded and validated in one pass.
        QStringDecoder dec(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        QString decoded = dec.decode(text);
        if (!dec.hasError())
            return decoded;
        break;
    }
    case Sniffed::CodePage:
        break;
    }
    return CodePage::decode(bytes);
}

} // namespace TextDecoding
