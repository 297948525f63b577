// Base-station runs against the sandbox service in this process, over a transport that can
// fail the way a network does: no answer at all from a call on, or an answer lost after
// the service did the work. What the run may not do then: store LastUpdate over rows the
// service never took, or create the same person twice.
#include "ServiceWorkspace.h"
#include "import/ImportRun.h"
#include "import/PendingNotes.h"
#include "service/ServiceConnection.h"
#include "shell/AppPaths.h"
#include "support/SandboxDatabase.h"
#include "support/ScriptedPorts.h"
#include "support/TempFolder.h"
#include "workspace/Workspace.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kLogin = u"admin"_s;
const QString kPassword = u"Faults-Pw-5521"_s;

struct BaseStationFaults : ServiceWorkspace {
    void SetUp() override {
        openWithService(kLogin, kPassword);
        ws.state.LvkMode = true;
        QList<QStringList> rows;
        for (int i = 1; i <= 4; ++i)
            rows.append({u"Станцев%1"_s.arg(i), u"Ян"_s, u"+7916300000%1"_s.arg(i)});
        ws.table.resize(3, int(rows.size()) + 1);
        const QList<int> mapping{FieldCatalogue::LastName, FieldCatalogue::FirstName,
                                 FieldCatalogue::Phone};
        for (int c = 0; c < mapping.size(); ++c)
            ws.table.setCell(c, 0, ws.catalogue.text(mapping[c]));
        for (int r = 0; r < rows.size(); ++r)
            for (int c = 0; c < rows[r].size(); ++c)
                ws.table.setCell(c, r + 1, rows[r][c]);
    }

    // A run of its own: LastUpdate as it was before, the log emptied.
    void run() {
        ws.state.LastUpdate = u"before"_s;
        ws.state.LoadedFileTime = u"04.01.2027 02:30:00"_s; // as loading the file notes it
        ws.log.clear();
        ImportRun::run(ws);
    }
    QString log() const { return ws.log.lines().join(u'\n'); }
    int count(const QString& sql) { return sandbox.count(sql); }
    // Every person of the list once, each with one phone and a key in slot 1.
    void expectEveryoneOnceWithPhoneAndKey() {
        EXPECT_EQ(count(u"SELECT count(*) FROM EMPLOYEE WHERE LastName LIKE 'Станцев%'"_s), 4);
        EXPECT_EQ(count(u"SELECT count(DISTINCT LastName) FROM EMPLOYEE WHERE LastName LIKE "
                        "'Станцев%'"_s),
                  4);
        EXPECT_EQ(count(u"SELECT count(*) FROM PhoneNumbers"_s), 4);
        EXPECT_EQ(count(u"SELECT count(*) FROM AcsKey2EmployeeAssignment a JOIN EMPLOYEE e ON "
                        "e._id = upper(trim(a.EmployeeId, '{}')) WHERE e.LastName LIKE "
                        "'Станцев%' AND a.IndexNumberOfAssignedKey = 1"_s),
                  4);
    }
};

TEST_F(BaseStationFaults, ServiceDownMidRunKeepsLastUpdateAndTheNextRunTakesTheRest) {
    // Each new employee costs two calls (create, key): the outage begins at row 2's creation.
    faults.downFromCall = 2;
    run();
    EXPECT_TRUE(log().contains(u"Ошибка создания сотрудника Станцев2 Ян "_s))
        << log().toStdString();
    EXPECT_EQ(ws.state.LastUpdate, u"before"_s) << "the rows the service never took are retried";
    EXPECT_EQ(count(u"SELECT count(*) FROM EMPLOYEE WHERE LastName LIKE 'Станцев%'"_s), 1);
    // The rows after the outage never reached the service: they leave no notes.
    EXPECT_EQ(PendingNotes::readAll().size(), 1) << "row 2's own creation, not sent";

    faults.downFromCall = -1;
    run();
    EXPECT_NE(ws.state.LastUpdate, u"before"_s) << log().toStdString();
    EXPECT_TRUE(log().contains(u"Перенесенно новых записей: 3"_s)) << log().toStdString();
    expectEveryoneOnceWithPhoneAndKey();
}

// However the reply of a creation the service made is lost (reset, cut in the middle, or
// only the refusal of a repeat reached the run), the row finds the person by the PIN code
// it drew and carries on.
TEST_F(BaseStationFaults, LostReplyToACreationCarriesOnWithTheEmployeeTheServiceMade) {
    for (const Faults::Lost lost :
         {Faults::Lost::Reset, Faults::Lost::Cut, Faults::Lost::Repeated}) {
        SCOPED_TRACE(int(lost));
        sandbox.exec(u"DELETE FROM PhoneNumbers"_s);
        sandbox.exec(u"DELETE FROM AcsKey2EmployeeAssignment"_s);
        sandbox.exec(u"DELETE FROM AcsKeys"_s);
        sandbox.exec(u"DELETE FROM EMPLOYEE WHERE LastName LIKE 'Станцев%'"_s);
        faults.dropReplyOf = u"AddAcsEmployee"_s;
        faults.dropReplyCount = 1;
        faults.lostAs = lost;
        run();
        EXPECT_TRUE(log().contains(u"Нет ответа сервера KX на создание сотрудника Станцев1 Ян , "
                                   "сотрудник найден в БД по PIN-коду "_s))
            << log().toStdString();
        EXPECT_FALSE(log().contains(u"Ошибка создания сотрудника"_s)) << log().toStdString();
        EXPECT_TRUE(log().contains(u"Перенесенно новых записей: 4"_s)) << log().toStdString();
        EXPECT_NE(ws.state.LastUpdate, u"before"_s);
        expectEveryoneOnceWithPhoneAndKey();

        // The next night finds every one of them by phone and creates nobody.
        run();
        EXPECT_TRUE(log().contains(u"Перенесенно новых записей: 0"_s)) << log().toStdString();
        expectEveryoneOnceWithPhoneAndKey();
    }
}

// A run killed just after the service created a person (before the phone row, and again
// before the key): the next run finds the note, completes that person by the PIN code and
// creates nobody twice.
TEST_F(BaseStationFaults, AKillAfterACreationLeavesANoteTheNextRunSettles) {
    for (const char* after : {"AddAcsEmployee", "ForceAssignAcsKeyForEmployee"}) {
        SCOPED_TRACE(after);
        sandbox.exec(u"DELETE FROM PhoneNumbers"_s);
        sandbox.exec(u"DELETE FROM AcsKey2EmployeeAssignment"_s);
        sandbox.exec(u"DELETE FROM AcsKeys"_s);
        sandbox.exec(u"DELETE FROM EMPLOYEE WHERE LastName LIKE 'Станцев%'"_s);
        faults.killAfter = QString::fromLatin1(after);
        EXPECT_THROW(run(), Killed);
        EXPECT_EQ(ws.state.LastUpdate, u"before"_s);
        run();
        EXPECT_TRUE(log().contains(u"Незавершенное создание сотрудника Станцев1 Ян"_s))
            << log().toStdString();
        EXPECT_TRUE(log().contains(u"Перенесенно новых записей: 3"_s)) << log().toStdString();
        expectEveryoneOnceWithPhoneAndKey();
        EXPECT_TRUE(PendingNotes::readAll().isEmpty());
    }
}

// The service could not be reached for a new person's key: the run fails, and the next
// clean run gives that person its key; the night after changes nothing.
TEST_F(BaseStationFaults, AKeyTheServiceCouldNotAssignIsAssignedByTheNextRun) {
    faults.unreachable = u"ForceAssignAcsKeyForEmployee"_s;
    run();
    EXPECT_EQ(ws.state.LastUpdate, u"before"_s);
    EXPECT_EQ(count(u"SELECT count(*) FROM AcsKey2EmployeeAssignment"_s), 0);
    faults.unreachable.clear();
    ws.service.clearOutage();
    run();
    EXPECT_TRUE(log().contains(u" (не был назначен при создании)"_s)) << log().toStdString();
    EXPECT_NE(ws.state.LastUpdate, u"before"_s) << log().toStdString();
    expectEveryoneOnceWithPhoneAndKey();
    EXPECT_TRUE(PendingNotes::readAll().isEmpty());
}

// A key withdrawn on purpose after the run that could not confirm it is never given back.
TEST_F(BaseStationFaults, AWithdrawnKeyIsNeverGivenBack) {
    faults.dropReplyOf = u"ForceAssignAcsKeyForEmployee"_s; // assigned, the answer lost
    faults.dropReplyCount = 1;
    run();
    sandbox.exec(u"UPDATE AcsKey2EmployeeAssignment SET AssignmentModificationType = 1"_s);
    ws.service.clearOutage();
    run();
    const QString inForce = u"SELECT count(*) FROM AcsKey2EmployeeAssignment a JOIN EMPLOYEE e "
                            "ON e._id = upper(trim(a.EmployeeId, '{}')) WHERE "
                            "a.AssignmentModificationType = 0 AND e.LastName = '%1'"_s;
    EXPECT_EQ(count(inForce.arg(u"Станцев1"_s)), 0) << log().toStdString();
    EXPECT_EQ(count(inForce.arg(u"Станцев2"_s)), 1) << log().toStdString();
    EXPECT_EQ(count(u"SELECT count(*) FROM EMPLOYEE WHERE LastName LIKE 'Станцев%'"_s), 4);
    EXPECT_TRUE(PendingNotes::readAll().isEmpty());
}

} // namespace
