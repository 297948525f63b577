// The journal of an import with synchronisation on, and its undo: the database as it was
// before, the created rows marked removed, a row edited by hand meanwhile listed and left.
// Two lists: a small one, and one whose rows each make a kind of change (create, move,
// rename, keys with periods changing hands, links, contacts, fields, photos).
#include "journal/JournalUndo.h"

#include "ImportFixture.h"
#include "import/ImportRun.h"

#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>

using namespace Qt::Literals::StringLiterals;

namespace {

// Every table of the sandbox.
QStringList tables(SandboxDatabase& db) {
    QStringList names;
    QSqlQuery q(db.connection().database());
    EXPECT_TRUE(q.exec(u"SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE "
                       "'sqlite_%'"_s));
    while (q.next())
        names << q.value(0).toString();
    return names;
}

// Every row of every table, by table; rows the undo marked removed that were not there
// before are left out by `without`.
QStringList snapshot(SandboxDatabase& db, const QSet<QString>& without = {}) {
    QStringList rows;
    for (const QString& table : tables(db)) {
        QSqlQuery q(db.connection().database());
        EXPECT_TRUE(q.exec(u"SELECT * FROM "_s + table)) << table.toStdString();
        while (q.next()) {
            QStringList columns;
            const QSqlRecord rec = q.record();
            for (int c = 0; c < rec.count(); ++c)
                columns << (q.isNull(c) ? u"NULL"_s
                            : q.value(c).typeId() == QMetaType::QByteArray
                                ? QString::fromLatin1(q.value(c).toByteArray().toHex())
                                : q.value(c).toString());
            const int removed = rec.indexOf(u"IsRemoved"_s);
            const int id = rec.indexOf(u"_id"_s);
            if (removed >= 0 && id >= 0 && q.value(removed).toInt() == 1 &&
                without.contains(q.value(id).toString()))
                continue;
            rows << table + u": "_s + columns.join(u'|');
        }
    }
    rows.sort();
    return rows;
}

QSet<QString> ids(SandboxDatabase& db) {
    QSet<QString> all;
    for (const QString& table : tables(db)) {
        QSqlQuery q(db.connection().database());
        if (q.exec(u"SELECT _id FROM "_s + table))
            while (q.next())
                all.insert(q.value(0).toString());
    }
    return all;
}

struct JournalUndo : ImportFixture, ::testing::WithParamInterface<bool> {
    const QList<int> mapping{FieldCatalogue::LastName,  FieldCatalogue::FirstName,
                             FieldCatalogue::TabNumber, FieldCatalogue::Position,
                             FieldCatalogue::GroupPath, FieldCatalogue::Key1};

    void SetUp() override {
        ImportFixture::SetUp();
        table(mapping, {{u"Иванов"_s, u"Иван"_s, u"1"_s, QString(), u"Склад"_s, u"111"_s},
                        {u"Петров"_s, u"Пётр"_s, u"2"_s, QString(), u"Склад"_s, u"222"_s}});
        ImportRun::run(ws);
        ASSERT_EQ(sandbox.count(u"SELECT count(*) FROM EMPLOYEE"_s), 2);
        ws.log.clear();
        ws.journalFile = dir.path() + u"/kximport-journal.db"_s;
        ws.options.SyncEmpGenData = true;
        ws.options.SyncEmpGroup = true;
        ws.options.SyncEmpPos = true;
        table(mapping,
              {
                  {u"Сидоров"_s, u"Сидор"_s, u"10"_s, u"Новая должность"_s, u"Цех&Участок"_s,
                   u"333"_s}, // new
                  {u"Иванов"_s, u"Иван"_s, u"1"_s, u"Мастер"_s, u"Цех"_s,
                   u"222"_s}, // moved, key taken
                  {u"Петровский"_s, u"Пётр"_s, u"2"_s, QString(), u"Склад"_s, QString()}, // renamed
              });
    }

    qint64 lastRun() {
        const QList<Journal::Run> runs = ws.journal().runs();
        return runs.isEmpty() ? 0 : runs.first().id;
    }
};

// With and without an employee edited by hand between the import and the undo.
TEST_P(JournalUndo, RestoresTheDatabaseAndListsWhatWasChangedByHand) {
    const bool byHand = GetParam();
    {
        const QSet<QString> idsBefore = ids(sandbox);
        const QStringList before = snapshot(sandbox);
        ImportRun::run(ws);
        ASSERT_NE(snapshot(sandbox), before) << "the import changed nothing";
        const qint64 run = lastRun();
        ASSERT_GT(run, 0) << ws.log.lines().join(u'\n').toStdString();
        const QList<Journal::Change> changes = ws.journal().changesOfRun(run);
        ASSERT_FALSE(changes.isEmpty());
        for (const Journal::Change& c : changes)
            EXPECT_EQ(c.state, Journal::ChangeState::Made) << Journal::describe(c).toStdString();
        EXPECT_FALSE(ws.journal().changesOfEmployees(u"Петровский"_s).isEmpty());
        EXPECT_FALSE(ws.journal().changesOfEmployees(u"10"_s).isEmpty());

        if (byHand) {
            QSqlQuery q(sandbox.connection().database());
            ASSERT_TRUE(q.exec(u"UPDATE EMPLOYEE SET LastName = 'Петровский-Водкин' "
                               "WHERE TableNumber = '2'"_s));
        }
        const Journal::UndoPlan plan = Journal::planUndo(ws.journal(), run, ws.db);
        const Journal::UndoOutcome out = Journal::applyUndo(plan, ws.db, nullptr, false);
        EXPECT_EQ(out.failed, 0) << out.lines.join(u'\n').toStdString();
        const QSet<QString> created = ids(sandbox) - idsBefore;
        QStringList expected = before;
        if (byHand) {
            // The names' other columns go back; the last name edited by hand stays.
            bool listed = false;
            for (const Journal::UndoStep& s : plan.steps)
                listed |= s.changed.contains(u"LastName"_s);
            EXPECT_TRUE(listed);
            expected.replaceInStrings(u"|Петров|"_s, u"|Петровский-Водкин|"_s);
            expected.sort();
        } else {
            EXPECT_EQ(plan.count(Journal::UndoStep::Verdict::ChangedSince), 0);
        }
        EXPECT_EQ(snapshot(sandbox, created), expected);
        EXPECT_EQ(sandbox.count(u"SELECT count(*) FROM EMPLOYEE WHERE TableNumber = '10' "
                                "AND IsRemoved = 1"_s),
                  1);
    }
}

using F = FieldCatalogue;

QString photo(char fill) {
    QByteArray b(300, fill);
    b[0] = char(0xFF);
    b[1] = char(0xD8);
    return QString::fromLatin1(b.toBase64());
}

// Rows of the journaled list, each making its kind of change; the list before them is
// imported without the journal.
struct ListRow {
    const char* what;
    QStringList cells;
};

struct JournalUndoEveryKind : JournalUndo {
    const QList<int> columns{F::LastName,     F::FirstName,   F::TabNumber, F::Position,
                             F::GroupPath,    F::Key1,        F::Key1Start, F::Key1End,
                             F::WorkSchedule, F::AccessLevel, F::Phone,     F::Email};

    void SetUp() override {
        ImportFixture::SetUp();
        photoMode(u"5"_s);
        QList<int> mapping = columns;
        mapping << noteField << dismissalField << photo1;
        // clang-format off
        table(mapping, {
            {u"Иванов"_s, u"Иван"_s, u"1"_s, u"Кладовщик"_s, u"Склад"_s, u"111"_s, {}, {}, {}, {},
             u"8 (916) 111-11-11"_s, u"ivanov@a.ru"_s, u"первое"_s, {}, photo('a')},
            {u"Петров"_s, u"Пётр"_s, u"2"_s, {}, u"Склад"_s, u"222"_s, u"01.01.2024"_s,
             u"31.12.2024"_s, u"Пятидневка"_s, u"Офис"_s, u"8 (916) 222-22-22"_s,
             u"petrov@a.ru"_s, {}, u"01.01.2030"_s, {}},
            {u"Сидоров"_s, u"Сидор"_s, u"3"_s, {}, u"Филиал"_s, {}, {}, {}, {}, {}, {}, {}, {}, {},
             {}},
        });
        // clang-format on
        ImportRun::run(ws);
        ASSERT_EQ(sandbox.count(u"SELECT count(*) FROM EMPLOYEE"_s), 3);
        ASSERT_EQ(sandbox.count(u"SELECT count(*) FROM EmployeePhoto"_s), 1);
        ws.log.clear();
        ws.journalFile = dir.path() + u"/kximport-journal.db"_s;
        ws.options.SyncEmpGenData = true;
        ws.options.SyncEmpGroup = true;
        ws.options.SyncEmpPos = true;
        ws.options.SyncEmpCom = true;
        ws.options.ReasignKey = true;
        ws.options.ReasignFoto = true;
        // clang-format off
        const ListRow rows[] = {
            {"created with everything", {u"Новиков"_s, u"Нил"_s, u"10"_s, u"Сварщик"_s,
             u"Цех&Участок"_s, u"444"_s, u"01.02.2025"_s, u"28.02.2025"_s, u"Сменный"_s,
             u"Склад"_s, u"8 (916) 444-44-44"_s, u"novikov@a.ru"_s, u"новое"_s, u"01.02.2031"_s,
             photo('n')}},
            {"moved, its photo, contacts and field replaced", {u"Иванов"_s, u"Иван"_s, u"1"_s,
             u"Бухгалтер"_s, u"Филиал"_s, {}, {}, {}, {}, {}, u"8 (916) 111-11-12"_s,
             u"ivanov@b.ru"_s, u"второе"_s, {}, photo('b')}},
            {"renamed, its key's period changed, links added", {u"Петровский"_s, u"Пётр"_s,
             u"2"_s, {}, u"Склад"_s, u"222"_s, u"01.03.2025"_s, u"31.03.2025"_s, u"Сменный"_s,
             u"Полный доступ"_s, {}, {}, {}, u"01.02.2030"_s, {}}},
            {"its first contacts, field and photo", {u"Сидоров"_s, u"Сидор"_s, u"3"_s, {},
             u"Филиал"_s, {}, {}, {}, {}, {}, u"8 (916) 333-33-33"_s, u"sidorov@a.ru"_s,
             u"третье"_s, {}, photo('s')}},
            {"created, takes another's key", {u"Орлов"_s, u"Олег"_s, u"11"_s, {}, u"Филиал"_s,
             u"111"_s, u"01.04.2025"_s, u"30.04.2025"_s, u"Пятидневка"_s, u"Офис"_s, {}, {}, {},
             {}, {}}},
        };
        // clang-format on
        QList<QStringList> list;
        for (const ListRow& r : rows)
            list << r.cells;
        table(mapping, list);
    }
};

// Every table compared column by column; the created employees and groups marked removed.
TEST_P(JournalUndoEveryKind, RestoresEveryColumnOfEveryTable) {
    const bool byHand = GetParam();
    const QSet<QString> idsBefore = ids(sandbox);
    const QStringList before = snapshot(sandbox);
    ImportRun::run(ws);
    ASSERT_FALSE(ws.log.contains(u"!! Критическая ошибка на шаге: 1"_s))
        << ws.log.lines().join(u'\n').toStdString();
    const QStringList after = snapshot(sandbox);
    ASSERT_NE(after, before);
    // Every kind of change of the list was made.
    for (const char* sql :
         {"SELECT count(*) FROM EMPLOYEE WHERE TableNumber = '10'",
          "SELECT count(*) FROM EMPLOYEE WHERE LastName = 'Петровский'",
          "SELECT count(*) FROM EMPLOYEE e JOIN EmployeeGroup g ON g._id = e.EmployeeGroupID "
          "WHERE e.TableNumber = '1' AND g.Name = 'Филиал'",
          "SELECT count(*) FROM AcsKey2EmployeeAssignment a JOIN EMPLOYEE e ON e._id = "
          "a.EmployeeId WHERE e.TableNumber = '11' AND a.AcsKeyId = '111'",
          "SELECT count(*) FROM AcsKeys WHERE KeyNumber = '222' AND StartDate LIKE '2025-03-01%'",
          "SELECT count(*) FROM EmployeeWorkSchedule w JOIN EMPLOYEE e ON e._id = w.EmployeeId "
          "WHERE e.TableNumber = '10'",
          "SELECT count(*) FROM EmployeeAcsAccessLevel a JOIN EMPLOYEE e ON e._id = a.EmployeeId "
          "WHERE e.TableNumber = '10'",
          "SELECT count(*) FROM PhoneNumbers WHERE Number = '4444444'",
          "SELECT count(*) FROM EmailAddresses WHERE Email = 'ivanov@b.ru'",
          "SELECT count(*) FROM AdditionalFieldStringValues WHERE Value = 'второе'",
          "SELECT count(*) FROM EmailAddresses WHERE Email = 'sidorov@a.ru'",
          "SELECT count(*) FROM EmployeePhoto p JOIN EMPLOYEE e ON e._id = p.EmployeeID WHERE "
          "e.TableNumber = '1' AND substr(hex(p.Photo), 5, 2) = '62'"})
        EXPECT_GE(sandbox.count(QString::fromUtf8(sql)), 1) << sql;
    const qint64 run = lastRun();
    ASSERT_GT(run, 0);
    for (const Journal::Change& c : ws.journal().changesOfRun(run))
        EXPECT_EQ(c.state, Journal::ChangeState::Made) << Journal::describe(c).toStdString();
    if (byHand) {
        QSqlQuery q(sandbox.connection().database());
        ASSERT_TRUE(q.exec(u"UPDATE EMPLOYEE SET LastName = 'Петровский-Водкин' "
                           "WHERE TableNumber = '2'"_s));
    }
    const Journal::UndoPlan plan = Journal::planUndo(ws.journal(), run, ws.db);
    // Only the last name edited by hand is left; every other change is undone.
    QStringList notUndone, changedByHand;
    for (const Journal::UndoStep& s : plan.steps) {
        if (s.verdict != Journal::UndoStep::Verdict::Undo)
            notUndone << Journal::describe(s.change) + u": "_s + s.text;
        changedByHand << s.changed;
    }
    EXPECT_TRUE(notUndone.isEmpty()) << notUndone.join(u'\n').toStdString();
    EXPECT_EQ(changedByHand, byHand ? QStringList{u"LastName"_s} : QStringList());
    const Journal::UndoOutcome out = Journal::applyUndo(plan, ws.db, nullptr, false);
    EXPECT_EQ(out.failed, 0) << out.lines.join(u'\n').toStdString();
    const QSet<QString> created = ids(sandbox) - idsBefore;
    QStringList expected = before;
    if (byHand) {
        expected.replaceInStrings(u"|Петров|"_s, u"|Петровский-Водкин|"_s);
        expected.sort();
    }
    EXPECT_EQ(snapshot(sandbox, created), expected);
    for (const char* table : {"EMPLOYEE", "EmployeeGroup"})
        EXPECT_GE(sandbox.count(u"SELECT count(*) FROM "_s + QString::fromUtf8(table) +
                                u" WHERE IsRemoved = 1"_s),
                  1)
            << table;
}

INSTANTIATE_TEST_SUITE_P(Journal, JournalUndoEveryKind, ::testing::Values(false, true),
                         [](const auto& info) {
                             return info.param ? "EditedByHand" : "Untouched";
                         });

INSTANTIATE_TEST_SUITE_P(Journal, JournalUndo, ::testing::Values(false, true),
                         [](const auto& info) {
                             return info.param ? "EditedByHand" : "Untouched";
                         });

} // namespace
