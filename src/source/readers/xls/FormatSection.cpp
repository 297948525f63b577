/*
 * Parses the text of one format section into tokens in two stages. tokenize reads the characters
 * once, sets the section's flags and percent count, and leaves open what depends on neighbours:
 * whether m is a month or a minute, and what a comma means. parseSection then picks readDateTokens
 * or readNumberTokens by the isDate flag, and that pass rebuilds the token list. The stages cannot
 * be merged simply, because a single date token anywhere makes the whole section a date.
 */
#include "source/readers/xls/FormatSection.h"

using namespace Qt::StringLiterals;

namespace xls {
namespace {

using Tok = NumberFormat::Tok;
using Token = NumberFormat::Token;
using Section = NumberFormat::Section;
using Cond = NumberFormat::Cond;

// A bracketed tag: a currency symbol, a condition or elapsed time; colours and other tags
// are ignored.
template <typename Lit> void bracketTag(Section& s, const QString& inner, Lit lit) {
    const QString low = inner.toLower();
    if (inner.startsWith(u'$')) {
        const int dash = inner.indexOf(u'-');
        // The symbol ends at the dash: [$€-407] yields € and [$-409] yields nothing. Without a
        // dash, the length -1 takes the rest.
        const QString symbol = inner.mid(1, dash < 0 ? -1 : dash - 1);
        if (!symbol.isEmpty())
            lit(symbol);
    } else if (!inner.isEmpty() && (inner[0] == u'<' || inner[0] == u'>' || inner[0] == u'=')) {
        // k is where the number begins, past one or two operator characters: [>=100] gives Ge and
        // 100 with k = 2.
        int k = 1;
        if (inner[0] == u'<' && k < inner.size() && inner[k] == u'=') {
            s.cond = Cond::Le;
            ++k;
        } else if (inner[0] == u'<' && k < inner.size() && inner[k] == u'>') {
            s.cond = Cond::Ne;
            ++k;
        } else if (inner[0] == u'>' && k < inner.size() && inner[k] == u'=') {
            s.cond = Cond::Ge;
            ++k;
        } else
            s.cond = inner[0] == u'<' ? Cond::Lt : inner[0] == u'>' ? Cond::Gt : Cond::Eq;
        bool ok = false;
        // An operator without a readable number cancels the condition set above.
        s.condValue = inner.mid(k).trimmed().toDouble(&ok);
        if (!ok)
            s.cond = Cond::None;
    } else if (!low.isEmpty() && (low.count(u'h') == low.size() || low.count(u'm') == low.size() ||
                                  low.count(u's') == low.size())) {
        const Tok k = low[0] == u'h'   ? Tok::ElapsedHour
                      : low[0] == u'm' ? Tok::ElapsedMinute
                                       : Tok::ElapsedSecond;
        s.tokens.push_back({k, int(low.size()), {}});
        s.isDate = true;
    } // colours and other tags are ignored
}

// A run of `width` date letters (y, m, d, h or s, in lower case); m is a month until the
// date reading of the section.
Tok dateLetter(QChar lc, int width) {
    if (lc == u'y')
        return width <= 2 ? Tok::Year2 : Tok::Year4;
    // The caller stores the width beside this kind; it is needed later to tell m and mm, which may
    // be minutes, from month names.
    if (lc == u'm')
        return Tok::Month;
    if (lc == u'd')
        return width <= 2 ? Tok::Day : Tok::DayName;
    if (lc == u'h')
        return Tok::Hour;
    return Tok::Second;
}

// The tokens of one section's code, before the date or number reading of its letters.
Section tokenize(const QString& code) {
    Section s;
    auto lit = [&](const QString& text) {
        if (!s.tokens.empty() && s.tokens.back().kind == Tok::Literal)
            s.tokens.back().text += text;
        else
            s.tokens.push_back({Tok::Literal, 0, text});
    };
    const int n = int(code.size());
    bool afterSlash = false;
    for (int i = 0; i < n; ++i) {
        const QChar c = code[i];
        const QChar lc = c.toLower();
        if (c == u'"') {
            const int end = code.indexOf(u'"', i + 1);
            // An unclosed quote takes the rest of the code as text, and i = n then ends the loop.
            const int stop = end < 0 ? n : end;
            lit(code.mid(i + 1, stop - i - 1));
            i = stop;
        } else if (c == u'\\') {
            if (i + 1 < n)
                lit(QString(code[++i]));
        } else if (c == u'_') {
            ++i;
            lit(u" "_s);
        } else if (c == u'*') {
            ++i; // fill: nothing in a text rendering
        } else if (c == u'[') {
            const int end = code.indexOf(u']', i + 1);
            if (end < 0) {
                lit(code.mid(i));
                break;
            }
            bracketTag(s, code.mid(i + 1, end - i - 1), lit);
            i = end;
        } else if (c == u'0' && afterSlash && !s.tokens.empty() &&
                   s.tokens.back().kind == Tok::Denominator) {
            // A 0 can extend a denominator but not start one: ?/10 gives 10, while ?/0 leaves an
            // ordinary placeholder.
            s.tokens.back().text += c;
        } else if (c >= u'1' && c <= u'9' && afterSlash &&
                   (s.tokens.back().kind == Tok::Slash ||
                    s.tokens.back().kind == Tok::Denominator)) {
            // afterSlash is never reset, so the kind of the last token is what limits this to
            // digits straight after the slash; the flag also guarantees that the list is not
            // empty. In ?/16 the 1 opens the denominator and the 6 extends it.
            if (s.tokens.back().kind == Tok::Denominator)
                s.tokens.back().text += c;
            else
                s.tokens.push_back({Tok::Denominator, 0, QString(c)});
        } else if (c == u'0') {
            s.tokens.push_back({Tok::Zero, 1, u"0"_s});
        } else if (c == u'#') {
            s.tokens.push_back({Tok::Hash, 1, u"#"_s});
        } else if (c == u'?') {
            s.tokens.push_back({Tok::Question, 1, u"?"_s});
        } else if (c == u'.') {
            s.tokens.push_back({Tok::Point, 0, u"."_s});
        } else if (c == u',') {
            s.tokens.push_back({Tok::Group, 0, u","_s});
        } else if (c == u'%') {
            s.tokens.push_back({Tok::Percent, 0, u"%"_s});
            ++s.percent;
        } else if (lc == u'e' && i + 1 < n && (code[i + 1] == u'+' || code[i + 1] == u'-')) {
            // The sign is consumed with the letter and kept as the token's text; an e without a
            // sign goes on to the cases below.
            s.tokens.push_back({Tok::Exp, 0, QString(code[++i])});
        } else if (c == u'/') {
            s.tokens.push_back({Tok::Slash, 0, u"/"_s});
            afterSlash = true;
        } else if (c == u'@') {
            s.tokens.push_back({Tok::Text, 0, {}});
            s.isText = true;
        } else if (code.mid(i, 7).compare(u"general"_s, Qt::CaseInsensitive) == 0) {
            s.tokens.push_back({Tok::General, 0, {}});
            s.isGeneral = true;
            i += 6;
        } else if (code.mid(i, 5).compare(u"am/pm"_s, Qt::CaseInsensitive) == 0) {
            // Matched whole, so that its m is not taken for a month or its slash for a fraction.
            s.tokens.push_back({Tok::AmPm, 5, code.mid(i, 5)});
            s.hasAmPm = s.isDate = true;
            i += 4;
        } else if (code.mid(i, 3).compare(u"a/p"_s, Qt::CaseInsensitive) == 0) {
            s.tokens.push_back({Tok::AmPm, 3, code.mid(i, 3)});
            s.hasAmPm = s.isDate = true;
            i += 2;
        } else if (lc == u'y' || lc == u'm' || lc == u'd' || lc == u'h' || lc == u's') {
            int j = i;
            while (j < n && code[j].toLower() == lc)
                ++j;
            const int w = j - i;
            i = j - 1;
            s.tokens.push_back({dateLetter(lc, w), w, {}});
            s.isDate = true;
        } else {
            lit(QString(c));
        }
    }
    return s;
}

// A date section: m/mm after an hour or before a second is minutes, '.' followed by zeros
// after seconds is a fraction of a second, everything else numeric is literal.
void readDateTokens(Section& s) {
    std::vector<Token> out;
    for (size_t i = 0; i < s.tokens.size(); ++i) {
        Token t = s.tokens[i];
        // ss.000 gives a fraction of width 3; longer runs of zeros are consumed in full, but the
        // width stops at 3. A point without zeros falls through and becomes text.
        if (t.kind == Tok::Point && !out.empty() && out.back().kind == Tok::Second) {
            int w = 0;
            while (i + 1 < s.tokens.size() && s.tokens[i + 1].kind == Tok::Zero) {
                ++w;
                ++i;
            }
            if (w > 0) {
                out.push_back({Tok::FracSecond, qMin(w, 3), {}});
                continue;
            }
        }
        // This relies on the order of the Tok enumerators: a kind declared before Year2, other
        // than Slash, becomes text here, so the place of a new enumerator decides how date
        // sections treat it.
        if (t.kind != Tok::Literal && t.kind < Tok::Year2 && t.kind != Tok::Slash) {
            t.kind = Tok::Literal;
        }
        if (t.kind == Tok::Literal && !out.empty() && out.back().kind == Tok::Literal) {
            out.back().text += t.text;
            continue;
        }
        out.push_back(t);
    }
    // This needs the finished first pass: in h.mm the point is already literal, so the scan back
    // passes over it and finds the hour.
    for (size_t i = 0; i < out.size(); ++i) {
        if (out[i].kind != Tok::Month || out[i].width > 2)
            continue;
        bool minute = false;
        // The nearest token that is not literal decides on each side: mm becomes minutes in h:mm
        // through the hour before it and in mm:ss through the second after it, but stays a month
        // in yyyy-mm-dd.
        for (size_t j = i; j-- > 0;) {
            if (out[j].kind == Tok::Literal)
                continue;
            minute = out[j].kind == Tok::Hour || out[j].kind == Tok::ElapsedHour;
            break;
        }
        for (size_t j = i + 1; !minute && j < out.size(); ++j) {
            if (out[j].kind == Tok::Literal)
                continue;
            minute = out[j].kind == Tok::Second || out[j].kind == Tok::ElapsedSecond;
            break;
        }
        if (minute)
            out[i].kind = Tok::Minute;
    }
    for (Token& t : out)
        if (t.kind == Tok::Month && t.width > 2)
            t.kind = Tok::MonthName;
    s.tokens = std::move(out);
    // An @ in a date section does not make it a text section.
    s.isText = false;
}

// A number section: a comma between digit placeholders groups thousands, commas after the
// last placeholder scale by 1000, any other comma is literal.
void readNumberTokens(Section& s) {
    std::vector<Token> out;
    bool seenPoint = false;
    for (size_t i = 0; i < s.tokens.size(); ++i) {
        Token t = s.tokens[i];
        if (t.kind == Tok::Point)
            seenPoint = true;
        if (t.kind == Tok::Group) {
            const bool before = !out.empty() && (NumberFormat::isPlaceholder(out.back().kind) ||
                                                 out.back().kind == Tok::Group);
            size_t j = i + 1;
            while (j < s.tokens.size() && s.tokens[j].kind == Tok::Group)
                ++j;
            const bool after = j < s.tokens.size() && NumberFormat::isPlaceholder(s.tokens[j].kind);
            // In #,##0 the comma sits between placeholders and only sets grouping; after a decimal
            // point, as in 0.0,0, it becomes text instead.
            if (before && after && !seenPoint) {
                s.grouping = true;
                continue;
            }
            if (before && !after) {
                // The commas of a run are counted at once and i moves past them: 0,, adds 2 to the
                // scale. A point also ends the digits, so 0,.0 adds 1.
                s.scale += int(j - i);
                i = j - 1;
                continue;
            }
            t.kind = Tok::Literal;
        }
        if (t.kind == Tok::Literal && !out.empty() && out.back().kind == Tok::Literal) {
            out.back().text += t.text;
            continue;
        }
        out.push_back(t);
    }
    s.tokens = std::move(out);
}

} // namespace

Section parseSection(const QString& code) {
    Section s = tokenize(code);
    if (s.isDate)
        readDateTokens(s);
    else
        readNumberTokens(s);
    return s;
}

} // namespace xls
