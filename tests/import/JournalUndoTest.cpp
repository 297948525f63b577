// The journal of an import with synchronisation on, and its undo: the database as it was
// before, the created rows marked removed, a row edited by hand meanwhile listed and left.
#include "journal/JournalUndo.h"

#include "ImportFixture.h"
#include "import/ImportRun.h"

#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>

using namespace Qt::Literals::StringLiterals;

namespace {

const QStringList kTables = {u"EMPLOYEE"_s,
                             u"EmployeeGroup"_s,
                             u"EmployeePosition"_s,
                             u"WorkSchedules"_s,
                             u"AcsAccessLevel"_s,
                             u"EmployeeWorkSchedule"_s,
                             u"EmployeeAcsAccessLevel"_s,
                             u"AcsKeys"_s,
                             u"AcsKey2EmployeeAssignment"_s,
                             u"EmployeePhoto"_s,
                             u"PhoneNumbers"_s,
                             u"EmailAddresses"_s,
                             u"AdditionalFieldStringValues"_s,
                             u"AdditionalFieldDateTimeValues"_s};

// Every row of every table, by table; rows the undo marked removed that were not there
// before are left out by `without`.
QStringList snapshot(SandboxDatabase& db, const QSet<QString>& without = {}) {
    QStringList rows;
    for (const QString& table : kTables) {
        QSqlQuery q(db.connection().database());
        EXPECT_TRUE(q.exec(u"SELECT * FROM "_s + table)) << table.toStdString();
        while (q.next()) {
            QStringList columns;
            const QSqlRecord rec = q.record();
            for (int c = 0; c < rec.count(); ++c)
                columns << (q.isNull(c) ? u"NULL"_s : q.value(c).toString());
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
    for (const QString& table : kTables) {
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

INSTANTIATE_TEST_SUITE_P(Journal, JournalUndo, ::testing::Values(false, true),
                         [](const auto& info) {
                             return info.param ? "EditedByHand" : "Untouched";
                         });

} // namespace
