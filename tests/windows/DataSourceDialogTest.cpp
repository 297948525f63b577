/*
 * Drives the modal data source editor through its real widgets and checks the connection string
 * that comes back. withDialog queues a callback before editDataSource blocks; once the dialog is
 * up, the callback finds its fields by object name and must finish by pressing a button, or the
 * call would not return. OK yields the edited string and Cancel an empty optional. The connection
 * test is run against a temporary SQLite database.
 */
#include "windows/DataSourceDialog.h"

#include "database/Sandbox.h"
#include "support/TempFolder.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Runs `act` on the dialog once it is shown (modal), then the dialog's own loop ends it.
std::optional<QString> withDialog(const QString& initial, std::function<void(QDialog&)> act) {
    // The callback is copied into the timer's lambda, so it does not depend on the parameter still
    // existing when the timer fires.
    QTimer::singleShot(0, [act] {
        auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        act(*dlg);
    });
    return editDataSource(nullptr, initial);
}

void press(QDialog& dlg, QDialogButtonBox::StandardButton which) {
    dlg.findChild<QDialogButtonBox*>()->button(which)->click();
}

} // namespace

TEST(DataSourceDialog, EditsTheStoredStringAndCancelKeepsNothing) {
    const QString initial =
        u"Provider=SQLOLEDB;Data Source=acs-sql;Initial Catalog=KX;User ID=kx;Password=p1"_s;
    const auto edited = withDialog(initial, [](QDialog& dlg) {
        EXPECT_EQ(dlg.findChild<QLineEdit*>(u"server"_s)->text(), u"acs-sql"_s);
        EXPECT_EQ(dlg.findChild<QLineEdit*>(u"password"_s)->echoMode(), QLineEdit::Password);
        dlg.findChild<QLineEdit*>(u"database"_s)->setText(u"KX2"_s);
        press(dlg, QDialogButtonBox::Ok);
    });
    ASSERT_TRUE(edited.has_value());
    // One field was changed, and the server and password must come through the edit untouched.
    EXPECT_TRUE(edited->contains(u"Initial Catalog=KX2"_s));
    EXPECT_TRUE(edited->contains(u"Data Source=acs-sql"_s));
    EXPECT_TRUE(edited->contains(u"Password=p1"_s));

    EXPECT_FALSE(withDialog(initial, [](QDialog& dlg) {
                     press(dlg, QDialogButtonBox::Cancel);
                 }).has_value());
}

TEST(DataSourceDialog, ConnectionTestShowsTheVersionButNeverTheString) {
    TempFolder dir;
    const QString db = dir.file(u"acs.db"_s);
    ASSERT_TRUE(KordonixDB::Sandbox::create(db, false));
    QString shown;
    withDialog(u"Provider=SQLite;Data Source="_s + db, [&shown](QDialog& dlg) {
        // The result label is read straight after the click, so the test relies on the connection
        // attempt finishing within it.
        dlg.findChild<QPushButton*>(u"testConnection"_s)->click();
        shown = dlg.findChild<QLabel*>(u"testResult"_s)->text();
        press(dlg, QDialogButtonBox::Cancel);
    });
    EXPECT_TRUE(shown.contains(u"3.2.15"_s)) << shown.toStdString();
    // The database path is the data source here, so finding it in the message would mean that part
    // of the connection string was shown.
    EXPECT_FALSE(shown.contains(db));
}
