#include "KordonixDB/Contacts.h"

#include "DbTest.h"
#include "KordonixDB/AdditionalFields.h"
#include "KordonixDB/Vehicles.h"

using namespace Qt::Literals::StringLiterals;
using namespace KordonixDB;

namespace {

// These ids carry braces, 38 characters, while the tables hold the 36-character form without them.
// The last digit tells the two employees apart, and the helpers below print only that digit.
const QString kAnna = u"{70000000-0000-0000-0000-000000000001}"_s;
const QString kBoris = u"{70000000-0000-0000-0000-000000000002}"_s;
const QString kNoteField = u"{30000000-0000-0000-0000-000000000002}"_s;  // kind 0
const QString kGradeField = u"{30000000-0000-0000-0000-000000000003}"_s; // kind 1
const QString kHiredField = u"{30000000-0000-0000-0000-000000000004}"_s; // kind 3

// Adds two employees to what DbTest sets up and offers helpers that flatten a table into one
// comparable line of text.
class ContactsTest : public DbTest {
protected:
    void SetUp() override {
        // The base set-up has to run first, because the insert below already uses the sandbox.
        DbTest::SetUp();
        sandbox->exec(
            u"INSERT INTO EMPLOYEE (_id, LastName, EmployeeGroupID) VALUES "
            "('70000000-0000-0000-0000-000000000001', 'Анна', "
            "'10000000-0000-0000-0000-000000000011'), "
            "('70000000-0000-0000-0000-000000000002', 'Борис', '10000000-0000-0000-0000-000000000011')"_s);
    }
    // Each row becomes employee:country/city/number:ordinal:description:type, ordered by employee
    // and ordinal. The inner SELECT does the ordering before GROUP_CONCAT joins the rows. In a
    // 36-character id, substr from 36 leaves the last digit, so Anna's rows start with 1 and
    // Boris's with 2.
    QString phones() {
        return sandbox->scalar(
            u"SELECT GROUP_CONCAT(x, ',') FROM (SELECT substr(EmployeeId, 36) || ':' || "
            u"CountryCode || "
            "'/' || CityCode || '/' || Number || ':' || Ordinal || ':' || Description || ':' || "
            "NumberType AS x FROM PhoneNumbers ORDER BY EmployeeId, Ordinal)"_s);
    }
    // The table name is pasted into the SQL, so pass only fixed names. An empty table gives NULL
    // from GROUP_CONCAT, which the tests compare with an empty QString.
    QString values(const QString& table) {
        return sandbox->scalar(
            u"SELECT GROUP_CONCAT(x, ',') FROM (SELECT substr(EmployeeId, 36) || ':' || Value AS x "
            "FROM %1 ORDER BY EmployeeId)"_s.arg(table));
    }
};
KX_BOTH_DRIVERS(ContactsTest);

TEST_P(ContactsTest, PhonesAreUpdatedInPlaceOrAddedWithTheNextOrdinal) {
    // The first three texts name the number to replace, the last three the number to store, with
    // the description between them. No row matches yet, so this call adds one.
    const QString first = SavePhone(db(), kAnna, u"+7"_s, u"916"_s, u"1234567"_s, u"Моб"_s, u"+7"_s,
                                    u"916"_s, u"1234567"_s);
    ASSERT_EQ(first.size(), 38);
    // Without an old number the call adds a row, and it gets the next ordinal, 2.
    const QString second =
        SavePhone(db(), kAnna, {}, {}, {}, u"Раб"_s, u"+7"_s, u"495"_s, u"7654321"_s);
    // Saving the same number again must find the existing row and return its id, not add a
    // duplicate.
    EXPECT_EQ(SavePhone(db(), kAnna, u"+7"_s, u"916"_s, u"1234567"_s, u"Моб"_s, u"+7"_s, u"916"_s,
                        u"1234567"_s),
              first);
    // The old number given here is not stored for Anna, so the call falls back to adding a row,
    // with ordinal 3.
    const QString third = SavePhone(db(), kAnna, u"+7"_s, u"903"_s, u"1111111"_s, u"Доп"_s, u"+7"_s,
                                    u"903"_s, u"1111111"_s);
    // Boris has the same number as Anna, but matching and ordinals are per employee: he gets a row
    // of his own with ordinal 1.
    SavePhone(db(), kBoris, u"+7"_s, u"916"_s, u"1234567"_s, u"Моб"_s, u"+7"_s, u"916"_s,
              u"1234567"_s);
    EXPECT_EQ(phones(),
              u"1:+7/916/1234567:1:Моб:0,1:+7/495/7654321:2:Раб:0,1:+7/903/1111111:3:Доп:0,"
              "2:+7/916/1234567:1:Моб:0"_s);
    // A changed number replaces the old one on its row; codes only when given.
    EXPECT_EQ(
        SavePhone(db(), kAnna, u"+7"_s, u"495"_s, u"7654321"_s, {}, {}, u"499"_s, u"2222222"_s),
        second);
    // The returned id has braces and the column does not, so mid(1, 36) strips them. The country
    // code was left empty in the call and stays +7, while city and number change.
    EXPECT_EQ(sandbox->scalar(
                  u"SELECT CountryCode || CityCode || Number FROM PhoneNumbers WHERE _id = '"_s +
                  second.mid(1, 36) + u"'"_s),
              u"+74992222222"_s);
    // With no new number, or with no employee, nothing is saved and the id is empty.
    EXPECT_EQ(SavePhone(db(), kAnna, {}, {}, {}, {}, u"+7"_s, u"916"_s, QString()), QString());
    EXPECT_EQ(SavePhone(db(), QString(), {}, {}, {}, {}, u"+7"_s, u"916"_s, u"1"_s), QString());
    EXPECT_NE(third, first);
}

TEST_P(ContactsTest, EmployeesFoundByPhone) {
    SavePhone(db(), kAnna, {}, {}, {}, u"Моб"_s, u"+7"_s, u"916"_s, u"1234567"_s);
    const QString boris =
        SavePhone(db(), kBoris, {}, {}, {}, u"Раб"_s, u"+7"_s, u"916"_s, u"7654321"_s);
    const auto ids = [](const NameValueList& l) {
        QStringList out;
        for (const auto& i : l.items())
            out << i.name.mid(36, 1);
        return out.join(u',');
    };
    const struct {
        QString full, country, city, number, description, found;
    } cases[] = {
        {u"+79161234567"_s, {}, {}, {}, {}, u"1"_s},
        {u"+79161234567"_s, {}, {}, u"7654321"_s, {}, u"1"_s}, // the full number wins
        {{}, u"+7"_s, u"916"_s, u"1234567"_s, {}, u"1"_s},
        {{}, u"+7"_s, u"916"_s, {}, {}, u"1,2"_s},
        {{}, {}, {}, {}, u"Раб"_s, u"2"_s},
        {u"+7916"_s, {}, {}, {}, {}, QString()},
        {{}, {}, {}, {}, {}, QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(
            ids(FindEmployeeByPhone(db(), c.full, c.country, c.city, c.number, c.description)),
            c.found)
            << c.full.toStdString() << c.country.toStdString() << c.number.toStdString();
    const NameValueList hit = FindEmployeeByPhone(db(), {}, {}, {}, u"7654321"_s, {});
    ASSERT_EQ(hit.count(), 1);
    EXPECT_EQ(hit.items()[0].name, kBoris);
    EXPECT_EQ(hit.items()[0].value, boris);
    sandbox->exec(u"UPDATE EMPLOYEE SET IsRemoved = 1 WHERE LastName = 'Анна'"_s);
    EXPECT_TRUE(FindEmployeeByPhone(db(), u"+79161234567"_s, {}, {}, {}, {}).isEmpty());
    sandbox->exec(u"DROP TABLE PhoneNumbers"_s);
    EXPECT_THROW(FindEmployeeByPhone(db(), u"+79161234567"_s, {}, {}, {}, {}), DatabaseError);
    const WriteResult<QString> failed =
        SavePhone(db(), kAnna, {}, {}, {}, {}, u"+7"_s, u"916"_s, u"1"_s);
    EXPECT_TRUE(failed.failed());
    EXPECT_EQ(failed.failure()->routine, u"SavePhone"_s);
    EXPECT_TRUE(failed->isEmpty());
}

TEST_P(ContactsTest, EmailAddresses) {
    const QString a = SaveEmail(db(), kAnna, {}, u"Email"_s, u"anna@example.org"_s);
    ASSERT_EQ(a.size(), 38);
    EXPECT_EQ(SaveEmail(db(), kAnna, {}, u"Email"_s, u"anna@example.org"_s), a);
    const QString b = SaveEmail(db(), kAnna, {}, u"Email"_s, u"a2@example.org"_s);
    EXPECT_EQ(SaveEmail(db(), kAnna, u"a2@example.org"_s, u"Email"_s, u"a3@example.org"_s), b);
    EXPECT_EQ(sandbox->scalar(u"SELECT GROUP_CONCAT(x, ',') FROM (SELECT Email || ':' || Ordinal "
                              u"|| ':' || Description "
                              "|| ':' || AddressType AS x FROM EmailAddresses ORDER BY Ordinal)"_s),
              u"anna@example.org:1:Email:0,a3@example.org:2:Email:0"_s);
    EXPECT_EQ(SaveEmail(db(), kAnna, {}, u"Email"_s, QString()), QString());
    sandbox->exec(u"DROP TABLE EmailAddresses"_s);
    EXPECT_TRUE(SaveEmail(db(), kAnna, {}, u"Email"_s, u"x@example.org"_s).failed());
    db().close();
    EXPECT_EQ(SaveEmail(db(), kAnna, {}, u"Email"_s, u"x@example.org"_s), QString());
    EXPECT_EQ(SavePhone(db(), kAnna, {}, {}, {}, {}, u"+7"_s, u"916"_s, u"1"_s), QString());
    EXPECT_TRUE(FindEmployeeByPhone(db(), u"+79161234567"_s, {}, {}, {}, {}).isEmpty());
}

TEST_P(ContactsTest, VehiclesFoundOrCreatedByNumberWithoutBlanks) {
    TUserData u;
    u.AutoNumber = u"А 123 ВС 77"_s;
    u.AutoGroupID = kStore;
    u.AutoColor = u"белый"_s;
    QString id;
    ASSERT_TRUE(FindOrCreateVehicle(db(), u, id));
    EXPECT_EQ(id.size(), 36);
    EXPECT_EQ(u.AutoNumber, u"А123ВС77"_s);
    EXPECT_EQ(u.AutoName, u"А123ВС77"_s);
    EXPECT_EQ(
        sandbox->scalar(
            u"SELECT _id || '|' || Name || '|' || IFNULL(Brand, 'NULL') || '|' || Color || '|' || "
            "RegistrationNumber || '|' || IFNULL(Comment, 'NULL') || '|' || GroupID || '|' || "
            "IsRemoved || Islocked || '|' || IFNULL(VehicleTypeID, 'NULL') FROM Vehicle"_s),
        id + u"|А123ВС77|NULL|белый|А123ВС77|NULL|10000000-0000-0000-0000-000000000021|00|NULL"_s);

    TUserData again;
    again.AutoNumber = u"А123 ВС77"_s;
    again.AutoName = u"Газель"_s;
    again.AutoGroupID = kStore;
    QString found;
    EXPECT_FALSE(FindOrCreateVehicle(db(), again, found));
    EXPECT_EQ(found, u"{"_s + id + u"}"_s);
    TUserData byName;
    byName.AutoNumber = u"Х000ХХ99"_s;
    byName.AutoName = u"А123ВС77"_s;
    byName.AutoGroupID = kStore;
    EXPECT_FALSE(FindOrCreateVehicle(db(), byName, found));
    EXPECT_EQ(found, u"{"_s + id + u"}"_s);

    EXPECT_EQ(LoadVehicleList(db()), 1);
    EXPECT_EQ(db().lists().VehicleIds.lines(), QStringList({u"А123ВС77={"_s + id + u"}"_s}));
    sandbox->exec(u"UPDATE Vehicle SET IsRemoved = 1"_s);
    EXPECT_EQ(LoadVehicleList(db()), 0);
    EXPECT_TRUE(FindOrCreateVehicle(db(), again, found));
    TUserData noGroup;
    noGroup.AutoNumber = u"В1"_s;
    EXPECT_FALSE(FindOrCreateVehicle(db(), noGroup, found));
    EXPECT_TRUE(found.isEmpty());
    sandbox->exec(u"DROP TABLE Vehicle"_s);
    EXPECT_TRUE(FindOrCreateVehicle(db(), again, found).failed());
    EXPECT_THROW(LoadVehicleList(db()), DatabaseError);
}

TEST_P(ContactsTest, VehicleLinksAndClearing) {
    sandbox->exec(u"INSERT INTO Vehicle (_id, Name, RegistrationNumber, GroupID) VALUES "
                  "('V1', 'А', 'А1', '10000000-0000-0000-0000-000000000021'), "
                  "('V2', 'Б', 'Б2', '10000000-0000-0000-0000-000000000011')"_s);
    // The last argument asks for a link only if none exists. The second call is refused although
    // the id is written without braces, since both spellings name the same vehicle. With false,
    // the third call adds a duplicate row.
    EXPECT_TRUE(LinkVehicleToEmployee(db(), kAnna, u"{V1}"_s, true));
    EXPECT_FALSE(LinkVehicleToEmployee(db(), kAnna, u"V1"_s, true));
    EXPECT_TRUE(LinkVehicleToEmployee(db(), kAnna, u"V1"_s, false));
    EXPECT_TRUE(LinkVehicleToEmployee(db(), kBoris, u"V2"_s, true));
    EXPECT_FALSE(LinkVehicleToEmployee(db(), QString(), u"V2"_s, false));
    EXPECT_EQ(sandbox->scalar(
                  u"SELECT GROUP_CONCAT(x, ',') FROM (SELECT VehicleID || ':' || "
                  u"substr(EmployeeID, 36) || "
                  "':' || IFNULL(StartDateTime, 'NULL') || IFNULL(EndDateTime, 'NULL') AS x FROM "
                  "Employee2Vehicles ORDER BY VehicleID)"_s),
              u"V1:1:NULLNULL,V1:1:NULLNULL,V2:2:NULLNULL"_s);

    // Only links of vehicles in the given group go: both V1 rows are deleted and V2, in another
    // group, stays.
    EXPECT_TRUE(ClearVehicleLinks(db(), kStore));
    EXPECT_EQ(sandbox->scalar(u"SELECT GROUP_CONCAT(VehicleID) FROM Employee2Vehicles"_s), u"V2"_s);
    LinkVehicleToEmployee(db(), kAnna, u"V1"_s, false);
    // An empty group means all links, not none, so a caller that loses its group id clears the
    // whole table.
    EXPECT_TRUE(ClearVehicleLinks(db(), QString()));
    EXPECT_EQ(sandbox->count(u"SELECT COUNT(*) FROM Employee2Vehicles"_s), 0);
    sandbox->exec(u"DROP TABLE Employee2Vehicles"_s);
    EXPECT_FALSE(ClearVehicleLinks(db(), QString()));
    EXPECT_FALSE(LinkVehicleToEmployee(db(), kAnna, u"V1"_s, false));
    db().close();
    EXPECT_FALSE(ClearVehicleLinks(db(), QString()));
    EXPECT_EQ(LoadVehicleList(db()), -1);
}

// The field's kind decides which value table is written. The last argument asks to delete the
// existing value, and the returned id is that of the row inserted, updated or removed.
TEST_P(ContactsTest, AdditionalValuesOfTheThreeKinds) {
    const QString table0 = u"AdditionalFieldStringValues"_s,
                  table1 = u"AdditionalFieldIntegerValues"_s,
                  table3 = u"AdditionalFieldDateTimeValues"_s;
    // Text and integer: insert, update, empty value keeps, delete-existing removes.
    for (const auto& [field, table, first, second] :
         {std::tuple{kNoteField, table0, u"первое"_s, u"второе"_s},
          std::tuple{kGradeField, table1, u"5"_s, u"6"_s}}) {
        const QString id = SaveAdditionalFieldValue(db(), field, kAnna, first, false);
        ASSERT_EQ(id.size(), 38) << table.toStdString();
        EXPECT_EQ(SaveAdditionalFieldValue(db(), field, kAnna, second, false), id);
        EXPECT_EQ(SaveAdditionalFieldValue(db(), field, kAnna, QString(), false), id);
        EXPECT_EQ(values(table), u"1:"_s + second);
        // Boris has no row, and an empty value does not create one.
        EXPECT_EQ(SaveAdditionalFieldValue(db(), field, kBoris, QString(), false), QString());
        // When deleting, the passed text is ignored; the call returns the id of the removed row,
        // and a repeat finds nothing and returns empty.
        EXPECT_EQ(SaveAdditionalFieldValue(db(), field, kAnna, u"третье"_s, true), id);
        EXPECT_EQ(values(table), QString());
        EXPECT_EQ(SaveAdditionalFieldValue(db(), field, kAnna, QString(), true), QString());
    }
    EXPECT_EQ(sandbox->scalar(u"SELECT typeof(Value) FROM AdditionalFieldIntegerValues"_s),
              QString());
    // The text "7" must be held as an integer, which typeof shows; a value kept as text would read
    // "text7".
    SaveAdditionalFieldValue(db(), kGradeField, kBoris, u"7"_s, false);
    EXPECT_EQ(sandbox->scalar(u"SELECT typeof(Value) || Value FROM AdditionalFieldIntegerValues"_s),
              u"integer7"_s);

    // Date-time: an empty value deletes; delete-existing plays no part.
    const QString hired =
        SaveAdditionalFieldValue(db(), kHiredField, kAnna, u"2024-01-02 00:00:00"_s, true);
    ASSERT_EQ(hired.size(), 38);
    EXPECT_EQ(SaveAdditionalFieldValue(db(), kHiredField, kAnna, u"2024-02-03 00:00:00"_s, true),
              hired);
    EXPECT_EQ(values(table3), u"1:2024-02-03 00:00:00"_s);
    EXPECT_EQ(SaveAdditionalFieldValue(db(), kHiredField, kAnna, QString(), false), hired);
    EXPECT_EQ(values(table3), QString());
    EXPECT_EQ(SaveAdditionalFieldValue(db(), kHiredField, kAnna, QString(), false), QString());

    // Unknown fields and other kinds write nothing.
    sandbox->exec(
        u"INSERT INTO AdditionalFields VALUES ('30000000-0000-0000-0000-000000000009', 'Фото', 2)"_s);
    EXPECT_EQ(SaveAdditionalFieldValue(db(), u"{30000000-0000-0000-0000-000000000009}"_s, kAnna,
                                       u"x"_s, false),
              QString());
    EXPECT_EQ(SaveAdditionalFieldValue(db(), u"{30000000-0000-0000-0000-0000000000FF}"_s, kAnna,
                                       u"x"_s, false),
              QString());
    EXPECT_EQ(SaveAdditionalFieldValue(db(), QString(), kAnna, u"x"_s, false), QString());
    EXPECT_EQ(SaveAdditionalFieldValue(db(), kNoteField, QString(), u"x"_s, false), QString());
    // Adding both counts covers the text and the date-time table in one check.
    EXPECT_EQ(sandbox->scalar(u"SELECT (SELECT COUNT(*) FROM AdditionalFieldStringValues) + "
                              "(SELECT COUNT(*) FROM AdditionalFieldDateTimeValues)"_s),
              u"0"_s);

    // An error ends the routine quietly with the result as far as it was set.
    SaveAdditionalFieldValue(db(), kNoteField, kAnna, u"есть"_s, false);
    // The value is already there, so this only fetches the row's id for the comparison below.
    const QString kept = SaveAdditionalFieldValue(db(), kNoteField, kAnna, u"есть"_s, false);
    // The trigger makes the update fail after the row has been found, so the call still returns
    // that row's id although the new text was not stored. A returned id is therefore no proof of a
    // successful write.
    sandbox->exec(u"CREATE TRIGGER refuse BEFORE UPDATE ON AdditionalFieldStringValues "
                  "BEGIN SELECT RAISE(ABORT, 'refused'); END"_s);
    EXPECT_EQ(SaveAdditionalFieldValue(db(), kNoteField, kAnna, u"другое"_s, false), kept);
    // Without the field table the kind can't be read, so the failure comes before an id is known.
    sandbox->exec(u"DROP TABLE AdditionalFields"_s);
    EXPECT_EQ(SaveAdditionalFieldValue(db(), kNoteField, kAnna, u"x"_s, false), QString());
    db().close();
    EXPECT_EQ(SaveAdditionalFieldValue(db(), kNoteField, kAnna, u"x"_s, false), QString());
}

} // namespace
