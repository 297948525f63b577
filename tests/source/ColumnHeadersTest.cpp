/*
 * Checks that a stored column mapping keeps pointing at the right fields when the columns of a
 * newly loaded file stand elsewhere. headersOf picks the header texts to keep beside a mapping,
 * follow compares them with the new file's header row and rebuilds the mapping, and logLines and
 * refusalLine put that result into words. suggest needs no stored mapping and works from the
 * header texts alone. Mappings and stored headers are both name-value lists keyed by the
 * zero-based column, and the small helpers below turn them into text and back so that expectations
 * stay readable.
 */
#include "source/ColumnHeaders.h"

#include "source/FieldCatalogue.h"
#include "source/HeaderNames.h"
#include "source/WorkingTable.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// A loaded file as the working table holds it: the mapping row, then `headerLine - 1`
// title rows, the header row and one data row.
WorkingTable loaded(const QStringList& headers, int headerLine = 1) {
    WorkingTable t;
    // With headerLine 3 this gives five rows: 0 for the mapping, 1 and 2 for titles (left empty),
    // 3 for the headers and 4 for data. With headerLine 0 the headers land in the mapping row
    // itself, which is how the "no header row" case is built.
    t.resize(int(headers.size()), headerLine + 2);
    for (int c = 0; c < headers.size(); ++c) {
        t.setCell(c, headerLine, headers[c]);
        t.setCell(c, headerLine + 1, u"v"_s + QString::number(c));
    }
    return t;
}

// Each line reads "column=value", where the value is a catalogue index in a mapping and a header
// text in a header list: "2=9" gives column 2 the entry 9.
NameValueList list(const QStringList& lines) {
    NameValueList l;
    for (const QString& line : lines)
        l.addLine(line);
    return l;
}

// Undoes list() and keeps the order of the items, so comparing the result also checks the order in
// which the entries were produced.
QStringList lines(const NameValueList& l) {
    QStringList out;
    for (const NameValueList::Item& i : l.items())
        out.append(i.name + u'=' + i.value);
    return out;
}

// Writes each entry as index:from>to, so "9:2>0" says that entry 9 went from column 2 to column 0.
// A target of -1 stands for a header that was not found.
QString describe(const QList<ColumnHeaders::Entry>& entries) {
    QStringList out;
    for (const ColumnHeaders::Entry& e : entries)
        out.append(QStringLiteral("%1:%2>%3").arg(e.index).arg(e.from).arg(e.to));
    return out.join(u' ');
}

} // namespace

// The whole header has to match: "Фамилия Имя" contains two known names and still gives 0. That 0
// is also the index of "Не задано", so an unknown header and an explicit "not set" look the same
// to the caller.
TEST(HeaderNames, CommonExportNamesAndCatalogueTexts) {
    using F = FieldCatalogue;
    const struct {
        QString header;
        int entry;
    } cases[] = {
        {u"Фамилия"_s, F::LastName},
        {u"Имя"_s, F::FirstName},
        {u"Отчество"_s, F::MiddleName},
        {u"ФИО"_s, F::FullName},
        {u"Ф.И.О."_s, F::FullName},
        {u"Табельный номер"_s, F::TabNumber},
        {u"Таб. №"_s, F::TabNumber},
        {u"Таб.номер"_s, F::TabNumber},
        {u"Подразделение"_s, F::GroupPath},
        {u"Отдел"_s, F::GroupPath},
        {u"Должность"_s, F::Position},
        {u"Номер карты"_s, F::Key1},
        {u"Карта"_s, F::Key1},
        {u"Телефон"_s, F::Phone},
        {u"E-mail"_s, F::Email},
        {u"Дата начала"_s, F::Key1Start},
        {u"Дата окончания"_s, F::Key1End},
        // The catalogue's own texts.
        {u"Группа\\Путь"_s, F::GroupPath},
        {u"Авто гос. номер"_s, F::VehicleNumber},
        {u"ID родительской группы SAP"_s, F::SapParentGroupId},
        // Compared trimmed, in any letter case, "ё" as "е".
        {u"  фамилия "_s, F::LastName},
        {u"ТАБЕЛЬНЫЙ НОМЕР"_s, F::TabNumber},
        {u"Отчёство"_s, F::MiddleName},
        // Nothing for what names no entry.
        {u"Не задано"_s, 0},
        {u""_s, 0},
        {u"Стаж"_s, 0},
        {u"Фамилия Имя"_s, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HeaderNames::fixedEntryFor(c.header), c.entry) << c.header.toStdString();
}

TEST(ColumnHeaders, StoredHeadersAreThoseOfTheMappedColumns) {
    WorkingTable t =
        loaded({u" Таб. № "_s, u"Фамилия"_s, u"Стаж"_s, u"Табельный\r\nномер"_s, u"Café"_s});
    // Columns 2 ("0") and 5 (beyond the file) take no header, nor does "-1".
    const NameValueList combo = list({u"5=9"_s, u"4=8"_s, u"3=9"_s, u"2=0"_s, u"1=1"_s, u"0=-1"_s});
    // The result keeps the order of the mapping, here 4, 3, 1. The CR LF inside column 3 becomes a
    // single space, and "é", which windows-1251 cannot hold, becomes U+001A. Column 0 has a header
    // but is skipped because its index is -1.
    EXPECT_EQ(lines(ColumnHeaders::headersOf(t, 1, combo)),
              (QStringList{u"4=Caf\u001A"_s, u"3=Табельный номер"_s, u"1=Фамилия"_s}))
        << "trimmed, one line, as the windows-1251 settings file holds it";
    EXPECT_TRUE(ColumnHeaders::headersOf(t, 0, combo).isEmpty()) << "no header row";
    EXPECT_EQ(ColumnHeaders::headerRow(loaded({u"A"_s, u" B "_s}, 3), 3),
              (QStringList{u"A"_s, u"B"_s}))
        << "the last header row";
}

// The stored mapping has Фамилия, Имя and Табельный номер in columns 0, 1 and 2. In the reordered
// file Табельный номер comes first, so entry 9 goes from column 2 to 0 while entries 1 and 2 each
// shift right by one. The new mapping is listed from the last column down, but moved and missing
// follow the old column upwards.
TEST(ColumnHeaders, MappingFollowsTheHeaders) {
    const NameValueList stored = list({u"2=9"_s, u"1=2"_s, u"0=1"_s});
    const NameValueList storedHeaders = list({u"2=Табельный номер"_s, u"1=Имя"_s, u"0=Фамилия"_s});
    // When changed is false the mapping, moved and missing are expected empty, so an empty mapping
    // then means "keep the stored one" and not "nothing is mapped". An entry that stays in its
    // column appears in the new mapping but not in moved: with "a mapped column lost", entry 1
    // remains in column 0 and only 9:2>1 is reported. Where headers repeat, the lowest old column
    // claims first: entry 8 from column 0 takes file column 1, then entry 14 from column 1 takes
    // file column 2.
    const struct Case {
        const char* name;
        QStringList file;
        int headerLine;
        NameValueList combo, headers;
        bool changed;
        QStringList mapping; // column=index, last column first
        QString moved, missing;
    } cases[] = {
        {"same headers",
         {u"Фамилия"_s, u"Имя"_s, u"Табельный номер"_s, u"Новая"_s},
         1,
         stored,
         storedHeaders,
         false,
         {},
         {},
         {}},
        {"same up to case, blanks and ё",
         {u" ФАМИЛИЯ"_s, u"имя "_s, u"Табельный номер"_s, u"СЧЕТ"_s},
         1,
         list({u"3=8"_s, u"2=9"_s, u"1=2"_s, u"0=1"_s}),
         list({u"3=Счёт"_s, u"2=Табельный номер"_s, u"1=Имя"_s, u"0=Фамилия"_s}),
         false,
         {},
         {},
         {}},
        {"reordered",
         {u"Табельный номер"_s, u"Фамилия"_s, u"Имя"_s},
         1,
         stored,
         storedHeaders,
         true,
         {u"2=2"_s, u"1=1"_s, u"0=9"_s},
         u"1:0>1 2:1>2 9:2>0"_s,
         {}},
        {"a column added in front",
         {u"Стаж"_s, u"фамилия"_s, u"Имя"_s, u"Табельный номер"_s},
         1,
         stored,
         storedHeaders,
         true,
         {u"3=9"_s, u"2=2"_s, u"1=1"_s},
         u"1:0>1 2:1>2 9:2>3"_s,
         {}},
        {"a mapped column lost",
         {u"Фамилия"_s, u"Табельный номер"_s},
         1,
         stored,
         storedHeaders,
         true,
         {u"1=9"_s, u"0=1"_s},
         u"9:2>1"_s,
         u"2:1>-1"_s},
        {"no header row",
         {u"Табельный номер"_s, u"Фамилия"_s, u"Имя"_s},
         0,
         stored,
         storedHeaders,
         false,
         {},
         {},
         {}},
        {"no stored headers",
         {u"Табельный номер"_s, u"Фамилия"_s, u"Имя"_s},
         1,
         stored,
         {},
         false,
         {},
         {},
         {}},
        {"headers below title rows",
         {u"Табельный номер"_s, u"Фамилия"_s, u"Имя"_s},
         3,
         stored,
         storedHeaders,
         true,
         {u"2=2"_s, u"1=1"_s, u"0=9"_s},
         u"1:0>1 2:1>2 9:2>0"_s,
         {}},
        // Two stored headers for one column: the second is not found.
        {"two stored headers, one column",
         {u"Имя"_s, u"Фамилия"_s},
         1,
         list({u"1=2"_s, u"0=1"_s}),
         list({u"1=Фамилия"_s, u"0=Фамилия"_s}),
         true,
         {u"1=1"_s},
         u"1:0>1"_s,
         u"2:1>-1"_s},
        // Repeated headers in the file take the stored entries in order.
        {"repeated headers",
         {u"Имя"_s, u"Комментарий"_s, u"Комментарий"_s},
         1,
         list({u"1=14"_s, u"0=8"_s, u"2=2"_s}),
         list({u"1=Комментарий"_s, u"0=Комментарий"_s, u"2=Имя"_s}),
         true,
         {u"2=14"_s, u"1=8"_s, u"0=2"_s},
         u"8:0>1 14:1>2 2:2>0"_s,
         {}},
        // An empty stored header stays while every other header stands where it was...
        {"empty header, others in place",
         {u"Фамилия"_s, u"Стаж"_s},
         1,
         list({u"1=9"_s, u"0=1"_s}),
         list({u"1="_s, u"0=Фамилия"_s}),
         false,
         {},
         {},
         {}},
        // ... and is left out once they move; a column without a stored header likewise.
        {"empty header, others moved",
         {u"Стаж"_s, u"Фамилия"_s},
         1,
         list({u"1=9"_s, u"0=1"_s, u"2=2"_s}),
         list({u"1="_s, u"0=Фамилия"_s}),
         true,
         {u"1=1"_s},
         u"1:0>1"_s,
         u"9:1>-1 2:2>-1"_s},
    };
    for (const Case& c : cases) {
        // The cases share the same assertions, so the name is what tells in a failure message
        // which of them broke.
        SCOPED_TRACE(c.name);
        const WorkingTable t = loaded(c.file, c.headerLine);
        const ColumnHeaders::Followed f =
            ColumnHeaders::follow(t, c.headerLine, c.combo, c.headers);
        EXPECT_EQ(f.changed, c.changed);
        // Compared as ordered text, so a correct mapping listed in another column order fails too.
        EXPECT_EQ(lines(f.ComboInd), c.mapping);
        EXPECT_EQ(describe(f.moved), c.moved);
        EXPECT_EQ(describe(f.missing), c.missing);
    }
}

// The stored header "Фамилия" matches " ФАМИЛИЯ " despite case and blanks, but the returned list
// carries the file's own spelling, trimmed, under the new column numbers.
TEST(ColumnHeaders, FollowedMappingKeepsTheFilesHeaders) {
    const WorkingTable t = loaded({u"Табельный номер"_s, u" ФАМИЛИЯ "_s});
    const ColumnHeaders::Followed f = ColumnHeaders::follow(
        t, 1, list({u"1=9"_s, u"0=1"_s}), list({u"1=Табельный номер"_s, u"0=Фамилия"_s}));
    EXPECT_EQ(lines(f.ComboHeaders), (QStringList{u"1=ФАМИЛИЯ"_s, u"0=Табельный номер"_s}));
}

TEST(ColumnHeaders, LogAndRefusalTexts) {
    FieldCatalogue cat;
    const WorkingTable t = loaded({u"Таб. №"_s, u"Фамилия"_s});
    // Entry 1 moves from column 0 to 1 and entry 9 from 1 to 0, while Имя and Примечание have no
    // column in the file. Index 40 is beyond the catalogue, which has no additional fields here.
    const ColumnHeaders::Followed f =
        ColumnHeaders::follow(t, 1, list({u"2=2"_s, u"1=9"_s, u"0=1"_s, u"3=40"_s}),
                              list({u"3=Примечание"_s, u"2=Имя"_s, u"1=Таб. №"_s, u"0=Фамилия"_s}));
    // The general line comes first, then the moves, then the headers not found. Column numbers are
    // one-based in the text, so column 1 is printed as "колонку 2", and an index without a
    // catalogue text is printed as its number, "40".
    EXPECT_EQ(ColumnHeaders::logLines(f, cat),
              (QStringList{
                  u"Колонки файла отличаются от сохранённых: сопоставление полей следует "
                  u"заголовкам колонок"_s,
                  u"Поле «Фамилия» перенесено в колонку 2 по заголовку «Фамилия»"_s,
                  u"Поле «Табельный номер» перенесено в колонку 1 по заголовку «Таб. №»"_s,
                  u"Заголовок «Имя» поля «Имя» не найден в файле"_s,
                  u"Заголовок «Примечание» поля «40» не найден в файле"_s,
              }));
    // Only the missing headers are named, joined by commas in the order of the missing list; moved
    // columns are not mentioned.
    EXPECT_EQ(ColumnHeaders::refusalLine(f),
              u"Автоматический импорт не выполнен: в файле нет колонок с заголовками Имя, "
              u"Примечание"_s);
}

TEST(ColumnHeaders, SuggestionFromTheHeaderRow) {
    FieldCatalogue cat;
    const int extra = cat.add(u"Дата увольнения"_s);
    const WorkingTable t = loaded({u"№ п/п"_s, u"Ф.И.О."_s, u"Таб. №"_s, u"Отдел"_s,
                                   u"Подразделение"_s, u"дата увольнения"_s, u""_s, u"E-mail"_s});
    // The result goes from column to entry and leaves out columns whose header names nothing, here
    // "№ п/п" and the empty one. Additional fields are found by their catalogue text in any letter
    // case, so "дата увольнения" gives the index returned by add.
    const QMap<int, int> s = ColumnHeaders::suggest(t, 1, cat);
    const QMap<int, int> expected{{1, FieldCatalogue::FullName},
                                  {2, FieldCatalogue::TabNumber},
                                  {3, FieldCatalogue::GroupPath}, // the leftmost of two
                                  {5, extra},
                                  {7, FieldCatalogue::Email}};
    EXPECT_EQ(s, expected);
    EXPECT_TRUE(ColumnHeaders::suggest(t, 0, cat).isEmpty()) << "no header row";
    // With two columns in the file, "9=1" lies outside but "1=9" is inside and has a real entry,
    // which is enough.
    EXPECT_TRUE(ColumnHeaders::mapsAnyColumn(list({u"9=1"_s, u"1=9"_s}), 2));
    // Columns 1 and 0 are within the file here, but the indexes 0 and -1 map nothing, so they do
    // not count either.
    EXPECT_FALSE(ColumnHeaders::mapsAnyColumn(list({u"9=1"_s, u"1=0"_s, u"0=-1"_s}), 2))
        << "only entries beyond the file's columns";
}
