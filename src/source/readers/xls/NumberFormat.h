#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>
#include <vector>

namespace xls {

// What rendering takes from the system's locale, gathered once per workbook.
struct FormatLocale {
    explicit FormatLocale(const QLocale& locale = QLocale());
    QString decimal;
    QString group;
    QString minus = QStringLiteral("-");
    QString trueText, falseText; // how a logical value shows
    QString dateSeparator;       // what '/' shows as in a date
    QString longDate, longTime;  // the system formats that [$-F800] and [$-F400] ask for
    QString shortDate;           // the locale's short date as a format code ("dd.mm.yyyy")
    QStringList monthLong, monthLongStandalone, monthShort, monthShortStandalone, dayLong, dayShort;
};

// The code of a built-in number format (ids 0-49), with the locale-dependent date formats
// taken from `locale`; an empty text for an id without a built-in code.
QString builtinFormatCode(int id, const FormatLocale& locale);

// One number-format code, parsed once and applied to many values, as the spreadsheet
// displays them: up to four sections with conditions, digit placeholders, grouping and
// scaling, percent, scientific, fractions, dates, times and elapsed time. Colours and fill
// are ignored. Never throws: an unusable code renders like General.
class NumberFormat {
public:
    explicit NumberFormat(const QString& code, const FormatLocale& locale = FormatLocale());

    QString format(double value, bool date1904, const FormatLocale& locale) const;
    // A text cell: the text section (the fourth, or a single section holding @) or the text.
    QString formatText(const QString& text) const;
    bool isDate() const; // the first section shows a date or time

    // The General rendering: up to 15 significant digits, exponent form for very large or
    // very small magnitudes.
    static QString general(double value, const FormatLocale& locale);

    enum class Tok : quint8 {
        Literal,
        Zero,
        Hash,
        Question,
        Point,
        Group,
        Percent,
        Exp,
        Slash,
        Denominator,
        Year2,
        Year4,
        Month,
        MonthName,
        Day,
        DayName,
        Hour,
        Minute,
        Second,
        FracSecond,
        AmPm,
        ElapsedHour,
        ElapsedMinute,
        ElapsedSecond,
        Text,
        General
    };
    // A digit placeholder: "0", "#" or "?".
    static bool isPlaceholder(Tok t) {
        return t == Tok::Zero || t == Tok::Hash || t == Tok::Question;
    }
    struct Token {
        Tok kind;
        int width = 0; // code letters, or digits of a fixed denominator
        QString text;  // literal text; "+" or "-" for Exp; AM/PM spelling
    };
    enum class Cond : quint8 { None, Lt, Le, Gt, Ge, Eq, Ne };
    struct Section {
        std::vector<Token> tokens;
        Cond cond = Cond::None;
        double condValue = 0;
        bool isDate = false, isText = false, isGeneral = false, hasAmPm = false;
        bool grouping = false;
        int scale = 0; // trailing commas: divide by 1000 each
        int percent = 0;
    };

private:
    const Section* pick(double value, bool& showMinus) const;
    QString number(const Section& s, double value, const FormatLocale& locale) const;
    QString date(const Section& s, double value, bool date1904, const FormatLocale& locale) const;

    std::vector<Section> m_sections;
};

} // namespace xls
