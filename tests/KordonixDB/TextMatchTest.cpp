// The in-memory form of the database's `=` on texts: exact on the sandbox; on SQL Server
// trailing blanks never count and the collation says whether letter case does.
#include "KordonixDB/TextMatch.h"

#include <gtest/gtest.h>
#include <string>
#include <utility>

using namespace Qt::Literals::StringLiterals;
using namespace KordonixDB;

namespace {

using Kind = TextMatch::Kind;

TEST(TextMatch, EqualTextsPerCollationKindAndTheirKeysAgree) {
    const TextMatch exact(Kind::Exact);
    const TextMatch ci(Kind::PaddedCaseInsensitive);
    const TextMatch cs(Kind::PaddedCaseSensitive);
    // clang-format off
    const struct {
        QString a, b;
        bool exact, ci, cs;
    } cases[] = {
        {u"иванов@mail.ru"_s, u"иванов@mail.ru"_s,   true,  true,  true},
        {u"иванов@mail.ru"_s, u"Иванов@Mail.ru"_s,   false, true,  false},
        {u"иванов@mail.ru"_s, u"иванов@mail.ru  "_s, false, true,  true},
        {u"Иванов@Mail.ru "_s, u"иванов@mail.ru"_s,  false, true,  false},
        {u" иванов@mail.ru"_s, u"иванов@mail.ru"_s,  false, false, false}, // leading blanks count
        {u"ив анов"_s, u"иванов"_s,                  false, false, false},
        {u"иванов\t"_s, u"иванов"_s,                 false, false, false}, // only U+0020 pads
        {u"иванов\u00A0"_s, u"иванов"_s,             false, false, false},
        {u"Ёлкин"_s, u"ёлкин"_s,                     false, true,  false},
        {u"ЁЛКИН "_s, u"ёлкин"_s,                    false, true,  false},
        {u"Ёлкин"_s, u"Елкин"_s,                     false, false, false}, // ё is not е
        {u"А123ВС77"_s, u"а123вс77"_s,               false, true,  false},
        {u"A123BC77"_s, u"А123ВС77"_s,               false, false, false}, // Latin and Cyrillic
        {u"Office"_s, u"OFFICE"_s,                   false, true,  false},
        {u"Office"_s, u"Office "_s,                  false, true,  true},
        {QString(), u"   "_s,                        false, true,  true},
        {QString(), QString(),                       true,  true,  true},
    };
    // clang-format on
    for (const auto& c : cases) {
        const std::string what = (u"["_s + c.a + u"] ["_s + c.b + u"]"_s).toStdString();
        for (const auto& [match, expected] :
             {std::pair{exact, c.exact}, std::pair{ci, c.ci}, std::pair{cs, c.cs}}) {
            const std::string kind = what + " kind " + std::to_string(int(match.kind()));
            EXPECT_EQ(match.equal(c.a, c.b), expected) << kind;
            EXPECT_EQ(match.equal(c.b, c.a), expected) << kind;
            // A hash keyed by key() finds what equal() finds.
            EXPECT_EQ(match.key(c.a) == match.key(c.b), expected) << kind;
        }
    }
}

TEST(TextMatch, KeysAndPathKeys) {
    const TextMatch exact(Kind::Exact);
    const TextMatch ci(Kind::PaddedCaseInsensitive);
    const TextMatch cs(Kind::PaddedCaseSensitive);
    EXPECT_EQ(exact.key(u"Иванов@Mail.ru "_s), u"Иванов@Mail.ru "_s);
    EXPECT_EQ(ci.key(u" Иванов@Mail.ru  "_s), u" иванов@mail.ru"_s);
    EXPECT_EQ(cs.key(u" Иванов@Mail.ru  "_s), u" Иванов@Mail.ru"_s);

    // Each level of a path is keyed on its own; leading blanks of a level count.
    const QString path = u"Цех &Участок  & Смена "_s;
    EXPECT_EQ(exact.pathKey(path), path);
    EXPECT_EQ(ci.pathKey(path), u"цех&участок& смена"_s);
    EXPECT_EQ(cs.pathKey(path), u"Цех&Участок& Смена"_s);
    EXPECT_EQ(ci.pathKey(u"Завод /Цех "_s, u'/'), u"завод/цех"_s);
    EXPECT_EQ(ci.pathKey(QString()), QString());
}

TEST(TextMatch, CaseRuleFromTheCollationName) {
    // clang-format off
    const struct {
        QString collation;
        Kind kind;
    } cases[] = {
        {u"Cyrillic_General_CI_AS"_s,           Kind::PaddedCaseInsensitive},
        {u"Latin1_General_CS_AS"_s,             Kind::PaddedCaseSensitive},
        {u"SQL_Latin1_General_CP1_CI_AS"_s,     Kind::PaddedCaseInsensitive},
        {u"Latin1_General_100_CI_AS_SC_UTF8"_s, Kind::PaddedCaseInsensitive},
        {u"Cyrillic_General_100_CS_AS_KS_WS"_s, Kind::PaddedCaseSensitive},
        {u"Cyrillic_General_CI"_s,              Kind::PaddedCaseInsensitive},
        {u"Cyrillic_General_CS"_s,              Kind::PaddedCaseSensitive},
        {u"cyrillic_general_cs_as"_s,           Kind::PaddedCaseSensitive},
        {u"Latin1_General_BIN"_s,               Kind::PaddedCaseSensitive},
        {u"Cyrillic_General_BIN2"_s,            Kind::PaddedCaseSensitive},
        {u"Latin1_General_CSX"_s,               Kind::PaddedCaseInsensitive}, // no marker
        {QString(),                             Kind::PaddedCaseInsensitive}, // not read
    };
    // clang-format on
    for (const auto& c : cases)
        EXPECT_EQ(TextMatch::forCollation(c.collation).kind(), c.kind) << c.collation.toStdString();
}

} // namespace
