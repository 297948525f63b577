#include "shell/CodePage.h"

#include <array>
#include <libxml/encoding.h>

namespace CodePage {

namespace {

// windows-1251, 0x80 to 0xBF; 0xC0 to 0xFF are А to я in order. 0x98 has no letter and
// stands for U+0098, as the system's converters read it.
constexpr std::array<char16_t, 64> kHigh = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, //
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F, //
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, //
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, //
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, //
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, //
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, //
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457, //
};

// What a character without a byte in the code page becomes (SUB, as the converters write).
constexpr char kSubstitute = 0x1A;

constexpr char16_t toUnicode(unsigned char b) {
    if (b < 0x80)
        return b;
    if (b >= 0xC0)
        return char16_t(0x0410 + (b - 0xC0));
    return kHigh[b - 0x80];
}

// The byte of a code point, or -1 when the code page has none.
int toByte(char32_t c) {
    if (c < 0x80)
        return int(c);
    if (c >= 0x0410 && c <= 0x044F)
        return int(0xC0 + (c - 0x0410));
    for (std::size_t i = 0; i < kHigh.size(); ++i)
        if (kHigh[i] == c)
            return int(0x80 + i);
    return -1;
}

// libxml2's converters: windows-1251 documents read and written without iconv or ICU.
int xmlToUtf8(unsigned char* out, int* outLen, const unsigned char* in, int* inLen) {
    int o = 0, i = 0;
    for (; i < *inLen; ++i) {
        const char16_t c = toUnicode(in[i]);
        const int need = c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
        if (o + need > *outLen)
            break;
        if (need == 1) {
            out[o++] = static_cast<unsigned char>(c);
        } else if (need == 2) {
            out[o++] = static_cast<unsigned char>(0xC0 | (c >> 6));
            out[o++] = static_cast<unsigned char>(0x80 | (c & 0x3F));
        } else {
            out[o++] = static_cast<unsigned char>(0xE0 | (c >> 12));
            out[o++] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
            out[o++] = static_cast<unsigned char>(0x80 | (c & 0x3F));
        }
    }
    *inLen = i;
    *outLen = o;
    return o;
}

int xmlFromUtf8(unsigned char* out, int* outLen, const unsigned char* in, int* inLen) {
    if (!in) { // flush: nothing is held back
        *outLen = 0;
        *inLen = 0;
        return 0;
    }
    int o = 0, i = 0;
    while (i < *inLen && o < *outLen) {
        const unsigned char b = in[i];
        int length = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : 4;
        if (i + length > *inLen)
            break; // the rest of a character comes with the next call
        char32_t c = length == 1   ? b
                     : length == 2 ? (b & 0x1F)
                     : length == 3 ? (b & 0x0F)
                                   : (b & 0x07);
        for (int k = 1; k < length; ++k)
            c = (c << 6) | (in[i + k] & 0x3F);
        const int byte = toByte(c);
        if (byte < 0) {
            // libxml2 writes the character as a reference and goes on after it.
            *inLen = i;
            *outLen = o;
            return -2;
        }
        out[o++] = static_cast<unsigned char>(byte);
        i += length;
    }
    *inLen = i;
    *outLen = o;
    return o;
}

// Registered once, before any document is parsed: both platforms read windows-1251 XML
// with this table, whatever converters libxml2 was built with.
const bool registeredWithXml = [] {
    xmlNewCharEncodingHandler(kName, xmlToUtf8, xmlFromUtf8);
    xmlAddEncodingAlias(kName, "CP1251");
    return true;
}();

} // namespace

QByteArray encode(QStringView text) {
    // A byte per code point, never more bytes than units: written in place.
    QByteArray out(text.size(), Qt::Uninitialized);
    char* o = out.data();
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        if (c < 0x80) {
            *o++ = char(c);
            continue;
        }
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        } else if (QChar::isSurrogate(c)) {
            c = 0xFFFD;
        }
        const int byte = toByte(c);
        *o++ = byte < 0 ? kSubstitute : char(byte);
    }
    out.truncate(o - out.constData());
    return out;
}

QString decode(QByteArrayView bytes) {
    QString out(bytes.size(), Qt::Uninitialized);
    QChar* o = out.data();
    for (const char c : bytes)
        *o++ = QChar(toUnicode(static_cast<unsigned char>(c)));
    return out;
}

bool registeredWithLibxml2() {
    return registeredWithXml;
}

} // namespace CodePage
