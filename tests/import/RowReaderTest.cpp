#include "import/RowReader.h"

#include "shell/Clock.h"
#include "source/ColumnMapping.h"
#include "source/WorkingTable.h"

#include <QScopeGuard>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using KordonixDB::TUserData;

namespace {

// One data row (table row 1) with the given cells; the record reads column i for field i.
struct Row {
    QStringList cells;
};

WorkingTable tableOf(const QStringList& cells) {
    WorkingTable t;
    t.resize(int(cells.size()), 2);
    for (int c = 0; c < cells.size(); ++c)
        t.setCell(c, 1, cells[c]);
    return t;
}

const RowReader::RowFormats kFormats{u"0"_s, u"0"_s, u"0"_s};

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
        {QString(), {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RowReader::SplitFullName(c.text), c.words) << c.text.toStdString();
}

TEST(ColumnsIntoRecord, EveryFixedEntryFeedsItsField) {
    using F = FieldCatalogue;
    const struct {
        F::Fixed entry;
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
    ASSERT_EQ(std::size(cases), std::size_t(F::kFixedCount - 1));
    for (const auto& c : cases) {
        ColumnResolution r;
        r.fixedColumn.fill(-1);
        r.fixedColumn[c.entry] = 7;
        TUserData u;
        u.FotoInd = 3; // no entry feeds it: back to -1
        RowReader::applyColumns(u, r);
        EXPECT_EQ(u.*c.field, 7) << "entry " << c.entry;
        EXPECT_EQ(u.FotoInd, -1);
        int mapped = 0;
        for (const auto& other : cases)
            mapped += (u.*other.field == 7);
        EXPECT_EQ(mapped, 1) << "entry " << c.entry;
    }
}

TEST(ReadRow, NamesFromFullNameAndSeparateColumns) {
    const struct {
        const char* what;
        QStringList cells; // full name, last, first, middle (empty text: column unmapped)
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
        u.FulNameind = 0;
        u.LASTNAMEind = c.lastMapped ? 1 : -1;
        u.FIRSTNAMEind = c.firstMapped ? 2 : -1;
        u.MIDDLENAMEind = c.middleMapped ? 3 : -1;
        RowReader::readRow(t, 1, u, kFormats);
        EXPECT_EQ(u.LASTNAME, c.last) << c.what;
        EXPECT_EQ(u.FIRSTNAME, c.first) << c.what;
        EXPECT_EQ(u.MIDDLENAME, c.middle) << c.what;
    }
}

TEST(ReadRow, LockFlagAndDeletionDate) {
    Clock::setSource([] { return QDateTime(QDate(2025, 3, 5), QTime(0, 0, 1)); });
    const auto restore = qScopeGuard([] { Clock::setSource({}); });
    const struct {
        QString lock, date;
        bool lockRequested, unlockRequested, deletionDue;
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
    for (const auto& c : cases) {
        const WorkingTable t = tableOf({c.lock, c.date});
        TUserData u;
        u.LockInd = 0;
        u.LockValueInd = 1;
        u.LockValue = u"stale"_s;
        const RowReader::RowFlags f = RowReader::readRow(t, 1, u, kFormats);
        const std::string what = (c.lock + u'|' + c.date).toStdString();
        EXPECT_EQ(f.lockRequested, c.lockRequested) << what;
        EXPECT_EQ(f.unlockRequested, c.unlockRequested) << what;
        EXPECT_EQ(f.deletionDue, c.deletionDue) << what;
        EXPECT_EQ(u.LockValue, c.lockValue) << what;
    }
}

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
        u.LASTNAMEind = 0;
        u.KeyInd = 1;
        u.SiteCodInd = 2;
        u.KeyStartInd = 3;
        u.Key2Ind = 4;
        u.Key2EndInd = 5;
        RowReader::readRow(t, 1, u, {u"0"_s, c.key1Format, c.key2Format});
        EXPECT_EQ(u.LASTNAME, c.last) << c.what;
        EXPECT_EQ(u.key, c.key) << c.what;
        EXPECT_EQ(u.key2, c.key2) << c.what;
        EXPECT_EQ(u.KeyStart, c.keyStart) << c.what;
        EXPECT_EQ(u.Key2End, c.key2End) << c.what;
        EXPECT_EQ(u.DateFormat, u"0"_s) << c.what;
    }
}

TEST(ReadRow, ClearsTheRecordButKeepsItsColumns) {
    const WorkingTable t = tableOf({u" 007 "_s});
    TUserData u;
    u.TabNumberind = 0;
    u.Sid = u"{X}"_s;
    u.Groupid = u"{G}"_s;
    u.ExsistingTab = true;
    RowReader::readRow(t, 1, u, kFormats);
    EXPECT_EQ(u.TabNumber, u"007"_s);
    EXPECT_TRUE(u.Sid.isEmpty());
    EXPECT_TRUE(u.Groupid.isEmpty());
    EXPECT_FALSE(u.ExsistingTab);
    EXPECT_EQ(u.TabNumberind, 0);
}
