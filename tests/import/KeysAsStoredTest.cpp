// Keys as the database holds them: a key that changes hands leaves its old holder, a
// period goes to the first key of the slot, reassigning clears every assignment row of the
// key, and a key that is not issued, or a number held twice, is a refused row.
#include "ImportFixture.h"
#include "import/ImportContext.h"
#include "import/ImportRun.h"
#include "import/PreviewRun.h"
#include "shell/Clock.h"

#include <QSqlQuery>

using namespace Qt::Literals::StringLiterals;
using F = FieldCatalogue;

namespace {

const QString kBranch = u"10000000-0000-0000-0000-000000000002"_s;

struct KeysAsStored : ImportFixture {
    QMap<int, QString> refused; // row = reason, as the failed-rows file gets it

    void SetUp() override {
        ImportFixture::SetUp();
        Clock::setSource([] { return QDateTime(QDate(2024, 6, 3), QTime(2, 15)); });
    }
    void TearDown() override {
        Clock::setSource({});
        ImportFixture::TearDown();
    }
    void employee(const QString& id, const QString& number, const QString& last) {
        sandbox.exec(u"INSERT INTO EMPLOYEE (_id, LastName, FirstName, TableNumber, "
                     "EmployeeGroupID) VALUES ('"_s +
                     id + u"', '"_s + last + u"', 'Иван', '"_s + number + u"', '"_s + kBranch +
                     u"')"_s);
    }
    void assignment(const QString& id, const QString& employeeId, const QString& key,
                    const QString& time, int type = 0) {
        sandbox.exec(u"INSERT INTO AcsKey2EmployeeAssignment VALUES ('"_s + id + u"', '"_s +
                     employeeId + u"', '"_s + key + u"', '"_s + time + u"', "_s +
                     QString::number(type) + u", 1)"_s);
    }
    // Employee 2006 (kA) holding key 555001 in slot 1.
    void holder(const QString& last);
    void key(const QString& number) {
        sandbox.exec(u"INSERT INTO AcsKeys (KeyNumber, Name) VALUES ('"_s + number +
                     u"', 'Ключ 1')"_s);
    }
    void run() {
        ImportRun::Hooks hooks;
        hooks.rowDone = [this](const ImportContext& ctx, const ImportCounters&) {
            if (!ctx.rowRefusal.isEmpty())
                refused[ctx.row] = ctx.rowRefusal;
        };
        ImportRun::run(ws, hooks);
    }
    // The first column of every row, joined by " / ".
    std::string column(const QString& sql) {
        QStringList out;
        QSqlQuery q(sandbox.connection().database());
        EXPECT_TRUE(q.exec(sql));
        while (q.next())
            out << (q.isNull(0) ? u"NULL"_s : q.value(0).toString());
        return out.join(u" / "_s).toStdString();
    }
    std::string refusals() const {
        QStringList out;
        for (auto it = refused.cbegin(); it != refused.cend(); ++it)
            out << QString::number(it.key()) + u": "_s + it.value();
        return out.join(u'\n').toStdString();
    }
};

const QString kA = u"00000000-0000-4000-8000-000000002006"_s;
const QString kB = u"00000000-0000-4000-8000-000000002001"_s;

void KeysAsStored::holder(const QString& last) {
    employee(kA, u"2006"_s, last);
    key(u"555001"_s);
    assignment(u"00000000-0000-4000-9000-000000000001"_s, kA, u"555001"_s,
               u"2024-01-01 10:00:00"_s);
}

} // namespace

TEST_F(KeysAsStored, AKeyThatChangesHandsTakesNoPeriodOfItsOldHolder) {
    holder(u"Прежний"_s);
    ws.options.ReasignKey = true;
    ws.options.SyncEmpGenData = true;
    table({F::FullName, F::TabNumber, F::GroupPath, F::Key1, F::Key1Start, F::Key1End},
          {{u"Новый Пётр"_s, u"5201"_s, u"Филиал"_s, u"555001"_s, {}, {}},
           {u"Прежний Иван"_s, u"2006"_s, u"Филиал"_s, {}, u"01.05.2024"_s, u"31.05.2024"_s}});
    run();
    EXPECT_EQ(column(u"SELECT e.TableNumber FROM AcsKey2EmployeeAssignment a JOIN EMPLOYEE e ON "
                     "e._id = a.EmployeeId"_s),
              "5201");
    EXPECT_EQ(column(u"SELECT ifnull(StartDate, 'NULL') || ' ' || ifnull(EndDate, 'NULL') FROM "
                     "AcsKeys"_s),
              "NULL NULL");
}

TEST_F(KeysAsStored, APeriodGoesToTheFirstKeyInForceOfSlotOne) {
    // By modification time, then by id: the table's order does not count.
    const struct {
        const char* what;
        QString firstTime, secondTime;
        const char* expected;
    } cases[] = {
        {"earlier time first", u"2024-01-02 10:00:00"_s, u"2024-01-01 10:00:00"_s, "555002"},
        {"the same time, the lower id", u"2024-01-01 10:00:00"_s, u"2024-01-01 10:00:00"_s,
         "555001"},
    };
    for (const auto& c : cases) {
        sandbox.exec(u"DELETE FROM AcsKey2EmployeeAssignment"_s);
        sandbox.exec(u"DELETE FROM AcsKeys"_s);
        sandbox.exec(u"DELETE FROM EMPLOYEE"_s);
        employee(kA, u"2006"_s, u"Двухключевой"_s);
        key(u"555001"_s);
        key(u"555002"_s);
        // Inserted in the opposite order of the ids, withdrawn rows around them.
        assignment(u"00000000-0000-4000-9000-000000000009"_s, kA, u"555003"_s,
                   u"2023-01-01 10:00:00"_s, 1);
        assignment(u"00000000-0000-4000-9000-000000000002"_s, kA, u"555002"_s, c.secondTime);
        assignment(u"00000000-0000-4000-9000-000000000001"_s, kA, u"555001"_s, c.firstTime);
        ws.options.SyncEmpCom = true;
        table({F::FullName, F::TabNumber, F::GroupPath, F::Key1Start, F::Key1End},
              {{u"Двухключевой Иван"_s, u"2006"_s, u"Филиал"_s, u"01.05.2024"_s, u"31.05.2024"_s}});
        run();
        EXPECT_EQ(column(u"SELECT KeyNumber FROM AcsKeys WHERE StartDate = '2024-05-01' AND "
                         "EndDate = '2024-05-31'"_s),
                  c.expected)
            << c.what;
    }
}

TEST_F(KeysAsStored, ReassigningAKeyClearsEveryAssignmentRowOfIt) {
    employee(kA, u"2006"_s, u"Первый"_s);
    employee(kB, u"2001"_s, u"Второй"_s);
    key(u"555001"_s);
    assignment(u"00000000-0000-4000-9000-000000000001"_s, kA, u"555001"_s,
               u"2024-01-01 10:00:00"_s);
    assignment(u"00000000-0000-4000-9000-000000000002"_s, kB, u"555001"_s,
               u"2024-01-02 10:00:00"_s);
    assignment(u"00000000-0000-4000-9000-000000000003"_s, kB, u"555001"_s, u"2023-01-02 10:00:00"_s,
               1);
    ws.options.ReasignKey = true;
    table({F::FullName, F::TabNumber, F::GroupPath, F::Key1},
          {{u"Второй Иван"_s, u"2001"_s, u"Филиал"_s, u"555001"_s}});
    run();
    EXPECT_EQ(column(u"SELECT e.TableNumber || ' ' || a.AssignmentModificationType FROM "
                     "AcsKey2EmployeeAssignment a JOIN EMPLOYEE e ON e._id = a.EmployeeId"_s),
              "2001 0");

    // Its one row of this employee and slot, with the same key row, is left as it is.
    const std::string kept = column(u"SELECT _id FROM AcsKey2EmployeeAssignment"_s);
    run();
    EXPECT_EQ(column(u"SELECT _id FROM AcsKey2EmployeeAssignment"_s), kept);

    // A withdrawn row of the key beside it goes.
    assignment(u"00000000-0000-4000-9000-000000000004"_s, kA, u"555001"_s, u"2023-01-02 10:00:00"_s,
               1);
    run();
    EXPECT_EQ(column(u"SELECT e.TableNumber || ' ' || a.AssignmentModificationType FROM "
                     "AcsKey2EmployeeAssignment a JOIN EMPLOYEE e ON e._id = a.EmployeeId"_s),
              "2001 0");
}

TEST_F(KeysAsStored, AKeyNotIssuedIsARefusedRowAndTheEmployeeIsCreated) {
    holder(u"Держатель"_s);
    employee(u"00000000-0000-4000-8000-000000000701"_s, u"2007"_s, u"Двойник"_s);
    employee(u"00000000-0000-4000-8000-000000000702"_s, u"2007"_s, u"Двойник"_s);
    ws.options.key1Format.clear();
    ws.options.key1Format.add(u"Не задан"_s, u"0"_s);
    ws.options.key1Format.add(u"Hex"_s, u"1"_s);
    ws.options.key1Format.current = 1;
    ws.options.ReasignKey = false;
    table({F::FullName, F::TabNumber, F::GroupPath, F::Key1},
          {{u"Карточкин Иван"_s, u"5301"_s, u"Филиал"_s, u"ZZZZ"_s},
           {u"Чужой Пётр"_s, u"5302"_s, u"Филиал"_s, u"8781D"_s}, // 555037
           {u"Свой Иван"_s, u"5303"_s, u"Филиал"_s, u"Не назначен"_s},
           {u"Двойник Иван"_s, u"2007"_s, u"Филиал"_s, {}}});
    sandbox.exec(u"UPDATE AcsKeys SET KeyNumber = '555037'"_s);
    sandbox.exec(u"UPDATE AcsKey2EmployeeAssignment SET AcsKeyId = '555037'"_s);
    run();
    const QMap<int, QString> expected = {
        {1, u"Ключ «ZZZZ» не соответствует формату «Hex», ключ не назначен"_s},
        {2, u"Ключ 555037 принадлежит сотруднику Держатель Иван (таб. 2006), ключ не назначен"_s},
        {4, u"Табельный номер 2007 принадлежит нескольким сотрудникам (2), строка пропущена"_s},
    };
    EXPECT_EQ(refused, expected) << refusals();
    for (const QString& line : expected)
        EXPECT_TRUE(logged(line)) << line.toStdString();
    EXPECT_TRUE(std::any_of(ws.log.lines().cbegin(), ws.log.lines().cend(), [](const QString& l) {
        return l.startsWith(u"Строки с ошибками (3) сохранены в файл "_s);
    })) << ws.log.lines().join(u'\n').toStdString();
    // The three new employees are there, without a key; the holder keeps its own.
    EXPECT_EQ(column(u"SELECT TableNumber FROM EMPLOYEE WHERE TableNumber LIKE '53%' ORDER BY "
                     "1"_s),
              "5301 / 5302 / 5303");
    EXPECT_EQ(column(u"SELECT EmployeeId FROM AcsKey2EmployeeAssignment"_s), kA.toStdString());

    // The preview gives the same reasons and changes nothing.
    PreviewRun::run(ws);
    QStringList reasons;
    for (const PreviewRow& r : ws.preview.rows)
        if (!r.reason.isEmpty())
            reasons << r.reason;
    EXPECT_EQ(reasons.size(), 3);
    for (const QString& line : expected)
        EXPECT_TRUE(reasons.contains(line)) << line.toStdString();
}

TEST_F(KeysAsStored, SynchronisingStoresAnEmptyTextAsTheUpdateDoes) {
    // FirstName, SecondName and Comment empty are NULL, LastName empty is ''; a stored value
    // that already is what the update writes sends nothing.
    sandbox.exec(u"INSERT INTO EMPLOYEE (_id, LastName, FirstName, SecondName, Comment, "
                 "TableNumber, EmployeeGroupID) VALUES ('"_s +
                 kA + u"', 'Пустов', '', NULL, '', '2006', '"_s + kBranch + u"')"_s);
    ws.options.SyncEmpGenData = true;
    ws.options.SyncEmpCom = true;
    table({F::LastName, F::FirstName, F::TabNumber, F::GroupPath},
          {{u"Пустов"_s, {}, u"2006"_s, u"Филиал"_s}});
    const qint64 before = ws.db.statementCount();
    run();
    EXPECT_EQ(column(u"SELECT quote(LastName) || quote(FirstName) || quote(SecondName) || "
                     "quote(Comment) FROM EMPLOYEE"_s),
              "'Пустов'NULLNULLNULL");
    const qint64 first = ws.db.statementCount() - before;
    run();
    EXPECT_LT(ws.db.statementCount() - before - first, first);
}

TEST_F(KeysAsStored, AKeyForcedThroughTheServiceIsNotRefusedAsHeld) {
    // With "Добавлять ключ по API" key 1 is forced through the service after the SQL write,
    // which takes it from its holder: the row answers for the service's outcome only.
    holder(u"Держатель"_s);
    ws.options.ReasignKey = false;
    ws.options.KeyFromApi = true;
    table({F::FullName, F::TabNumber, F::GroupPath, F::Key1},
          {{u"Чужой Пётр"_s, u"5302"_s, u"Филиал"_s, u"555001"_s}});
    run();
    EXPECT_EQ(refusals(), "1: Ошибка присвоения ключа для сотрудника Чужой Пётр ");
}
