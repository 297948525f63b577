/*
 * Checks how the texts in row 0 of a working table become column numbers and how a stored mapping
 * is written back into that row. The catalogue translates between field texts and indexes. resolve
 * goes from the row's texts to a column per field, restore goes from stored indexes to texts, and
 * mappingByColumn reads the row back as indexes.
 */
#include "source/ColumnMapping.h"

#include "source/WorkingTable.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

WorkingTable tableWithMapping(const QStringList& mapping) {
    WorkingTable t;
    // Row 0 holds the mapping texts; the second row stays empty, since resolving looks at the
    // texts of the mapping row.
    t.resize(int(mapping.size()), 2);
    for (int c = 0; c < mapping.size(); ++c)
        t.setCell(c, 0, mapping[c]);
    return t;
}

} // namespace

TEST(FieldCatalogue, FixedEntriesAndCaseInsensitiveLookup) {
    FieldCatalogue cat;
    // The fixed entries take indexes 0 to 33, so the first added field gets 34. The stored index
    // 40 used further down therefore lies beyond a fresh catalogue.
    ASSERT_EQ(cat.count(), 34);
    EXPECT_EQ(cat.text(0), u"Не задано"_s);
    EXPECT_EQ(cat.text(FieldCatalogue::GroupPath), u"Группа\\Путь"_s);
    EXPECT_EQ(cat.text(FieldCatalogue::SapParentGroupId), u"ID родительской группы SAP"_s);
    EXPECT_EQ(cat.indexOf(u"табельный НОМЕР"_s), int(FieldCatalogue::TabNumber));
    // An unknown text gives -1, which stays distinct from 0, the index of "Не задано".
    EXPECT_EQ(cat.indexOf(u"нет такого"_s), -1);
    // An additional field named like a fixed entry resolves to the fixed one.
    const int extra = cat.add(u"фамилия"_s);
    EXPECT_EQ(extra, 34);
    EXPECT_EQ(cat.indexOf(u"Фамилия"_s), int(FieldCatalogue::LastName));
}

TEST(ColumnMapping, ResolutionRules) {
    FieldCatalogue cat;
    const int photo = cat.add(u"Фото сотрудника"_s);
    const int field = cat.add(u"Дата увольнения"_s);
    NameValueList addFieldIndex, photoIndex;
    // The key is the catalogue index and the value is the field's own identifier. resolve answers
    // under that identifier, which is why the columns are looked up by "{F1}" below and not by
    // index.
    addFieldIndex.add(QString::number(field), u"{F1}"_s);
    photoIndex.add(QString::number(photo), u"1"_s);

    struct Case {
        QStringList mapping;
        FieldCatalogue::Fixed entry;
        int expectedColumn;
        QString addFieldColumn; // of {F1}
        QString photoColumn;    // of photo 1
    } cases[] = {
        // A fixed entry chosen twice: the leftmost column.
        {{u"Имя"_s, u"Не задано"_s, u"Фамилия"_s, u"x"_s, u"x"_s, u"Фамилия"_s},
         FieldCatalogue::LastName,
         2,
         {},
         {}},
        // An additional field or photo chosen twice: the rightmost column.
        {{u"Дата увольнения"_s, u"Фото сотрудника"_s, u"дата увольнения"_s, u"Фото сотрудника"_s},
         FieldCatalogue::LastName,
         -1,
         u"2"_s,
         u"3"_s},
        // Letter case does not matter; an unknown text maps nothing.
        {{u"ТАБЕЛЬНЫЙ НОМЕР"_s, u"что-то"_s, u""_s}, FieldCatalogue::TabNumber, 0, {}, {}},
    };
    // In the first case Фамилия stands in columns 2 and 5 and resolves to 2. In the second the
    // additional field stands in 0 and 2 and resolves to 2, and the photo in 1 and 3 resolves to
    // 3.
    for (const Case& c : cases) {
        const ColumnResolution r =
            ColumnMapping::resolve(tableWithMapping(c.mapping), cat, addFieldIndex, photoIndex);
        EXPECT_EQ(r.column(c.entry), c.expectedColumn) << c.mapping.join(u',').toStdString();
        // Columns of additional fields and photos are held as text, and a field that no column
        // names reads as an empty string, not as -1.
        EXPECT_EQ(r.AddFieldColumns.valueOr(u"{F1}"_s), c.addFieldColumn);
        EXPECT_EQ(r.PhotoContentColumns.valueOr(u"1"_s), c.photoColumn);
        // No case maps Email, so it must give -1 whatever else is mapped.
        EXPECT_EQ(r.column(FieldCatalogue::Email), -1);
    }
}

TEST(ColumnMapping, RestoreFromStoredIndexes) {
    FieldCatalogue cat;
    NameValueList combo;
    // Each pair is one kind of stored value for a table of five columns: a valid index, -1, an
    // index beyond the catalogue, text that is no number, and a column outside the table. Column 4
    // has no pair at all and must still read "Не задано".
    for (const auto& [col, idx] : {std::pair{u"0"_s, u"9"_s},
                                   {u"1"_s, u"-1"_s},
                                   {u"2"_s, u"40"_s},
                                   {u"3"_s, u"abc"_s},
                                   {u"9"_s, u"1"_s}})
        combo.add(col, idx);
    struct Case {
        ColumnMapping::BeyondCatalogue beyond;
        QString column2;
    } cases[] = {{ColumnMapping::BeyondCatalogue::NotSet, u"Не задано"_s},
                 {ColumnMapping::BeyondCatalogue::Empty, QString()}};
    for (const Case& c : cases) {
        WorkingTable t;
        t.resize(5, 3);
        ColumnMapping::restore(t, cat, combo, c.beyond);
        EXPECT_EQ(t.cell(0, 0), u"Табельный номер"_s);
        EXPECT_EQ(t.cell(1, 0), u"Не задано"_s);
        EXPECT_EQ(t.cell(2, 0), c.column2);
        EXPECT_EQ(t.cell(3, 0), u"Не задано"_s);
        EXPECT_EQ(t.cell(4, 0), u"Не задано"_s);
        EXPECT_EQ(t.columnCount(), 5) << "stored entries beyond the table are ignored";
        // Reading the row back gives 0 for "Не задано" but -1 for an empty text, so the two ways
        // of treating index 40 remain distinguishable afterwards.
        EXPECT_EQ(ColumnMapping::mappingByColumn(t, cat),
                  (QList<int>{9, 0, c.column2.isEmpty() ? -1 : 0, 0, 0}));
    }
}
