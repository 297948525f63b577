/*
 * Renders cell values as the text a spreadsheet shows for a number-format code. A NumberFormat
 * splits its code into sections once; format() then picks a section by value and hands it to the
 * date, General or number rendering, while formatText() serves text cells. Number rendering
 * applies percent and scale first, sorts the tokens into NumberParts, and goes on to a fraction,
 * scientific or fixed layout. These layouts take their rounded digits from Decimal and share
 * putInteger. They work on magnitudes only: format() adds the minus afterwards, unless the chosen
 * section stands for negative values itself.
 */
#include "source/readers/xls/NumberFormat.h"

#include "source/readers/SpreadsheetValues.h"
#include "source/readers/xls/FormatSection.h"

#include <QDate>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

using namespace Qt::StringLiterals;

namespace xls {
namespace {

using Tok = NumberFormat::Tok;
using Token = NumberFormat::Token;
using Section = NumberFormat::Section;
using Cond = NumberFormat::Cond;

// A non-negative value as decimal digits, rounded the way the spreadsheet does: to 15
// significant digits first, then half away from zero at the wanted decimals.
struct Decimal {
    QByteArray digits; // without leading zeros; empty for zero
    // May be negative or exceed the digit count, because zeros at both ends are not stored: 1200
    // is "12" with 4, and 0.005 is "5" with -2.
    int intDigits = 0; // how many of `digits` stand before the point

    // Works on decimal text, so binary noise cannot tip the rounding: 2.675 is stored slightly
    // low, but its 15 digits read 2.67500000000000, and two decimals give 2.68.
    static Decimal of(double v, int decimals) {
        Decimal d;
        // Written as a negation so that NaN also ends here, as zero.
        if (!(v > 0) || !std::isfinite(v))
            return d;
        char buf[40];
        // Precision 14 counts the digits after the point; with the one before it that makes 15
        // significant digits.
        const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 14);
        char digits[24];
        int n = 0;
        const char* p = buf;
        for (; p < res.ptr && *p != 'e'; ++p)
            if (*p >= '0' && *p <= '9' && n < 23)
                digits[n++] = *p;
        int exp = 0;
        // from_chars accepts a minus but no leading plus, so the plus is stepped over.
        if (p < res.ptr && *p == 'e')
            std::from_chars(p + 1 + (p[1] == '+'), res.ptr, exp);
        int point = exp + 1;
        // Number of leading digits that survive the rounding. Below zero, the value is too small
        // to reach even the rounding digit: 0.001 at one decimal gives -1. Exactly zero can still
        // round up: 0.6 at no decimals has keep 0, and its 6 carries into a new 1.
        const int keep = point + decimals;
        if (keep < 0)
            return d;
        int first = 0; // index of the first digit kept (a carry may add one in front)
        char carried[25];
        if (keep < n) {
            const bool up = digits[keep] >= '5';
            n = keep;
            if (up) {
                int i = n - 1;
                for (; i >= 0; --i) {
                    if (digits[i] == '9')
                        digits[i] = '0';
                    else {
                        digits[i] = char(digits[i] + 1);
                        break;
                    }
                }
                // The carry ran through every kept digit, so a 1 goes in front and the point moves
                // right: 9.96 at one decimal keeps "99", becomes "100" with two integer digits,
                // and shows as 10.0.
                if (i < 0) {
                    carried[0] = '1';
                    first = -1;
                    ++point;
                }
            }
        }
        const char* src = digits;
        if (first < 0) {
            memcpy(carried + 1, digits, size_t(n));
            src = carried;
            ++n;
        }
        // Leading zeros (a value below 1) become a negative point position.
        int lead = 0;
        while (lead < n && src[lead] == '0')
            ++lead;
        point -= lead;
        // Trailing zeros carry nothing.
        int end = n;
        while (end > lead && src[end - 1] == '0')
            --end;
        // Nothing but zeros, or no digit kept at all: the result is the same empty Decimal as for
        // zero.
        if (end == lead)
            return d;
        d.digits = QByteArray(src + lead, end - lead);
        d.intDigits = point;
        return d;
    }
    // Restores the zeros dropped from the end, so "12" with 4 integer digits gives "1200". A value
    // below 1 gives an empty text, and the placeholders decide whether a 0 appears.
    QByteArray integerPart() const {
        if (intDigits <= 0)
            return {};
        QByteArray s = digits.left(intDigits);
        while (s.size() < intDigits)
            s.append('0');
        return s;
    }
    // Yields exactly `decimals` digits, with zeros for positions before the first or after the
    // last stored digit: "5" with intDigits -2 gives "005" at three decimals.
    QByteArray fractionPart(int decimals) const {
        QByteArray s;
        for (int i = 0; i < decimals; ++i) {
            const int at = intDigits + i;
            s.append(at >= 0 && at < digits.size() ? digits[at] : '0');
        }
        return s;
    }
};

// Digits into integer placeholders, right to left; the leftmost takes the overflow.
void putInteger(QString& out, const std::vector<const Token*>& toks, const QByteArray& digits,
                bool grouping, const FormatLocale& loc) {
    // Counted up front because positions run from the right while the tokens are walked from the
    // left. Without placeholders no digit is written, only the literals.
    int placeholders = 0;
    for (const Token* t : toks)
        if (NumberFormat::isPlaceholder(t->kind))
            ++placeholders;
    const int len = int(digits.size());
    int seen = 0;
    bool emitted = false;
    // The separator follows a digit whose position is a positive multiple of three, so the units
    // digit has none after it.
    auto emitPos = [&](int k, QChar c) {
        out += c;
        emitted = true;
        if (grouping && k > 0 && k % 3 == 0)
            out += loc.group;
    };
    for (const Token* t : toks) {
        if (!NumberFormat::isPlaceholder(t->kind)) {
            out += t->text;
            continue;
        }
        const int k = placeholders - 1 - seen; // position from the right
        // Digits beyond the placeholders all come out at the first one. For 1234567 in #,##0 there
        // are four placeholders, so 1, 2 and 3 are written here and 4 to 7 by the placeholders
        // themselves, giving 1,234,567 with a comma as separator.
        if (seen == 0) {
            for (int j = len - 1; j > k; --j)
                emitPos(j, QChar::fromLatin1(digits[len - 1 - j]));
        }
        ++seen;
        if (k < len)
            emitPos(k, QChar::fromLatin1(digits[len - 1 - k]));
        else if (t->kind == Tok::Zero)
            emitPos(k, u'0');
        else if (t->kind == Tok::Question) {
            out += u' ';
        } else if (emitted && grouping && k > 0 && k % 3 == 0) {
        }
    }
}

void putFraction(QString& out, const std::vector<const Token*>& toks, const QByteArray& digits) {
    // Trailing zeros are dropped for '#' and blanked for '?'.
    int last = int(digits.size()) - 1;
    while (last >= 0 && digits[last] == '0')
        --last;
    int i = 0;
    for (const Token* t : toks) {
        if (!NumberFormat::isPlaceholder(t->kind)) {
            out += t->text;
            continue;
        }
        const char c = i < digits.size() ? digits[i] : '0';
        if (t->kind == Tok::Zero || i <= last)
            out += QChar::fromLatin1(c);
        else if (t->kind == Tok::Question)
            out += u' ';
        ++i;
    }
}

int countPlaceholders(const std::vector<const Token*>& toks) {
    int n = 0;
    for (const Token* t : toks)
        if (NumberFormat::isPlaceholder(t->kind))
            ++n;
    return n;
}

// `width` is a minimum: longer numbers are not cut, so 36 hours at width 1 stay 36.
QString pad(long long v, int width) {
    QString s = QString::number(v);
    while (s.size() < width)
        s.prepend(u'0');
    return s;
}

bool matches(Cond c, double v, double x) {
    switch (c) {
    case Cond::Lt:
        return v < x;
    case Cond::Le:
        return v <= x;
    case Cond::Gt:
        return v > x;
    case Cond::Ge:
        return v >= x;
    case Cond::Eq:
        return v == x;
    case Cond::Ne:
        return v != x;
    case Cond::None:
        return true;
    }
    return true;
}

// QLocale numbers months from 1 and weekdays from 1 for Monday, so entry 0 is January or Monday
// and users index with the number minus one. `standalone` has no effect on day names.
QStringList names(const QLocale& l, bool month, QLocale::FormatType type, bool standalone) {
    QStringList out;
    for (int i = 1; i <= (month ? 12 : 7); ++i)
        out << (month ? (standalone ? l.standaloneMonthName(i, type) : l.monthName(i, type))
                      : l.dayName(i, type));
    return out;
}

// The tokens of a number section by where they stand: before the decimal point, after it,
// or in the exponent; the exponent and the fraction's slash themselves.
struct NumberParts {
    // These point into the Section's own token vector, so the Section must outlive this object and
    // stay unmodified.
    std::vector<const Token*> intPart, fracPart, expPart;
    const Token* exp = nullptr;
    const Token* slash = nullptr;
    bool point = false;

    static NumberParts of(const Section& s) {
        NumberParts p;
        for (const Token& t : s.tokens) {
            if (t.kind == Tok::Percent) {
                p.part().push_back(&t);
                continue;
            }
            if (t.kind == Tok::Exp) {
                p.exp = &t;
                continue;
            }
            // The slash is noted and also stored in its part, because fraction() finds it again by
            // searching intPart for this pointer.
            if (t.kind == Tok::Slash)
                p.slash = &t;
            // Only the first point before an exponent separates the parts; a later one is stored
            // like an ordinary token.
            if (t.kind == Tok::Point && !p.exp && !p.point) {
                p.point = true;
                continue;
            }
            p.part().push_back(&t);
        }
        return p;
    }
    // Depends on what has been met so far, so the tokens must be fed in code order: after the
    // exponent, after the point, or else the integer part.
    std::vector<const Token*>& part() { return exp ? expPart : point ? fracPart : intPart; }
};

// A fraction: [whole placeholders] literal numerator '/' denominator.
QString fraction(const Section& s, const NumberParts& p, double v, const FormatLocale& loc) {
    QString out;
    size_t at = 0;
    // Ends only because the slash is in intPart. number() ensures that by coming here just when
    // the section has neither a point nor an exponent.
    while (p.intPart[at] != p.slash)
        ++at;
    // Numerator: the placeholders just before the slash (literals between allowed).
    size_t numStart = at;
    while (numStart > 0 && (NumberFormat::isPlaceholder(p.intPart[numStart - 1]->kind)))
        --numStart;
    size_t wholeEnd = numStart;
    while (wholeEnd > 0 && !NumberFormat::isPlaceholder(p.intPart[wholeEnd - 1]->kind))
        --wholeEnd;
    std::vector<const Token*> whole(p.intPart.begin(), p.intPart.begin() + wholeEnd);
    std::vector<const Token*> between(p.intPart.begin() + wholeEnd, p.intPart.begin() + numStart);
    std::vector<const Token*> numer(p.intPart.begin() + numStart, p.intPart.begin() + at);
    std::vector<const Token*> denom, tail;
    long long fixed = 0;
    // Denominator placeholders count only until the first other token; from then on everything
    // belongs to the tail.
    for (size_t i = at + 1; i < p.intPart.size(); ++i) {
        if (p.intPart[i]->kind == Tok::Denominator)
            fixed = p.intPart[i]->text.toLongLong();
        else if (NumberFormat::isPlaceholder(p.intPart[i]->kind) && tail.empty())
            denom.push_back(p.intPart[i]);
        else
            tail.push_back(p.intPart[i]);
    }
    // Without whole placeholders the numerator carries the entire value, so 1.5 under ?/? becomes
    // 3/2.
    const bool hasWhole = countPlaceholders(whole) > 0;
    double w = hasWhole ? std::floor(v) : 0;
    double f = v - w;
    long long num = 0, den = 1;
    // A denominator written in the code is used as it stands and not reduced: 0.25 over 8 gives
    // 2/8.
    if (fixed > 0) {
        den = fixed;
        num = std::llround(f * double(den));
    } else {
        // The largest number that fits the placeholders, 99 for two of them, capped at 9999 to
        // bound the search below.
        const long long maxDen =
            std::min<long long>(9999, (long long)std::pow(10, qMax<size_t>(1, denom.size())) - 1);
        // Starts above any possible error, so denominator 1 is accepted at first. The small margin
        // in the comparison keeps the lowest of equally good denominators: 0.5 gives 1/2 and not
        // 2/4.
        double best = 2;
        for (long long d = 1; d <= maxDen; ++d) {
            const long long n = std::llround(f * double(d));
            const double err = std::fabs(f - double(n) / double(d));
            if (err < best - 1e-12) {
                best = err;
                num = n;
                den = d;
            }
        }
    }
    // The fraction rounded up to one: 2.99 under # ?/? finds 1/1 for the 0.99, which turns into a
    // whole 3 without a fraction.
    if (hasWhole && num == den) {
        w += 1;
        num = 0;
    }
    if (hasWhole) {
        const Decimal wd = Decimal::of(w, 0);
        // A zero whole part is left out beside a real fraction, where only its literals remain,
        // but is written as 0 when the fraction vanished too.
        if (w != 0 || num == 0)
            putInteger(out, whole,
                       wd.integerPart().isEmpty() && num == 0 ? QByteArray("0") : wd.integerPart(),
                       s.grouping, loc);
        else
            for (const Token* t : whole)
                if (!NumberFormat::isPlaceholder(t->kind))
                    out += t->text;
    }
    if (num == 0 && hasWhole) {
        // A whole number: blanks where the fraction would stand.
        if (w == 0 && out.isEmpty())
            out = u"0"_s;
        for (const Token* t : between)
            out += QString(t->text.size(), u' ');
        // As wide as numerator, slash and denominator together, so whole numbers line up with
        // fractions in a column: three blanks for ?/?.
        out += QString(
            qsizetype(numer.size() + 1 +
                      (fixed > 0 ? QString::number(fixed).size() : qsizetype(denom.size()))),
            u' ');
        for (const Token* t : tail)
            out += t->text;
        return out;
    }
    for (const Token* t : between)
        out += t->text;
    // Decimal gives no digits for zero, so the 0 is supplied here: without a whole part, zero
    // under ?/? shows as 0/1.
    putInteger(out, numer,
               Decimal::of(double(num), 0).integerPart().isEmpty()
                   ? QByteArray("0")
                   : Decimal::of(double(num), 0).integerPart(),
               false, loc);
    out += u'/';
    if (fixed > 0)
        out += QString::number(fixed);
    else {
        QString d = QString::number(den);
        out += d;
        for (int i = int(d.size()); i < int(denom.size()); ++i)
            if (denom[i]->kind == Tok::Question)
                out += u' ';
            else if (denom[i]->kind == Tok::Zero)
                out += u'0';
    }
    for (const Token* t : tail)
        out += t->text;
    return out;
}

// Scientific: the mantissa's placeholders, E, the exponent's placeholders.
QString scientific(const Section& s, const NumberParts& p, double v, const FormatLocale& loc) {
    QString out;
    const int decimals = countPlaceholders(p.fracPart);
    // The count of integer placeholders is also the step of the exponent, with 1 as the least.
    const int ni = qMax(1, countPlaceholders(p.intPart));
    int exp = 0;
    if (v > 0) {
        exp = int(std::floor(std::log10(v)));
        // Floor keeps the exponent on a multiple of ni, below zero as well (-4 becomes -6 for ni
        // 3). With ##0.0E+0, 12345 has exponent 4, lowered to 3, and shows as 12.3E+3. Without any
        // integer placeholder the exponent is raised by one instead, so the mantissa starts after
        // the point: 1234 under .00E+0 gives .12E+4.
        if (ni > 1)
            exp = int(std::floor(double(exp) / ni)) * ni;
        else
            exp -= countPlaceholders(p.intPart) == 0 ? -1 : 0;
    }
    double m = v / std::pow(10.0, exp);
    Decimal d = Decimal::of(m, decimals);
    // 9.996 under 0.00E+00 rounds to 10.00, one digit too many. The exponent goes up by one step
    // and the mantissa is rounded again from the original value, giving 1.00E+01.
    if (d.intDigits > ni && v > 0) { // rounding carried into another digit
        exp += ni == 1 ? 1 : ni;
        d = Decimal::of(v / std::pow(10.0, exp), decimals);
    }
    putInteger(out, p.intPart, d.integerPart(), s.grouping, loc);
    if (p.point) {
        out += loc.decimal;
        putFraction(out, p.fracPart, d.fractionPart(decimals));
    }
    out += u'E';
    // A negative exponent shows its sign whatever the code says; a plus appears only if the code
    // was written with one.
    if (exp < 0)
        out += u'-';
    else if (p.exp->text == u"+"_s)
        out += u'+';
    putInteger(out, p.expPart, Decimal::of(std::abs(exp), 0).integerPart(), false, loc);
    return out;
}

// Fixed: integer placeholders, the point, decimal placeholders.
QString fixed(const Section& s, const NumberParts& p, double v, const FormatLocale& loc) {
    QString out;
    const int decimals = countPlaceholders(p.fracPart);
    // Rounded once for both parts, so a carry from the decimals reaches the integer digits. A
    // value below 1 has no integer digits: 0.5 shows as 0.5 under 0.0 but as .5 under #.0.
    const Decimal d = Decimal::of(v, decimals);
    putInteger(out, p.intPart, d.integerPart(), s.grouping, loc);
    if (p.point) {
        out += loc.decimal;
        putFraction(out, p.fracPart, d.fractionPart(decimals));
    }
    return out;
}

} // namespace

FormatLocale::FormatLocale(const QLocale& l)
    : decimal(l.decimalPoint()), group(l.groupSeparator()) {
    const bool russian = l.language() == QLocale::Russian;
    trueText = russian ? u"ИСТИНА"_s : u"TRUE"_s;
    falseText = russian ? u"ЛОЖЬ"_s : u"FALSE"_s;
    shortDate = l.dateFormat(QLocale::ShortFormat).toLower();
    // A two-digit year in the locale's pattern is widened to four digits; the check keeps an
    // existing yyyy from being doubled.
    if (!shortDate.contains(u"yyyy"_s))
        shortDate.replace(u"yy"_s, u"yyyy"_s);
    // Qt's date pattern as a format code: quoted text in double quotes.
    auto code = [](QString qt) {
        QString out;
        bool quoted = false;
        for (QChar c : qt) {
            // Quoted text keeps its case while pattern letters are lowered: d MMMM 'X' becomes d
            // mmmm "X".
            if (c == u'\'') {
                quoted = !quoted;
                out += u'"';
                continue;
            }
            out += quoted ? c : c.toLower();
        }
        return out;
    };
    longDate = code(l.dateFormat(QLocale::LongFormat));
    // Qt's t stands for the time zone, which a format code cannot express. The variant with a
    // space goes first so that no stray blank is left behind.
    longTime = code(l.timeFormat(QLocale::LongFormat))
                   .replace(u" t"_s, QString())
                   .replace(u"t"_s, QString());
    // The first character of the short date that is not a letter: dd.mm.yyyy gives a dot. The
    // slash remains if there is none.
    dateSeparator = u"/"_s;
    for (QChar c : shortDate)
        if (!c.isLetter()) {
            dateSeparator = QString(c);
            break;
        }
    // As the spreadsheet shows them: abbreviations without their dot, a month or day name
    // that stands alone capitalised.
    auto shortened = [](QStringList l) {
        for (QString& s : l)
            if (s.endsWith(u'.'))
                s.chop(1);
        return l;
    };
    auto capitalised = [&](QStringList names) {
        for (QString& s : names)
            if (!s.isEmpty())
                s[0] = l.toUpper(s.left(1))[0];
        return names;
    };
    // Languages such as Russian inflect the month beside a day number, hence two sets. date()
    // takes the standalone names when the section shows no day.
    monthLong = names(l, true, QLocale::LongFormat, false);
    monthLongStandalone = capitalised(names(l, true, QLocale::LongFormat, true));
    monthShort = shortened(names(l, true, QLocale::ShortFormat, false));
    monthShortStandalone = shortened(names(l, true, QLocale::ShortFormat, true));
    dayLong = names(l, false, QLocale::LongFormat, false);
    dayShort = capitalised(shortened(names(l, false, QLocale::ShortFormat, false)));
}

// Ids 14 and 22 follow the locale's short date; the remaining codes are fixed texts. An id outside
// the listed cases returns an empty string.
QString builtinFormatCode(int id, const FormatLocale& l) {
    switch (id) {
    case 0:
        return u"General"_s;
    case 1:
        return u"0"_s;
    case 2:
        return u"0.00"_s;
    case 3:
        return u"#,##0"_s;
    case 4:
        return u"#,##0.00"_s;
    // The second section writes its own minus, which is why pick() turns the automatic one off for
    // negative values.
    case 5:
        return u"#,##0\\ \"₽\";\\-#,##0\\ \"₽\""_s;
    case 6:
        return u"#,##0\\ \"₽\";[Red]\\-#,##0\\ \"₽\""_s;
    case 7:
        return u"#,##0.00\\ \"₽\";\\-#,##0.00\\ \"₽\""_s;
    case 8:
        return u"#,##0.00\\ \"₽\";[Red]\\-#,##0.00\\ \"₽\""_s;
    case 9:
        return u"0%"_s;
    case 10:
        return u"0.00%"_s;
    case 11:
        return u"0.00E+00"_s;
    case 12:
        return u"# ?/?"_s;
    case 13:
        return u"# ??"
               "/??"_s; // split so that no trigraph forms
    case 14:
        return l.shortDate;
    case 15:
        return u"dd/mmm/yy"_s;
    case 16:
        return u"dd/mmm"_s;
    case 17:
        return u"mmm/yy"_s;
    case 18:
        return u"h:mm AM/PM"_s;
    case 19:
        return u"h:mm:ss AM/PM"_s;
    case 20:
        return u"h:mm"_s;
    case 21:
        return u"h:mm:ss"_s;
    case 22:
        return l.shortDate + u" h:mm"_s;
    case 37:
        return u"#,##0;\\-#,##0"_s;
    case 38:
        return u"#,##0;[Red]\\-#,##0"_s;
    case 39:
        return u"#,##0.00;\\-#,##0.00"_s;
    case 40:
        return u"#,##0.00;[Red]\\-#,##0.00"_s;
    // Four sections: positive, negative, zero shown as a dash, and text.
    case 41:
        return u"_-* #,##0_-;\\-* #,##0_-;_-* \"-\"_-;_-@_-"_s;
    case 42:
        return u"_-* #,##0\\ \"₽\"_-;\\-* #,##0\\ \"₽\"_-;_-* \"-\"\\ \"₽\"_-;_-@_-"_s;
    case 43:
        return u"_-* #,##0.00_-;\\-* #,##0.00_-;_-* \"-\"??_-;_-@_-"_s;
    case 44:
        return u"_-* #,##0.00\\ \"₽\"_-;\\-* #,##0.00\\ \"₽\"_-;_-* \"-\"??\\ \"₽\"_-;_-@_-"_s;
    case 45:
        return u"mm:ss"_s;
    case 46:
        return u"[h]:mm:ss"_s;
    case 47:
        return u"mm:ss.0"_s;
    case 48:
        return u"##0.0E+0"_s;
    case 49:
        return u"@"_s;
    default:
        return {};
    }
}

NumberFormat::NumberFormat(const QString& source, const FormatLocale& locale) {
    // The system's long date and time stand for the whole code.
    QString code = source;
    if (code.contains(u"[$-F800]"_s, Qt::CaseInsensitive))
        code = locale.longDate;
    else if (code.contains(u"[$-F400]"_s, Qt::CaseInsensitive))
        code = locale.longTime;
    // Sections split at ';' outside quotes, escapes and brackets.
    QString cur;
    bool quoted = false;
    int bracket = 0;
    for (int i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        // The backslash and the character after it are copied together, so an escaped semicolon,
        // quote or bracket has no effect on the splitting. parseSection still receives the escape.
        if (!quoted && c == u'\\' && i + 1 < code.size()) {
            cur += c;
            cur += code[++i];
            continue;
        }
        if (c == u'"')
            quoted = !quoted;
        else if (!quoted && c == u'[')
            ++bracket;
        else if (!quoted && c == u']')
            bracket = qMax(0, bracket - 1);
        // Bracket depth is held at zero or above, so a stray closing bracket does not keep later
        // semicolons from splitting.
        if (c == u';' && !quoted && bracket == 0) {
            m_sections.push_back(parseSection(cur));
            cur.clear();
            continue;
        }
        cur += c;
    }
    // Runs for an empty code too, so there is at least one section; formatText() relies on that
    // when it calls front().
    m_sections.push_back(parseSection(cur));
    if (m_sections.size() > 4)
        m_sections.resize(4);
}

bool NumberFormat::isDate() const {
    return !m_sections.empty() && m_sections.front().isDate;
}

// Chooses the section for a number, or null when no condition fits, which format() shows as
// General. `showMinus` comes back false when the section was reached because the value is
// negative, so a second sign would be wrong.
const NumberFormat::Section* NumberFormat::pick(double v, bool& showMinus) const {
    showMinus = true;
    // The sections that take numbers: a text section (the fourth, or an '@' one) does not.
    std::vector<const Section*> numeric;
    // The first section is kept even if it is a text one, so the list is not empty for a parsed
    // code.
    for (size_t i = 0; i < m_sections.size() && i < 3; ++i)
        if (!m_sections[i].isText || i == 0)
            numeric.push_back(&m_sections[i]);
    if (numeric.empty())
        return nullptr;
    // One condition on either of the first two sections switches off the choice by sign. A
    // condition on the third is not looked at: that section takes whatever is left.
    const bool conditional =
        numeric[0]->cond != Cond::None || (numeric.size() > 1 && numeric[1]->cond != Cond::None);
    if (conditional) {
        // A first section without a condition of its own then stands for values of zero and above.
        const Section* s0 = numeric[0];
        if (matches(s0->cond == Cond::None ? Cond::Ge : s0->cond, v,
                    s0->cond == Cond::None ? 0 : s0->condValue))
            return s0;
        if (numeric.size() > 1) {
            const Section* s1 = numeric[1];
            if (s1->cond == Cond::None || matches(s1->cond, v, s1->condValue)) {
                if (s1->cond == Cond::None && numeric.size() == 2 && v < 0)
                    showMinus = false;
                return s1;
            }
        }
        if (numeric.size() > 2)
            return numeric[2];
        return nullptr;
    }
    if (numeric.size() == 1)
        return numeric[0];
    // Zero gets a section of its own only when there are three; with two it shares the first with
    // the positive values.
    if (v < 0) {
        showMinus = false;
        return numeric[1];
    }
    if (v == 0 && numeric.size() > 2)
        return numeric[2];
    return numeric[0];
}

QString NumberFormat::format(double value, bool date1904, const FormatLocale& loc) const {
    if (!std::isfinite(value))
        return general(value, loc);
    bool showMinus = true;
    const Section* s = pick(value, showMinus);
    if (!s || s->isGeneral) {
        if (!s)
            return general(value, loc);
        // "General" may stand with literals around it.
        QString out;
        for (const Token& t : s->tokens)
            out += t.kind == Tok::General ? general(showMinus ? value : std::fabs(value), loc)
                                          : t.text;
        return out;
    }
    // Dates receive the signed value, since date() itself sends negative ones to General.
    if (s->isDate)
        return date(*s, value, date1904, loc);
    if (s->isText)
        return general(value, loc);
    // The layouts get the magnitude, because Decimal turns a negative value into zero.
    QString body = number(*s, std::fabs(value), loc);
    if (value < 0 && showMinus) {
        // No minus when every shown digit is zero.
        bool nonZero = false;
        // Looks at the rendered text, not the value, since only rounding decides: -0.001 under
        // 0.00 shows as 0.00, without a sign.
        for (QChar c : body)
            if (c.isDigit() && c != u'0') {
                nonZero = true;
                break;
            }
        if (nonZero)
            body.prepend(loc.minus);
    }
    return body;
}

QString NumberFormat::formatText(const QString& text) const {
    const Section* s = nullptr;
    if (m_sections.size() >= 4)
        s = &m_sections[3];
    else if (m_sections.front().isText)
        s = &m_sections.front();
    if (!s)
        return text;
    QString out;
    // Each text token inserts the cell's text, and literals are copied; other kinds of token add
    // nothing.
    for (const Token& t : s->tokens)
        out += t.kind == Tok::Text ? text : t.kind == Tok::Literal ? t.text : QString();
    return out;
}

QString NumberFormat::number(const Section& s, double v, const FormatLocale& loc) const {
    const NumberParts p = NumberParts::of(s);
    // Scaling comes before any rounding. Each percent sign multiplies by 100, so 0.256 under 0.0%
    // is laid out as 25.6; two trailing commas bring 1234567 down to 1.234567.
    for (int i = 0; i < s.percent; ++i)
        v *= 100;
    for (int i = 0; i < s.scale; ++i)
        v /= 1000;
    // Beside a point or an exponent the slash does not make a fraction and is left to the other
    // layouts as an ordinary token.
    if (p.slash && !p.exp && !p.point)
        return fraction(s, p, v, loc);
    if (p.exp)
        return scientific(s, p, v, loc);
    return fixed(s, p, v, loc);
}

QString NumberFormat::date(const Section& s, double v, bool date1904,
                           const FormatLocale& loc) const {
    if (v < 0 || v >= 2958466)
        return general(v, loc); // outside what the spreadsheet can show
    // The widest fraction in the section sets the resolution for all its fields.
    int fracDigits = 0;
    for (const Token& t : s.tokens)
        if (t.kind == Tok::FracSecond)
            fracDigits = qMax(fracDigits, t.width);
    long long unitsPerSecond = 1;
    for (int i = 0; i < fracDigits; ++i)
        unitsPerSecond *= 10;
    // Rounded to the millisecond, then to the shown fraction of a second; whole seconds
    // are not rounded up into the next minute.
    const long long ms = std::llround(v * 86400000.0);
    const long long perDay = 86400LL * unitsPerSecond;
    // Milliseconds per shown unit, 100 for one digit. It relies on at most three fraction digits,
    // as four would make it 0.
    const long long step = 1000 / unitsPerSecond;
    // 59.96 seconds are 59960 ms. With one fraction digit that becomes 600 tenths, shown as one
    // minute and 0.0 seconds; without a fraction it is cut to 59. All fields derive from this one
    // total, so a carry reaches minutes, hours and the day together.
    const long long total = fracDigits > 0 ? (ms + step / 2) / step : ms / 1000;
    const long long days = total / perDay;
    const long long inDay = total % perDay;
    const long long secs = inDay / unitsPerSecond;
    const long long frac = inDay % unitsPerSecond;
    const int hour = int(secs / 3600), minute = int(secs / 60 % 60), second = int(secs % 60);

    const SpreadsheetValues::CalendarDay cd = SpreadsheetValues::serialDay(days, date1904);
    const int year = cd.year, month = cd.month, day = cd.day, weekday = cd.weekday;
    // Determined before rendering, because a month name may stand before the day whose presence
    // selects its form.
    bool hasDay = false;
    for (const Token& t : s.tokens)
        if (t.kind == Tok::Day)
            hasDay = true;

    QString out;
    for (const Token& t : s.tokens) {
        switch (t.kind) {
        case Tok::Year2:
            out += pad(year % 100, 2);
            break;
        case Tok::Year4:
            out += pad(year, 4);
            break;
        case Tok::Month:
            out += pad(month, t.width);
            break;
        // Width 3 is the short name, 5 the first letter, and other widths the full name. value()
        // gives an empty text for an index outside the list.
        case Tok::MonthName:
            if (t.width == 3)
                out += (hasDay ? loc.monthShort : loc.monthShortStandalone).value(month - 1);
            else if (t.width == 5)
                out += loc.monthLongStandalone.value(month - 1).left(1);
            else
                out += (hasDay ? loc.monthLong : loc.monthLongStandalone).value(month - 1);
            break;
        case Tok::Day:
            out += pad(day, t.width);
            break;
        case Tok::DayName:
            out += (t.width == 3 ? loc.dayShort : loc.dayLong).value(weekday - 1);
            break;
        case Tok::Hour: {
            int h = hour;
            // On the twelve-hour clock both 0 and 12 show as 12, and 13 as 1.
            if (s.hasAmPm) {
                h %= 12;
                if (h == 0)
                    h = 12;
            }
            out += pad(h, qMin(t.width, 2));
            break;
        }
        case Tok::Minute:
            out += pad(minute, qMin(t.width, 2));
            break;
        case Tok::Second:
            out += pad(second, qMin(t.width, 2));
            break;
        case Tok::FracSecond: {
            // Padded to the common resolution and then cut, so with widths 1 and 3 in one section
            // .987 also appears as .9, not rounded again.
            QString f = pad(frac, fracDigits);
            out += loc.decimal + f.left(t.width);
            break;
        }
        case Tok::AmPm: {
            const bool pm = hour >= 12;
            // Width 5 is the full AM/PM spelling. Otherwise the token's text is a pair such as
            // a/p, whose letters at 0 and 2 are used in the case written.
            if (t.width == 5)
                out += pm ? u"PM"_s : u"AM"_s;
            else {
                const QChar c = pm ? t.text[2] : t.text[0];
                out += c;
            }
            break;
        }
        // Elapsed fields count from serial zero and do not wrap at a day: 1.5 gives 36 hours. The
        // calendar date plays no part in them.
        case Tok::ElapsedHour:
            out += pad(days * 24 + hour, t.width);
            break;
        case Tok::ElapsedMinute:
            out += pad((days * 24 + hour) * 60 + minute, t.width);
            break;
        case Tok::ElapsedSecond:
            out += pad(((days * 24 + hour) * 60 + minute) * 60 + second, t.width);
            break;
        case Tok::Slash:
            out += loc.dateSeparator;
            break;
        // Tokens without a date meaning, literals among them, print the text they carry.
        default:
            out += t.text;
            break;
        }
    }
    return out;
}

QString NumberFormat::general(double v, const FormatLocale& loc) {
    return SpreadsheetValues::generalDisplay(v, loc.decimal, loc.minus);
}

} // namespace xls
