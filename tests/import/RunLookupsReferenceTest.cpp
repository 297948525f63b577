// The run's lookups, read once and kept current by its writes, against a reference run
// that reads them afresh before every row, as per-row queries would: the same database
// rows and the same log, also when a second writer creates one of the list's employees
// and stores one of its keys while the run is under way.
#include "ImportFixture.h"
#include "import/ImportRun.h"
#include "shell/Clock.h"

#include <functional>

using namespace Qt::Literals::StringLiterals;
using F = FieldCatalogue;

namespace {

// What an import leaves, without the ids and times it draws: every row by personnel
// number and names.
const QString kOutcome[] = {
    u"SELECT e.TableNumber, e.LastName, e.FirstName, e.SecondName, e.Comment, g.Name, p.Name, "
    "e.IsRemoved, e.IsLocked, e.IsAccessLevelsInherited, e.IsWorkSchedulesInherited FROM EMPLOYEE "
    "e LEFT JOIN EmployeeGroup g ON g._id = upper(trim(e.EmployeeGroupID, '{}')) LEFT JOIN "
    "EmployeePosition p ON p._id = upper(trim(e.EmployeePositionID, '{}'))"_s,
    u"SELECT KeyNumber, Comment, StartDate, EndDate, Name FROM AcsKeys"_s,
    u"SELECT a.AcsKeyId, e.TableNumber, a.IndexNumberOfAssignedKey, a.AssignmentModificationType "
    "FROM AcsKey2EmployeeAssignment a LEFT JOIN EMPLOYEE e ON e._id = upper(trim(a.EmployeeId, "
    "'{}'))"_s,
    u"SELECT e.TableNumber, s.name FROM EmployeeWorkSchedule l JOIN EMPLOYEE e ON e._id = "
    "upper(trim(l.EmployeeId, '{}')) JOIN WorkSchedules s ON s._Id = upper(trim(l.WorkScheduleId, "
    "'{}'))"_s,
    u"SELECT e.TableNumber, a.Name FROM EmployeeAcsAccessLevel l JOIN EMPLOYEE e ON e._id = "
    "upper(trim(l.EmployeeId, '{}')) JOIN AcsAccessLevel a ON a._id = "
    "upper(trim(l.AcsAccessLevelId, '{}'))"_s,
    u"SELECT e.TableNumber, n.CountryCode, n.CityCode, n.Number, n.Ordinal, n.Description FROM "
    "PhoneNumbers n JOIN EMPLOYEE e ON e._id = upper(trim(n.EmployeeId, '{}'))"_s,
    u"SELECT e.TableNumber, m.Email, m.Ordinal FROM EmailAddresses m JOIN EMPLOYEE e ON e._id = "
    "upper(trim(m.EmployeeId, '{}'))"_s,
    u"SELECT e.TableNumber, v.FieldId, v.Value FROM AdditionalFieldStringValues v JOIN EMPLOYEE e "
    "ON e._id = upper(trim(v.EmployeeId, '{}'))"_s,
    u"SELECT e.TableNumber, f.PhotoNumber, hex(f.Photo) FROM EmployeePhoto f JOIN EMPLOYEE e ON "
    "e._id = upper(trim(f.EmployeeID, '{}'))"_s,
    u"SELECT g.Name, g.ParentID IS NULL FROM EmployeeGroup g"_s,
    u"SELECT Name FROM EmployeePosition"_s,
    u"SELECT name FROM WorkSchedules"_s,
    u"SELECT Name FROM AcsAccessLevel"_s,
};

// Every row of each query, its columns joined, sorted: one text per query.
QStringList outcome(SandboxDatabase& db) {
    QStringList tables;
    for (const QString& text : kOutcome)
        tables << text.section(u" FROM "_s, 1, 1).section(u' ', 0, 0) + u": "_s +
                      ImportFixture::sortedRows(db, text).join(u" / "_s);
    return tables;
}

const QList<int> kMapping = {F::FullName,     F::TabNumber,   F::GroupPath, F::Position, F::Key1,
                             F::WorkSchedule, F::AccessLevel, F::Phone,     F::Email};

// Rows 1..count, some sharing a number, a key or a phone with an earlier one.
QList<QStringList> listRows(int count) {
    QList<QStringList> out;
    for (int i = 1; i <= count; ++i)
        out.append({u"Сверкин%1 Имя Отчество"_s.arg(i), QString::number(i == 9 ? 2 : i),
                    u"Завод&Цех %1"_s.arg(i % 2), u"Должность %1"_s.arg(i % 3),
                    QString::number(i == 10 ? 7000003 : 7000000 + i), u"График %1"_s.arg(i % 2),
                    u"Уровень %1"_s.arg(i % 2), u"8 (916) 200-%1"_s.arg(i % 7, 4, 10, QChar(u'0')),
                    u"s%1@example.ru"_s.arg(i % 5)});
    return out;
}

struct RunLookupsReference : ImportFixture {
    SandboxDatabase referenceSandbox{SandboxDriver::Sqlite};
    Workspace reference;
    const QDateTime now{QDate(2024, 6, 3), QTime(2, 15)};

    void SetUp() override {
        ImportFixture::SetUp();
        configure(reference, &referenceSandbox);
        Clock::setSource([this] { return now; });
    }
    void TearDown() override {
        Clock::setSource({});
        ImportFixture::TearDown();
    }
    // The same run on both sandboxes: `w` with the run's lookups, `reference` reading them
    // before every row; `second` is what another writer does on the run's database as the
    // run starts the row.
    void runBoth(const std::function<void(SandboxDatabase&, int row)>& second) {
        for (Workspace* w : {&ws, &reference}) {
            SandboxDatabase& db = w == &ws ? sandbox : referenceSandbox;
            ImportRun::Hooks hooks;
            hooks.lookupsPerRow = w == &reference;
            if (second)
                hooks.rowStarted = [&db, &second](int row) { second(db, row); };
            w->log.clear();
            ImportRun::run(*w, hooks);
        }
    }
    void expectSameOutcome(const char* what) {
        const auto text = [](const QStringList& lines) { return lines.join(u'\n').toStdString(); };
        EXPECT_EQ(text(outcome(sandbox)), text(outcome(referenceSandbox))) << what;
        EXPECT_EQ(text(ws.log.lines()), text(reference.log.lines())) << what;
    }
};

} // namespace

TEST_F(RunLookupsReference, TheRunEndsAsAReferenceQueryingPerRowWouldUnderASecondWriter) {
    // Each pass brings two new rows; another writer creates the first one's employee and
    // stores the second one's key as the run starts row 3: the inserts that find them
    // present carry on as for a recognised employee and a known key.
    const struct {
        const char* what;
        int rows;
        bool sync, reassign;
    } passes[] = {
        {"new rows, no synchronisation", 12, false, false},
        {"two more, synchronised", 14, true, false},
        {"two more, synchronised, keys reassigned", 16, true, true},
    };
    for (const auto& pass : passes) {
        const QString number = QString::number(pass.rows - 1);
        const QString key = QString::number(7000000 + pass.rows);
        const auto secondWriter = [&](SandboxDatabase& db, int row) {
            if (row != 3)
                return;
            db.exec(u"INSERT INTO EMPLOYEE (_id, LastName, FirstName, Comment, TableNumber, "
                    "EmployeeGroupID) VALUES ('91000000-0000-0000-0000-0000000000"_s +
                    number + u"', 'Другой', 'Писатель', 'извне', '"_s + number +
                    u"', '10000000-0000-0000-0000-000000000002')"_s);
            db.exec(u"INSERT INTO AcsKeys (KeyNumber, Comment, Name) VALUES ('"_s + key +
                    u"', 'чужой', 'Ключ 1')"_s);
        };
        for (Workspace* w : {&ws, &reference}) {
            w->options.SyncEmpGenData = w->options.SyncEmpCom = w->options.SyncEmpPos =
                w->options.SyncEmpGroup = pass.sync;
            w->options.ReasignKey = pass.reassign;
            fill(*w, kMapping, listRows(pass.rows));
        }
        runBoth(secondWriter);
        expectSameOutcome(pass.what);
        EXPECT_FALSE(logged(u"!! Критическая ошибка на шаге: 3"_s)) << pass.what;
        EXPECT_EQ(sandbox.count(u"SELECT count(*) FROM EMPLOYEE WHERE TableNumber = '"_s + number +
                                u"'"_s),
                  1)
            << pass.what;
        EXPECT_EQ(sandbox.count(u"SELECT count(*) FROM AcsKey2EmployeeAssignment WHERE "
                                "AcsKeyId = '"_s +
                                key + u"'"_s),
                  1)
            << pass.what;
    }
}
