// Vehicle tables: the daily clearing of links, vehicles found or created, linked by
// personnel number.
#include "import/Vehicles.h"

#include "import/ImportFixture.h"
#include "import/ImportRun.h"
#include "shell/Clock.h"
#include "shell/LocalFormats.h"

using namespace Qt::Literals::StringLiterals;
using F = FieldCatalogue;

namespace {

const QString kEmployee = u"90000000-0000-0000-0000-000000000001"_s;

// Starts each test with employees 11 and 12 and one vehicle, О001ОО77, linked to 11. The presence
// or absence of 11-О001ОО77 in links() therefore tells whether a run cleared the old links.
struct VehicleRows : ImportFixture {
    const QDateTime now{QDate(2024, 5, 10), QTime(14, 30)};

    void SetUp() override {
        ImportFixture::SetUp();
        // The lambda reads the fixture's own now through this, so TearDown has to drop it before
        // the fixture is destroyed.
        Clock::setSource([this] { return now; });
        sandbox.exec(u"INSERT INTO EMPLOYEE (_id, LastName, TableNumber) VALUES ('"_s + kEmployee +
                     u"', 'Водителев', '11'), ('90000000-0000-0000-0000-000000000002', "
                     "'Шофёров', '12')"_s);
        sandbox.exec(u"INSERT INTO Vehicle (_id, Name, RegistrationNumber, GroupID) VALUES "
                     "('70000000-0000-0000-0000-000000000001', 'Старая', 'О001ОО77', "
                     "'10000000-0000-0000-0000-000000000002')"_s);
        sandbox.exec(u"INSERT INTO Employee2Vehicles (EmployeeID, VehicleID) VALUES ('"_s +
                     kEmployee + u"', '70000000-0000-0000-0000-000000000001')"_s);
    }
    void TearDown() override {
        Clock::setSource({});
        ImportFixture::TearDown();
    }
    // Inserts and does not replace, so a test that tries several dates deletes the old variable
    // first.
    void due(const QString& value) {
        sandbox.exec(u"INSERT INTO variables (name, value) VALUES ('NextDeleteVeh2Emp', '"_s +
                     value + u"')"_s);
    }
    // Gives the links as sorted text, such as "11-А123ВС77 12-А123ВС77", so a single comparison
    // covers both missing and surplus links. A link whose employee or vehicle does not exist is
    // left out by the joins.
    QString links() {
        return sandbox.scalar(
            u"SELECT group_concat(x, ' ') FROM (SELECT e.TableNumber || '-' || "
            u"v.RegistrationNumber "
            "AS x FROM Employee2Vehicles l JOIN EMPLOYEE e ON e._id = l.EmployeeID JOIN Vehicle v "
            "ON v._id = l.VehicleID ORDER BY x)"_s);
    }
};

TEST_F(VehicleRows, DueClearingMovesToTomorrowAndAPlateInTwoRowsIsCreatedOnce) {
    // Three days overdue at 3:00. The new date keeps that time of day but counts from today,
    // giving 11 May 3:00 and not 8 May.
    due(LocalFormats::dateTime(QDateTime(now.date().addDays(-3), QTime(3, 0))));
    ws.options.AddAuto = true;
    // Row 1 creates the vehicle under its plate without blanks, and row 2 finds it and only adds a
    // link. Row 3 knows the plate but not employee 99, so nothing is linked. Row 4 has no
    // personnel number and creates a vehicle without a link. That makes two vehicles created and
    // two links.
    table({F::VehicleNumber, F::TabNumber, F::VehicleBrand, F::GroupPath},
          {{u"А 123 ВС 77"_s, u"11"_s, u"Лада"_s, u"Филиал"_s},
           {u"А 123 ВС 77"_s, u"12"_s, QString(), u"Филиал"_s},
           {u"О001ОО77"_s, u"99"_s, QString(), u"Филиал"_s},
           {u"В777ВВ77"_s, QString(), QString(), u"Головной офис"_s}});
    ImportRun::run(ws);
    const QString tomorrow = LocalFormats::dateTime(QDateTime(QDate(2024, 5, 11), QTime(3, 0)));
    EXPECT_TRUE(logged(u"Обнавлена дата следующей очистки привязок на "_s + tomorrow));
    EXPECT_EQ(sandbox.scalar(u"SELECT value FROM variables WHERE name = 'NextDeleteVeh2Emp'"_s),
              tomorrow);
    // The old 11-О001ОО77 is gone through the clearing, and row 3 could not bring it back.
    EXPECT_EQ(links(), u"11-А123ВС77 12-А123ВС77"_s);
    EXPECT_EQ(sandbox.scalar(u"SELECT group_concat(Name || '/' || ifnull(Brand, '') || '/' || "
                             "GroupID, ' ') FROM Vehicle WHERE Name <> 'Старая'"_s),
              u"А123ВС77/Лада/10000000-0000-0000-0000-000000000002 "
              "В777ВВ77//10000000-0000-0000-0000-000000000001"_s);
    EXPECT_TRUE(logged(u"Табельный: 99 не найден в базе для машины: О001ОО77"_s));
    EXPECT_TRUE(logged(u"Создано машин: 2"_s));
    EXPECT_TRUE(logged(u"Назначено машин сотрудникам: 2"_s));
    EXPECT_EQ(sandbox.count(u"SELECT count(*) FROM EMPLOYEE"_s), 2); // nobody created

    // The same day again: no clearing, the links stay, nothing is linked twice.
    ws.log.clear();
    // The stored date now lies in tomorrow, so this run must keep the links it finds and recognise
    // them as already made.
    ImportRun::run(ws);
    EXPECT_FALSE(logged(u"Обнавлена дата следующей очистки привязок на "_s + tomorrow));
    EXPECT_EQ(links(), u"11-А123ВС77 12-А123ВС77"_s);
    EXPECT_TRUE(logged(u"Назначено машин сотрудникам: 0"_s));
}

// The clearing is due by a minute but limited to a group the old vehicle is not in, so its link to
// 11 survives and 12 is added beside it. AddAuto is not switched on here, so the unknown plate is
// only logged.
TEST_F(VehicleRows, UnknownPlatesWithoutPermissionAndTheClearingOfOneGroup) {
    due(LocalFormats::dateTime(now.addSecs(-60)));
    ws.state.WorkAutoGroup = u"10000000-0000-0000-0000-000000000001"_s; // not the old vehicle's
    table({F::VehicleNumber, F::TabNumber}, {{u"Х999ХХ99"_s, u"11"_s}, {u"О001ОО77"_s, u"12"_s}});
    ImportRun::run(ws);
    EXPECT_TRUE(logged(u"Машина: Х999ХХ99 не найдена в базе для табельного: 11"_s));
    EXPECT_EQ(links(), u"11-О001ОО77 12-О001ОО77"_s);
    EXPECT_TRUE(logged(u"Создано машин: 0"_s));
}

TEST_F(VehicleRows, APlateIsFoundAsTheDatabaseComparesIt) {
    // The stored О001ОО77 partly in lower case, with blanks the number loses before it is
    // looked for; the rule is set on the test's sandbox connection, as the open sets SQL Server's.
    using Kind = KordonixDB::TextMatch::Kind;
    const struct {
        const char* what;
        Kind kind;
        int created;
    } cases[] = {
        {"sandbox", Kind::Exact, 1},
        {"SQL Server, case-insensitive", Kind::PaddedCaseInsensitive, 0},
        {"SQL Server, case-sensitive", Kind::PaddedCaseSensitive, 1},
    };
    ws.options.AddAuto = true;
    table({F::VehicleNumber, F::TabNumber, F::GroupPath},
          {{u"О 001 оо 77"_s, u"12"_s, u"Филиал"_s}});
    for (const auto& c : cases) {
        sandbox.exec(u"DELETE FROM Vehicle WHERE Name <> 'Старая'"_s);
        sandbox.exec(u"DELETE FROM Employee2Vehicles WHERE EmployeeID <> '"_s + kEmployee + u"'"_s);
        ws.db.setTextMatch(KordonixDB::TextMatch(c.kind));
        ws.log.clear();
        ImportRun::run(ws);
        EXPECT_TRUE(logged(u"Создано машин: "_s + QString::number(c.created))) << c.what;
        EXPECT_EQ(sandbox.count(u"SELECT count(*) FROM Vehicle"_s), 1 + c.created) << c.what;
        EXPECT_EQ(links(), c.created ? u"11-О001ОО77 12-О001оо77"_s : u"11-О001ОО77 12-О001ОО77"_s)
            << c.what;
    }
}

// Clearing needs a stored date strictly before now: a date equal to now does not trigger it, nor
// does 30.12.1899 0:00:00, although it lies far in the past. Text that is no date stops the run.
TEST_F(VehicleRows, TheStoredDueDate) {
    const struct {
        const char* what;
        QString value; // empty: no variable
        bool cleared;
        QString line;
    } cases[] = {
        {"missing", QString(), false, QString()},
        {"not yet due", LocalFormats::dateTime(now.addSecs(3600)), false, QString()},
        {"due this very second", LocalFormats::dateTime(now), false, QString()},
        {"zero", u"30.12.1899 0:00:00"_s, false, QString()},
        {"unreadable", u"скоро"_s, false, u"*не распознана: скоро"_s},
    };
    for (const auto& c : cases) {
        sandbox.exec(u"DELETE FROM variables WHERE name = 'NextDeleteVeh2Emp'"_s);
        if (!c.value.isEmpty())
            due(c.value);
        table({F::VehicleNumber, F::TabNumber}, {{u"О001ОО77"_s, u"12"_s}});
        ws.log.clear();
        ImportRun::run(ws);
        EXPECT_FALSE(ws.log.lines().join(u'\n').contains(u"очистки привязок на"_s)) << c.what;
        // The leading asterisk in line stands for any beginning, so it is cut off and only the end
        // of the last log line is compared.
        if (c.line.isEmpty()) {
            EXPECT_EQ(links(), u"11-О001ОО77 12-О001ОО77"_s) << c.what;
        } else {
            // The run ends before its first row, without a summary.
            EXPECT_TRUE(ws.log.lines().last().endsWith(c.line.mid(1))) << c.what;
            EXPECT_FALSE(logged(u"Создано машин: 0"_s)) << c.what;
            // The loop never empties the list of errors, so a count of one also shows that the
            // earlier cases raised no dialog.
            EXPECT_EQ(ports.dialogs.errors.size(), 1) << c.what;
        }
        // Removes the link to 12 made by this case. If it stayed, the next case would pass even if
        // its run linked nothing.
        sandbox.exec(u"DELETE FROM Employee2Vehicles WHERE EmployeeID <> '"_s + kEmployee + u"'"_s);
    }
}

// The day comes from now and the time from the stored date. A stored 23:00 today, still ahead of
// 14:30, also moves to 23:00 tomorrow.
TEST(VehicleClearing, SameTimeOfDayTomorrow) {
    const QDateTime now(QDate(2024, 5, 10), QTime(14, 30));
    EXPECT_EQ(Vehicles::nextClearing(now, QDateTime(QDate(2024, 5, 7), QTime(3, 0))),
              QDateTime(QDate(2024, 5, 11), QTime(3, 0)));
    EXPECT_EQ(Vehicles::nextClearing(now, QDateTime(QDate(2024, 5, 10), QTime(23, 0))),
              QDateTime(QDate(2024, 5, 11), QTime(23, 0)));
}

} // namespace
