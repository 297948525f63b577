#include "KordonixDB/Conversions.h"

#include "shell/Clock.h"

#include <bit>

using namespace Qt::Literals::StringLiterals;

namespace KordonixDB {

namespace {

constexpr std::uint64_t kLow48 = 0xFFFFFFFFFFFFull;

// Every character up to U+0020 off both ends.
QString trimControls(const QString& s) {
    qsizetype b = 0, e = s.size();
    while (b < e && s.at(b).unicode() <= 0x20)
        ++b;
    while (e > b && s.at(e - 1).unicode() <= 0x20)
        --e;
    return s.mid(b, e - b);
}

int hexDigit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

QString decimal(std::int64_t v) {
    return QString::number(qint64(v));
}

// FC x 65536 + number, wrapping like the 64-bit arithmetic it mirrors.
std::int64_t facilityCode(std::int64_t fc, std::int64_t number) {
    return std::int64_t(std::uint64_t(fc) * 65536u + std::uint64_t(number));
}

std::optional<QString> splitFacility(const QString& raw, QChar sep) {
    const qsizetype at = raw.indexOf(sep);
    if (at < 0)
        return std::nullopt;
    const auto fc = ParseIntegerText(raw.left(at));
    const auto num = ParseIntegerText(raw.mid(at + 1));
    if (!fc || !num)
        return std::nullopt;
    return decimal(facilityCode(*fc, *num));
}

QString lastChars(const QString& s, qsizetype n) {
    return s.size() <= n ? s : s.right(n);
}

struct DateLayout {
    QChar separator;
    bool yearFirst;
};

std::optional<DateLayout> layoutOf(const QString& format) {
    if (format == u"0"_s)
        return DateLayout{u'.', false};
    if (format == u"1"_s)
        return DateLayout{u'-', false};
    if (format == u"2"_s)
        return DateLayout{u'.', true};
    if (format == u"3"_s)
        return DateLayout{u'-', true};
    return std::nullopt;
}

} // namespace

QString TrimText(const QString& text) {
    return trimControls(text);
}

std::optional<std::int64_t> ParseIntegerText(const QString& text) {
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text.at(i) == u' ')
        ++i;
    bool negative = false;
    if (i < n && (text.at(i) == u'+' || text.at(i) == u'-')) {
        negative = text.at(i) == u'-';
        ++i;
    }
    bool hex = false;
    if (i < n && (text.at(i) == u'$' || text.at(i) == u'x' || text.at(i) == u'X')) {
        hex = true;
        ++i;
    } else if (i + 1 < n && text.at(i) == u'0' &&
               (text.at(i + 1) == u'x' || text.at(i + 1) == u'X')) {
        hex = true;
        i += 2;
    }
    if (i >= n)
        return std::nullopt;
    std::uint64_t value = 0;
    if (hex) {
        int significant = 0;
        for (; i < n; ++i) {
            const int d = hexDigit(text.at(i));
            if (d < 0)
                return std::nullopt;
            if (significant > 0 || d != 0)
                ++significant;
            if (significant > 16)
                return std::nullopt;
            value = (value << 4) | std::uint64_t(d);
        }
        return std::int64_t(negative ? (~value + 1) : value);
    }
    const std::uint64_t limit = negative ? 9223372036854775808ull : 9223372036854775807ull;
    for (; i < n; ++i) {
        const char16_t u = text.at(i).unicode();
        if (u < u'0' || u > u'9')
            return std::nullopt;
        const std::uint64_t d = u - u'0';
        if (value > (limit - d) / 10)
            return std::nullopt;
        value = value * 10 + d;
    }
    return std::int64_t(negative ? (~value + 1) : value);
}

bool TryParseDateByFormat(const QString& text, const QString& format, QDate& date) {
    const auto layout = layoutOf(format);
    const QString t = trimControls(text);
    if (!layout || t.isEmpty())
        return false;

    qsizetype i = 0;
    const qsizetype n = t.size();
    auto skipBlanks = [&] {
        while (i < n && t.at(i) == u' ')
            ++i;
    };
    // One number of 1..4 digits; its digit count is kept for the two-digit year rule.
    auto readNumber = [&](int& value, int& digits) {
        skipBlanks();
        value = 0;
        digits = 0;
        while (i < n && t.at(i).unicode() >= u'0' && t.at(i).unicode() <= u'9') {
            if (++digits > 4)
                return false;
            value = value * 10 + (t.at(i).unicode() - u'0');
            ++i;
        }
        return digits > 0;
    };
    auto readSeparator = [&] {
        skipBlanks();
        if (i < n && t.at(i) == layout->separator) {
            ++i;
            return true;
        }
        return false;
    };

    int v[3] = {0, 0, 0};
    int digits[3] = {0, 0, 0};
    int count = 0;
    if (!readNumber(v[0], digits[0]) || !readSeparator() || !readNumber(v[1], digits[1]))
        return false;
    count = 2;
    if (readSeparator()) {
        skipBlanks();
        if (i < n) {
            if (!readNumber(v[2], digits[2]))
                return false;
            count = 3;
            readSeparator();
        }
    }
    skipBlanks();
    if (i != n)
        return false;

    // Only a short year needs the clock, and reading it costs a look at the time zone.
    auto currentYear = [] { return Clock::now().date().year(); };
    int year = 0, month = 0, day = 0;
    if (count == 3) {
        int yearDigits = 0;
        if (layout->yearFirst) {
            year = v[0], yearDigits = digits[0], month = v[1], day = v[2];
        } else {
            day = v[0], month = v[1], year = v[2], yearDigits = digits[2];
        }
        if (yearDigits <= 2)
            year += currentYear() / 100 * 100;
    } else {
        year = currentYear();
        if (layout->yearFirst)
            month = v[0], day = v[1];
        else
            day = v[0], month = v[1];
    }
    if (year < 1 || year > 9999 || !QDate::isValid(year, month, day))
        return false;
    date = QDate(year, month, day);
    return true;
}

QString NormalizeDate(const QString& text, const QString& format) {
    QDate d;
    if (!TryParseDateByFormat(text, format, d) || d.year() == 9999)
        return {};
    if (d.year() < 1 || d.year() > 9999)
        return d.toString(u"yyyy-MM-dd"_s);
    // "yyyy-MM-dd" by hand: the locale's formatter costs more than the rest of a row.
    QString out(10, Qt::Uninitialized);
    QChar* p = out.data();
    const auto digits = [&p](int value, int count) {
        for (int i = count - 1; i >= 0; --i, value /= 10)
            p[i] = QChar(char16_t(u'0' + value % 10));
        p += count;
    };
    digits(d.year(), 4);
    *p++ = u'-';
    digits(d.month(), 2);
    *p++ = u'-';
    digits(d.day(), 2);
    return out;
}

QString NormalizePhone(const QString& text) {
    QString t;
    for (QChar c : trimControls(text))
        if (c == u'+' || (c.unicode() >= u'0' && c.unicode() <= u'9'))
            t.append(c);
    if (t.size() == 12 && t.startsWith(u'+'))
        return t;
    if (t.size() == 11 && t.startsWith(u'7'))
        return u"+"_s + t;
    if (t.size() == 11 && t.startsWith(u'8'))
        return u"+7"_s + t.mid(1);
    if (t.size() == 10)
        return u"+7"_s + t;
    return {};
}

TPhoneNumber SplitPhone(const QString& text) {
    TPhoneNumber p;
    if (text.size() != 12)
        return p;
    p.CountryCode = text.mid(0, 2).trimmed();
    p.CityCode = text.mid(2, 3).trimmed();
    p.Number = text.mid(5, 7).trimmed();
    return p;
}

QString NormalizeDecimalText(const QString& text) {
    const auto v = ParseIntegerText(trimControls(text));
    return v ? decimal(*v) : QString();
}

std::int64_t TextToInt64OrMinusOne(const QString& text) {
    return ParseIntegerText(trimControls(text)).value_or(-1);
}

std::int64_t HexTextToInt64(const QString& text) {
    return ParseIntegerText(u"$"_s + trimControls(text)).value_or(0);
}

QString IntToBinText(int width, std::int64_t value) {
    std::uint64_t v = std::uint64_t(value);
    if (width == 8)
        v &= 0xFFu;
    else if (width == 16)
        v &= 0xFFFFu;
    else if (width == 32)
        v &= 0xFFFFFFFFu;
    if (v == 0)
        return u"0"_s;
    QString out;
    for (int bit = 63 - std::countl_zero(v); bit >= 0; --bit)
        out.append((v >> bit) & 1u ? u'1' : u'0');
    return out;
}

std::int64_t BinTextToInt64(const QString& text) {
    QString t = text.toUpper();
    if (t.endsWith(u'B'))
        t.chop(1);
    std::uint64_t v = 0;
    for (QChar c : t) {
        if (c != u'0' && c != u'1')
            return 0;
        v = (v << 1) | (c == u'1' ? 1u : 0u);
    }
    return std::int64_t(v);
}

QString ReverseHexBytes(const QString& text) {
    QString t = trimControls(text);
    if (t.isEmpty())
        return {};
    if (t.size() % 2)
        t.prepend(u'0');
    QString out;
    out.reserve(t.size());
    for (qsizetype i = t.size() - 2; i >= 0; i -= 2)
        out.append(t.mid(i, 2));
    return out;
}

QString ReverseText(const QString& text) {
    if (trimControls(text).isEmpty())
        return {};
    QString out = text;
    std::reverse(out.begin(), out.end());
    return out;
}

bool OddParity12(std::uint32_t value) {
    return std::popcount(value >> 12) % 2 == 1;
}

std::optional<QChar> ReversedNibbleDigit(const QString& name) {
    static const QString kNames[16] = {u"00"_s, u"08"_s, u"04"_s, u"12"_s, u"02"_s, u"10"_s,
                                       u"06"_s, u"14"_s, u"01"_s, u"09"_s, u"05"_s, u"13"_s,
                                       u"03"_s, u"11"_s, u"07"_s, u"15"_s};
    static const QString kDigits = u"0123456789ABCDEF"_s;
    for (int i = 0; i < 16; ++i)
        if (name.compare(kNames[i], Qt::CaseInsensitive) == 0)
            return kDigits.at(i);
    return std::nullopt;
}

namespace {

// One function per card format. Each takes the code as the operator typed it (`raw`,
// trimmed) and without blanks and NULs up to the first line break (`cleaned`).

// Offsets of the HID 26-bit to 37-bit conversion: 0x1002000000 is the fixed header of
// the long form, 0x1000000 its parity bit over bits 12 to 23 of the short code.
constexpr std::int64_t kHidLongHeader = 68753031168;
constexpr std::int64_t kHidParityBit = 16777216;
// Format 14 keeps the card number above the 19 low bits of its hexadecimal code.
constexpr int kRubezhShift = 19;

// 1 "Hex": the hexadecimal code, low 48 bits.
QString hexLow48(const QString& cleaned) {
    return decimal(std::int64_t(std::uint64_t(HexTextToInt64(cleaned)) & kLow48));
}

// 2 "Bolid": the hexadecimal code without its first two and last two characters.
QString bolid(const QString& cleaned) {
    QString s = cleaned.mid(2);
    if (s.size() >= 2)
        s.chop(2);
    const std::int64_t v = HexTextToInt64(s);
    return v < 0 ? QString() : decimal(v);
}

// 3 "Honeywell IQ": the last 12 characters, three groups of four, each two decimal names of
// bit-reversed nibbles read low pair first.
QString honeywellIq(const QString& cleaned) {
    if (cleaned.size() < 12)
        return {};
    const QString s = cleaned.right(12);
    QString hex;
    for (int g = 0; g < 3; ++g) {
        const QString group = s.mid(g * 4, 4);
        const auto low = ReversedNibbleDigit(group.mid(2, 2));
        const auto high = ReversedNibbleDigit(group.mid(0, 2));
        if (!low || !high)
            return {};
        hex.append(*low).append(*high);
    }
    return decimal(HexTextToInt64(hex));
}

// 4 "Hid 3B -> 5B": the 24 low bits of the decimal code under the long form's header. A
// code that is not an integer text, or is zero there, keeps its cleaned form.
QString hidShortToLong(const QString& cleaned) {
    const auto parsed = ParseIntegerText(cleaned);
    if (!parsed)
        return cleaned;
    const std::int64_t v = *parsed & 0xFFFFFF;
    if (v == 0)
        return cleaned;
    std::int64_t r = v + kHidLongHeader;
    if (OddParity12(std::uint32_t(v)))
        r += kHidParityBit;
    return decimal(r);
}

// 6 "TSS": the hexadecimal value shifted right by one, low 24 bits.
QString tss(const QString& cleaned) {
    QString b = IntToBinText(64, HexTextToInt64(cleaned));
    b.chop(1);
    return decimal(BinTextToInt64(lastChars(b, 24)));
}

// 7 "TSS_invert": the 64 bits of the hexadecimal value reversed, low 24 bits of that.
QString tssInverted(const QString& cleaned) {
    const QString b = ReverseText(IntToBinText(64, HexTextToInt64(cleaned)));
    return decimal(BinTextToInt64(lastChars(b, 24)));
}

// 8 "Hex invert": the hexadecimal code with its bytes reversed, last 12 digits, low 48 bits.
QString hexInverted(const QString& cleaned) {
    return decimal(std::int64_t(
        std::uint64_t(HexTextToInt64(lastChars(ReverseHexBytes(cleaned), 12))) & kLow48));
}

// 9 "Key + Site DEC": site x 65536 + key; empty unless both are integer texts.
QString keyPlusSite(const QString& cleaned, const QString& site) {
    const auto s = ParseIntegerText(trimControls(site));
    const auto k = ParseIntegerText(trimControls(cleaned));
    if (!s || !k)
        return {};
    return decimal(facilityCode(*s, *k));
}

// 11 "[FC.Nuber]": facility and number between an optional "[" and "]".
QString bracketedFacility(const QString& raw, const QString& cleaned) {
    QString s = raw;
    if (s.startsWith(u'['))
        s.remove(0, 1);
    const qsizetype dot = s.indexOf(u'.');
    if (dot < 0)
        return cleaned;
    QString rest = s.mid(dot + 1);
    const qsizetype close = rest.indexOf(u']');
    if (close >= 0)
        rest.truncate(close);
    const auto fc = ParseIntegerText(s.left(dot));
    const auto num = ParseIntegerText(rest);
    if (!fc || !num)
        return cleaned;
    return decimal(facilityCode(*fc, *num));
}

// 12 "HEX00": the hexadecimal code without its last two characters, low 48 bits.
QString hexWithoutLastByte(const QString& cleaned) {
    QString s = cleaned;
    if (s.size() >= 2)
        s.chop(2);
    return hexLow48(s);
}

// 14 "Рубеж": the hexadecimal value without its low bits.
QString rubezh(const QString& cleaned) {
    const std::int64_t v = HexTextToInt64(cleaned);
    return v < 0 ? QString() : decimal(v >> kRubezhShift);
}

// The code without blanks and NULs, up to its first line break.
QString cleanedKeyCode(const QString& raw) {
    QString cleaned;
    for (QChar c : raw) {
        if (c == u'\r' || c == u'\n')
            break;
        if (c != u' ' && c != QChar(0))
            cleaned.append(c);
    }
    return cleaned;
}

} // namespace

QString ConvertKeyCode(const QString& code, const QString& format, const QString& site) {
    if (code == u"Не назначен"_s)
        return {};
    const QString raw = trimControls(code);
    const QString cleaned = cleanedKeyCode(raw);

    bool ok = false;
    const int index = format.toInt(&ok);
    if (!ok || QString::number(index) != format)
        return cleaned;
    // The facility formats read the raw code, the others the cleaned one; "9" runs even on
    // an empty code (its result is then empty).
    const bool onRaw = index == 5 || index == 10 || index == 11 || index == 13;
    if (onRaw && raw.isEmpty())
        return cleaned;
    if (!onRaw && index != 9 && cleaned.isEmpty())
        return cleaned;

    switch (index) {
    case 1:
        return hexLow48(cleaned);
    case 2:
        return bolid(cleaned);
    case 3:
        return honeywellIq(cleaned);
    case 4:
        return hidShortToLong(cleaned);
    case 5:
        return splitFacility(raw, u'/').value_or(cleaned);
    case 6:
        return tss(cleaned);
    case 7:
        return tssInverted(cleaned);
    case 8:
        return hexInverted(cleaned);
    case 9:
        return keyPlusSite(cleaned, site);
    case 10:
        return splitFacility(raw, u',').value_or(cleaned);
    case 11:
        return bracketedFacility(raw, cleaned);
    case 12:
        return hexWithoutLastByte(cleaned);
    case 13:
        return splitFacility(raw, u'.').value_or(cleaned);
    case 14:
        return rubezh(cleaned);
    default:
        return cleaned;
    }
}

} // namespace KordonixDB
