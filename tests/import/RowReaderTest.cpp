#include "import/RowReader.h"

#include "shell/Clock.h"
#include "source/ColumnMapping.h"
#include "source/WorkingTable.h"

#include <QScopeGuard>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

using namespace Qt::Literals::StringLiterals;
using KordonixDB::TUserData;

namespace {

// One data row (table row 1) with the given cells; the record reads column i for field i.
struct Row {
    QStringList cells;
};

// Row 0 stays unfilled, since readings here start at row 1. The table is exactly as wide as the
// list, so a column index used in a mapping must be below cells.size().
WorkingTable tableOf(const QStringList& cells) {
    WorkingTable t;
    t.resize(int(cells.size()), 2);
    for (int c = 0; c < cells.size(); ++c)
        t.setCell(c, 1, cells[c]);
    return t;
}

// The last two texts are the formats of key 1 and key 2, in the order KeysPeriodsAndNamelessRows
// passes them. Under this set a date such as 05.03.2025 is read and 2025-03-05 is not.
const RowReader::RowFormats kFormats{u"0"_s, u"0"_s, u"0"_s};

using Mapped = std::vector<std::pair<FieldCatalogue::Fixed, int>>;

// Reads table row 1 as a run does: the fields of `mapped` in their columns, the cells once,
// then the record.
RowReader::RowFlags readRow(const WorkingTable& t, TUserData& u, const Mapped& mapped,
                            const RowReader::RowFormats& formats = kFormats) {
    ColumnResolution r;
    // -1 means "no column". Zero could not serve for that, as column 0 is a real one and several
    // tests map it.
    r.fixedColumn.fill(-1);
    for (const auto& [field, column] : mapped)
        r.fixedColumn[field] = column;
    // Must come before the record is read: RowReader::readRow gets only the cells, the record and
    // the formats, so the record learns its columns here.
    RowReader::applyColumns(u, r);
    RowReader::RowCells cells;
    cells.read(t, 1, r);
    return RowReader::readRow(cells, u, formats);
}

} // namespace

TEST(SplitFullName, WordsQuotesAndSeparators) {
    const struct {
        QString text;
        QStringList words;
    } cases[] = {
        {u"Иванов  Иван Иванович Лишний"_s, {u"Иванов"_s, u"Иван"_s, u"Иванович"_s, u"Лишний"_s}},
        {u"  Петров\r\nПётр\n"_s, {u"Петров"_s, u"Пётр"_s}},
        {u"\"Мария Анна\" Петрова"_s, {u"\"Мария Анна\""_s, u"Петрова"_s}},
        // An apostrophe opens a quote too: it runs to the next one.
        {u"О'Коннор 'Шон Пол' Ли"_s, {u"О'Коннор 'Шон"_s, u"Пол' Ли"_s}},
        {u"Ким\tЮн"_s, {u"Ким\tЮн"_s}},
        {u"Ли \"Мария Анна"_s, {u"Ли"_s, u"\"Мария Анна"_s}}, // a quote left open runs to the end
        {QString(), {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RowReader::SplitFullName(c.text), c.words) << c.text.toStdString();
}

TEST(ColumnsIntoRecord, EveryFixedEntryFeedsItsField) {
    using F = FieldCatalogue;
    const struct {
        F::Fixed entry;
        // A pointer to member, so that one loop can check every index field by name, both the one
        // expected to change and the ones expected to stay.
        int TUserData::*field;
    } cases[] = {
        {F::LastName, &TUserData::LASTNAMEind},
        {F::FirstName, &TUserData::FIRSTNAMEind},
        {F::MiddleName, &TUserData::MIDDLENAMEind},
        {F::FullName, &TUserData::FulNameind},
        {F::Address, &TUserData::Adressind},
        {F::Position, &TUserData::PositionInd},
        {F::GroupPath, &TUserData::GroupInd},
        {F::Comment, &TUserData::EmpCommentind},
        {F::TabNumber, &TUserData::TabNumberind},
        {F::Key1, &TUserData::KeyInd},
        {F::Key1Start, &TUserData::KeyStartInd},
        {F::Key1End, &TUserData::KeyEndInd},
        {F::SiteCode1, &TUserData::SiteCodInd},
        {F::Key1Comment, &TUserData::KeyCommentind},
        {F::Key2, &TUserData::Key2Ind},
        {F::Key2Start, &TUserData::Key2StartInd},
        {F::Key2End, &TUserData::Key2EndInd},
        {F::SiteCode2, &TUserData::SiteCod2Ind},
        {F::Key2Comment, &TUserData::Key2Commentind},
        {F::Phone, &TUserData::PhoneInd},
        {F::Email, &TUserData::EmailInd},
        {F::LockFlag, &TUserData::LockInd},
        {F::WorkSchedule, &TUserData::SchedulesInd},
        {F::AccessLevel, &TUserData::AcsLevelInd},
        {F::EmployeeId, &TUserData::KxEmpIdInd},
        {F::VehicleName, &TUserData::AutoNameInd},
        {F::VehicleNumber, &TUserData::AutoNumberInd},
        {F::VehicleBrand, &TUserData::AutoBrandind},
        {F::VehicleColor, &TUserData::AutoColorInd},
        {F::VehicleComment, &TUserData::AutoComentInd},
        {F::DeleteByDate, &TUserData::LockValueInd},
        {F::SapGroupId, &TUserData::SapGroupIdInd},
        {F::SapParentGroupId, &TUserData::SapParentGroupIdInd},
    };
    // Entry 0 has no line in the list, hence the minus one. A fixed entry added to the catalogue
    // without a line here stops the test at this point.
    ASSERT_EQ(std::size(cases), std::size_t(F::kFixedCount - 1));
    for (const auto& c : cases) {
        ColumnResolution r;
        r.fixedColumn.fill(-1);
        // Only one entry is mapped per pass, and 7 differs from both -1 and the 3 put into
        // FotoInd, so a 7 found in the record can only have come from this entry.
        r.fixedColumn[c.entry] = 7;
        TUserData u;
        u.FotoInd = 3; // no entry feeds it: back to -1
        RowReader::applyColumns(u, r);
        EXPECT_EQ(u.*c.field, 7) << "entry " << c.entry;
        EXPECT_EQ(u.FotoInd, -1);
        // Counts the listed fields that received the 7. Exactly one shows that the entry does not
        // also leak into another entry's field, which the check of its own field would miss.
        int mapped = 0;
        for (const auto& other : cases)
            mapped += (u.*other.field == 7);
        EXPECT_EQ(mapped, 1) << "entry " << c.entry;
    }
}

// The first three words of the full name become last, first and middle name, and further words are
// dropped. A mapped separate column then wins over its word: "Иванов  Пётр Сергеевич Лишний" with
// " Иван " in the first name column gives Иванов, Иван, Сергеевич. Separate values are trimmed, a
// leading tab included.
TEST(ReadRow, NamesFromFullNameAndSeparateColumns) {
    using F = FieldCatalogue;
    const struct {
        const char* what;
        QStringList cells; // full name, last, first, middle (empty text: column unmapped)
        // These flags, not the cell texts, decide what is mapped. That is how the second case can
        // map an empty middle name column, which wipes the Иванович taken from the full name,
        // while an unmapped column leaves the word in place.
        bool lastMapped, firstMapped, middleMapped;
        QString last, first, middle;
    } cases[] = {
        {"four words, two blanks, first name column",
         {u"Иванов  Пётр Сергеевич Лишний"_s, {}, u" Иван "_s, {}},
         false,
         true,
         false,
         u"Иванов"_s,
         u"Иван"_s,
         u"Сергеевич"_s},
        {"mapped empty middle name column clears it",
         {u"Иванов Иван Иванович"_s, {}, {}, QString()},
         false,
         false,
         true,
         u"Иванов"_s,
         u"Иван"_s,
         QString()},
        {"separate columns only",
         {QString(), u"\tСидоров "_s, u"Олег"_s, u"Павлович"_s},
         true,
         true,
         true,
         u"Сидоров"_s,
         u"Олег"_s,
         u"Павлович"_s},
        {"quoted words kept together",
         {u"'Ван Дер' Берг Ян"_s, {}, {}, {}},
         false,
         false,
         false,
         u"'Ван Дер'"_s,
         u"Берг"_s,
         u"Ян"_s},
    };
    for (const auto& c : cases) {
        const WorkingTable t = tableOf(c.cells);
        TUserData u;
        // The full name is mapped in every case, even where its cell is empty. The column numbers
        // here and below follow the order of the texts in cells.
        Mapped mapped{{F::FullName, 0}};
        if (c.lastMapped)
            mapped.push_back({F::LastName, 1});
        if (c.firstMapped)
            mapped.push_back({F::FirstName, 2});
        if (c.middleMapped)
            mapped.push_back({F::MiddleName, 3});
        readRow(t, u, mapped);
        EXPECT_EQ(u.LASTNAME, c.last) << c.what;
        EXPECT_EQ(u.FIRSTNAME, c.first) << c.what;
        EXPECT_EQ(u.MIDDLENAME, c.middle) << c.what;
    }
}

TEST(ReadRow, LockFlagAndDeletionDate) {
    // One second past midnight on 5 March: a date cell of that day must already count as due,
    // while 06.03.2025 must not.
    Clock::setSource([] { return QDateTime(QDate(2025, 3, 5), QTime(0, 0, 1)); });
    // The clock source outlives the test, so it is given up on every way out; otherwise later
    // tests would run on this fixed time.
    const auto restore = qScopeGuard([] { Clock::setSource({}); });
    const struct {
        QString lock, date;
        bool lockRequested, unlockRequested, deletionDue;
        // The date is kept only when deletion is due. A future date or one in another format
        // leaves this empty and raises no flag.
        QString lockValue;
    } cases[] = {
        {u" 1 "_s, {}, true, false, false, {}},
        {u"0"_s, {}, false, true, false, {}},
        {u"да"_s, {}, false, false, false, {}},
        {{}, u" 05.03.2025 "_s, false, false, true, u"05.03.2025"_s},
        {{}, u"04.03.2025"_s, false, false, true, u"04.03.2025"_s},
        {{}, u"06.03.2025"_s, false, false, false, {}},
        {{}, u"2025-03-05"_s, false, false, false, {}}, // not the selected format
        {u"0"_s, u"01.01.2020"_s, false, true, true, u"01.01.2020"_s},
    };
    // The lock cell and the date are judged independently, so the last case asks for unlocking and
    // deletion together. In the lock cell 1 locks and 0 unlocks after trimming; other text such as
    // "да" does neither.
    for (const auto& c : cases) {
        const WorkingTable t = tableOf({c.lock, c.date});
        TUserData u;
        // A leftover from an earlier row, which must vanish even when the new row brings no due
        // date.
        u.LockValue = u"stale"_s;
        const RowReader::RowFlags f =
            readRow(t, u, {{FieldCatalogue::LockFlag, 0}, {FieldCatalogue::DeleteByDate, 1}});
        const std::string what = (c.lock + u'|' + c.date).toStdString();
        EXPECT_EQ(f.lockRequested, c.lockRequested) << what;
        EXPECT_EQ(f.unlockRequested, c.unlockRequested) << what;
        EXPECT_EQ(f.deletionDue, c.deletionDue) << what;
        EXPECT_EQ(u.LockValue, c.lockValue) << what;
    }
}

// Keys are stored as decimal text: 00FF in format 1 becomes 255, and key 1234 with site 5 in
// format 9 becomes 5 * 65536 + 1234 = 328914. A row without a last name borrows key 1 for it, or
// key 2 if key 1 is empty, and stays nameless if both are.
TEST(ReadRow, KeysPeriodsAndNamelessRows) {
    const struct {
        const char* what;
        QStringList cells; // last name, key 1, site 1, start 1, key 2, end 2
        QString key1Format, key2Format;
        QString last, key, key2, keyStart, key2End;
    } cases[] = {
        {"hex key 1, decimal key 2 with period",
         {u"Иванов"_s, u"00FF"_s, {}, u" 01.02.2024 "_s, u"77"_s, u"31.12.2025"_s},
         u"1"_s,
         u"0"_s,
         u"Иванов"_s,
         u"255"_s,
         u"77"_s,
         u"01.02.2024"_s,
         u"31.12.2025"_s},
        {"key with site code",
         {u"Петров"_s, u"1234"_s, u"5"_s, {}, {}, {}},
         u"9"_s,
         u"0"_s,
         u"Петров"_s,
         QString::number(5 * 65536 + 1234),
         {},
         {},
         {}},
        {"nameless row takes key 1",
         {{}, u"123456"_s, {}, {}, u"99"_s, {}},
         u"0"_s,
         u"0"_s,
         u"123456"_s,
         u"123456"_s,
         u"99"_s,
         {},
         {}},
        {"nameless row with key 2 only",
         {{}, {}, {}, {}, u"99"_s, {}},
         u"0"_s,
         u"0"_s,
         u"99"_s,
         {},
         u"99"_s,
         {},
         {}},
        {"nameless row without keys",
         {u"  "_s, {}, {}, {}, {}, {}},
         u"0"_s,
         u"0"_s,
         {},
         {},
         {},
         {},
         {}},
    };
    for (const auto& c : cases) {
        const WorkingTable t = tableOf(c.cells);
        TUserData u;
        using F = FieldCatalogue;
        // All six columns are mapped in every case, so it is the empty or blank cell, not a
        // missing column, that makes a row nameless.
        readRow(t, u,
                {{F::LastName, 0},
                 {F::Key1, 1},
                 {F::SiteCode1, 2},
                 {F::Key1Start, 3},
                 {F::Key2, 4},
                 {F::Key2End, 5}},
                {u"0"_s, c.key1Format, c.key2Format});
        EXPECT_EQ(u.LASTNAME, c.last) << c.what;
        EXPECT_EQ(u.key, c.key) << c.what;
        EXPECT_EQ(u.key2, c.key2) << c.what;
        EXPECT_EQ(u.KeyStart, c.keyStart) << c.what;
        EXPECT_EQ(u.Key2End, c.key2End) << c.what;
        // The record also carries the date format it was read with.
        EXPECT_EQ(u.DateFormat, u"0"_s) << c.what;
    }
}

// Each key is converted with its own site code: format "9" combines the two.
TEST(ReadRow, EachKeyTakesItsOwnSiteCode) {
    const struct {
        const char* what;
        QStringList cells; // key 1, site 1, key 2, site 2
        QString key, key2;
    } cases[] = {
        {"both sites", {u"1234"_s, u"5"_s, u"99"_s, u"7"_s}, u"328914"_s, u"458851"_s},
        {"site 2 only", {u"1234"_s, {}, u"99"_s, u"7"_s}, {}, u"458851"_s},
        {"site 1 only", {u"1234"_s, u"5"_s, u"99"_s, {}}, u"328914"_s, {}},
    };
    using F = FieldCatalogue;
    for (const auto& c : cases) {
        const WorkingTable t = tableOf(c.cells);
        TUserData u;
        readRow(t, u, {{F::Key1, 0}, {F::SiteCode1, 1}, {F::Key2, 2}, {F::SiteCode2, 3}},
                {u"0"_s, u"9"_s, u"9"_s});
        EXPECT_EQ(u.key, c.key) << c.what;
        EXPECT_EQ(u.key2, c.key2) << c.what;
    }
}

// Identifiers and the found flag of a previous row must not pass to the next one, whereas the
// column index has to survive, so that columns applied once can serve many rows. The number stays
// text: " 007 " loses its blanks but not its zeros.
TEST(ReadRow, ClearsTheRecordButKeepsItsColumns) {
    const WorkingTable t = tableOf({u" 007 "_s});
    TUserData u;
    u.Sid = u"{X}"_s;
    u.Groupid = u"{G}"_s;
    u.ExsistingTab = true;
    readRow(t, u, {{FieldCatalogue::TabNumber, 0}});
    EXPECT_EQ(u.TabNumber, u"007"_s);
    EXPECT_TRUE(u.Sid.isEmpty());
    EXPECT_TRUE(u.Groupid.isEmpty());
    EXPECT_FALSE(u.ExsistingTab);
    EXPECT_EQ(u.TabNumberind, 0);
}

TEST(RowCells, EveryMappedCellOnceByItsFieldAsItStands) {
    using F = FieldCatalogue;
    // Column c holds " c<c> "; each fixed entry reads the column two to its left.
    WorkingTable t;
    // Entries read up to column kFixedCount, so two extra columns keep the last one inside the
    // table. The third row exists only to supply foreign values.
    t.resize(F::kFixedCount + 2, 3);
    for (int c = 0; c < t.columnCount(); ++c) {
        t.setCell(c, 1, u' ' + u"c"_s + QString::number(c) + u' ');
        t.setCell(c, 2, u"other row"_s);
    }
    ColumnResolution r;
    r.fixedColumn.fill(-1);
    // Entry e gets column e + 1, so entry 1 expects " c2 ". Columns 0 and 1 are left for the
    // additional fields and photos.
    for (int e = 1; e < F::kFixedCount; ++e)
        r.fixedColumn[e] = e + 1;
    r.fixedColumn[F::Email] = -1;
    // The second text is the column index. An entry that yields nothing still keeps its place, so
    // {D} is read back at position 3.
    r.AddFieldColumns.add(u"{A}"_s, u"0"_s);
    r.AddFieldColumns.add(u"{B}"_s, u"x"_s);  // not a column: nothing read
    r.AddFieldColumns.add(u"{C}"_s, u"99"_s); // beyond the table
    r.AddFieldColumns.add(u"{D}"_s, u"3"_s);  // a fixed entry's column too
    // Added in the order 2, 1 on purpose: photo(0) must be the first one added, not the one with
    // the lowest number.
    r.PhotoContentColumns.add(u"2"_s, u"1"_s);
    r.PhotoContentColumns.add(u"1"_s, u"0"_s);

    RowReader::RowCells cells;
    cells.read(t, 2, r); // a previous row's values do not stay
    cells.read(t, 1, r);
    for (int e = 1; e < F::kFixedCount; ++e) {
        // The blanks around the text are expected back, because RowCells hands over raw cells and
        // trimming is left to the reading of the record.
        const QString expected =
            e == F::Email ? QString() : u" c"_s + QString::number(e + 1) + u' ';
        EXPECT_EQ(cells[F::Fixed(e)], expected) << "entry " << e;
    }
    const QString additional[] = {u" c0 "_s, {}, {}, u" c3 "_s};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(cells.additionalField(i), additional[i]) << "additional field " << i;
    EXPECT_EQ(cells.photo(0), u" c1 "_s);
    EXPECT_EQ(cells.photo(1), u" c0 "_s);
}
