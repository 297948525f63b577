// The analysis buttons of "Анализ базы" reach their commands; a modal candidate window
// opens with the rows found.
#include "database/Sandbox.h"
#include "shell/IniFile.h"
#include "shell/Secrets.h"
#include "support/MainWindowHarness.h"
#include "windows/TForm1.h"

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QTimer>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

// The table is given one personnel number, 8, while the database gains Петров with number 7. The
// absent-from-list run must therefore find exactly one candidate.
TEST(AnalysisButtons, AreBuiltAndOpenTheCandidateWindowModally) {
    TempFolder data;
    const QString db = data.file(u"acs.db"_s);
    ASSERT_TRUE(KordonixDB::Sandbox::create(db, true));
    MainWindowHarness h;
    ASSERT_TRUE(KordonixDB::Sandbox::writeSettings(h.folder().path(), db));
    Workspace& ws = h.form().workspace();
    // The form was built before the settings were written, so the connection string is read back
    // from the ini file, decrypted and put into the options by hand. connectDatabase needs it
    // there.
    ws.options.ConectionStringKX =
        Secrets::unprotect(IniFile::load(h.folder().file(u"DoziVuvaviRevav.ini"_s))
                               .readString(u"settings"_s, u"ConectionStringKX"_s, {}))
            .text;
    ws.commands.connectDatabase();
    ASSERT_TRUE(ws.state.DatabaseConnected);
    QSqlQuery(ws.db.database())
        .exec(u"INSERT INTO EMPLOYEE (_id, LastName, FirstName, TableNumber, EmployeeGroupID) "
              "VALUES ('90000000-0000-0000-0000-000000000001', 'Петров', 'Иван', '7', "
              "'10000000-0000-0000-0000-000000000011')"_s);
    ws.table.resize(1, 2);
    ws.table.setCell(0, 0, ws.catalogue.text(FieldCatalogue::TabNumber));
    ws.table.setCell(0, 1, u"8"_s);

    for (const char16_t* name : {u"BtnAbsentFromList", u"RzBitBtn8", u"BtnDismissal"}) {
        auto* b = h.find<QPushButton>(QString::fromUtf16(name));
        ASSERT_NE(b, nullptr);
        EXPECT_TRUE(b->isEnabled()) << QString::fromUtf16(name).toStdString();
    }

    // The run pumps events before the window opens: poll until a modal window is up.
    int modalRows = -1;
    // The click below does not return while the modal window is open, so the check has to run from
    // a timer inside that window's event loop. If no modal dialog with a table turns up, modalRows
    // stays at -1 and the comparison with 1 fails.
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, &poll, [&modalRows, &poll] {
        auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!modal)
            return;
        if (auto* grid = modal->findChild<QTableView*>())
            modalRows = grid->model()->rowCount();
        // The timer stops before the dialog is rejected so that no later tick acts on another
        // window. The reject ends the modal loop and lets click() return.
        poll.stop();
        modal->reject();
    });
    poll.start();
    h.find<QPushButton>(u"BtnAbsentFromList"_s)->click();
    EXPECT_EQ(modalRows, 1);
    EXPECT_EQ(ws.candidates.rows().size(), 1);
    EXPECT_EQ(ws.log.lines().filter(u"Добавленно на удаление: 1 | "_s).size(), 1);
}
