// Name=value lists, the form of every id map: names match without letter case (Cyrillic
// included) and the first match wins.
#include "shell/NameValueList.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

TEST(NameValueList, NamesMatchWithoutLetterCaseAndTheFirstWins) {
    NameValueList list;
    list.addLine(u"Головной офис&Бухгалтерия={10000000-0000-0000-0000-000000000011}"_s);
    list.addLine(u"ГОЛОВНОЙ ОФИС&БУХГАЛТЕРИЯ=второй"_s);
    // Only the first "=" separates name and value, so this line has the value "a=b".
    list.addLine(u"{abcdef00-0000-0000-0000-000000000001}=a=b"_s);
    const struct {
        QString name;
        std::optional<QString> value;
    } cases[] = {
        {u"головной офис&бухгалтерия"_s, u"{10000000-0000-0000-0000-000000000011}"_s},
        {u"{ABCDEF00-0000-0000-0000-000000000001}"_s, u"a=b"_s},
        {u"Головной офис"_s, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(list.value(c.name), c.value) << c.name.toStdString();

    // Changes the first match in place: the count stays 3 and the second item, whose name differs
    // only in case, keeps its value.
    list.setValue(u"головной ОФИС&бухгалтерия"_s, u"новый"_s);
    EXPECT_EQ(list.count(), 3);
    EXPECT_EQ(list.items()[0].value, u"новый"_s);
    EXPECT_EQ(list.items()[1].value, u"второй"_s);
}

TEST(NameValueList, AppendedAndClearedItemsKeepTheLookupInStep) {
    NameValueList list;
    list.add(u"Склад"_s, u"1"_s);
    list.setValue(u"ЦЕХ"_s, u"2"_s); // none yet: appended
    list.add(u"цех"_s, u"3"_s);
    EXPECT_EQ(list.lines(), QStringList({u"Склад=1"_s, u"ЦЕХ=2"_s, u"цех=3"_s}));
    EXPECT_EQ(list.indexOfName(u"Цех"_s), 1);

    list.clear();
    EXPECT_FALSE(list.hasName(u"склад"_s));
    list.add(u"Цех"_s, u"4"_s);
    EXPECT_EQ(list.indexOfName(u"ЦЕХ"_s), 0);
    EXPECT_EQ(list.indexOfName(u"Цех"_s), 0); // found before the clear at 1
    EXPECT_EQ(list.valueOr(u"склад"_s, u"нет"_s), u"нет"_s);

    NameValueList same;
    same.addLine(u"Цех=4"_s);
    EXPECT_EQ(list, same);
    same.setValue(u"цех"_s, u"5"_s);
    EXPECT_FALSE(list == same);
}

TEST(NameValueList, AKeyRuleReindexesTheItemsAndOutlivesClear) {
    NameValueList list;
    list.add(u"Цех "_s, u"1"_s);
    list.add(u"цех"_s, u"2"_s);
    EXPECT_EQ(list.valueOr(u"ЦЕХ"_s), u"2"_s); // the default: letter case only
    // Trailing blanks cut: both names now share a key, and the first item wins.
    list.setKeyRule([](const QString& name) {
        QString key = name.toCaseFolded();
        while (key.endsWith(u' '))
            key.chop(1);
        return key;
    });
    EXPECT_EQ(list.valueOr(u"ЦЕХ  "_s), u"1"_s);
    EXPECT_EQ(list.valueOr(u"ЦЕХ"_s), u"1"_s); // found before the rule at the second item
    list.clear();
    list.add(u"Склад  "_s, u"3"_s);
    EXPECT_EQ(list.valueOr(u"склад"_s), u"3"_s);
    list.setKeyRule({});
    EXPECT_FALSE(list.hasName(u"склад"_s));
    EXPECT_EQ(list.valueOr(u"СКЛАД  "_s), u"3"_s);
}

} // namespace
