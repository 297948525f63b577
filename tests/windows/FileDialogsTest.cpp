// A folder dialog over the sandbox database's folder while the program holds the database
// open: an outside session that closes afterwards must find the program still using it and
// leave the WAL and shared-memory files in place.
#include "windows/FileDialogs.h"

#include "KordonixDB/Connection.h"
#include "KordonixDB/Statement.h"
#include "database/Sandbox.h"
#include "support/TempFolder.h"

#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

int groups(KordonixDB::Connection& c) {
    KordonixDB::Statement st(c);
    st.sql(u"SELECT count(*) AS n FROM EmployeeGroup"_s);
    return st.open() == 1 ? int(st.integerAt(0, u"n"_s)) : -1;
}

TEST(FileDialogs, ListingTheDatabaseFolderKeepsTheOutsideSessionOffTheWal) {
    const TempFolder dir;
    const QString db = dir.path() + u"/acs.db"_s;
    ASSERT_TRUE(KordonixDB::Sandbox::create(db, true));
    KordonixDB::Connection c;
    ASSERT_TRUE(c.open(KordonixDB::Sandbox::connectionString(db)));
    const int before = groups(c);
    ASSERT_GT(before, 0);
    ASSERT_TRUE(QFile::exists(db + u"-wal"_s));

    QFileDialog dialog(nullptr, u"Папка"_s, dir.path());
    FileDialogs::makeSafe(dialog);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.show();
    auto* model = dialog.findChild<QFileSystemModel*>();
    ASSERT_NE(model, nullptr);
    // Every entry listed and described, as the operator sees them.
    QTRY_VERIFY_WITH_TIMEOUT(model->rowCount(model->index(dir.path())) >= 3, 10000);
    const QModelIndex root = model->index(dir.path());
    for (int row = 0; row < model->rowCount(root); ++row)
        for (int column = 0; column < model->columnCount(root); ++column)
            (void)model->data(model->index(row, column, root), Qt::DecorationRole);
    QTest::qWait(500);

    QProcess outside;
    outside.start(u"sqlite3"_s, {db, u"SELECT count(*) FROM EmployeeGroup;"_s});
    ASSERT_TRUE(outside.waitForFinished(30000));
    ASSERT_EQ(outside.exitCode(), 0) << outside.readAllStandardError().constData();
    dialog.close();

    EXPECT_TRUE(QFile::exists(db + u"-wal"_s));
    EXPECT_TRUE(QFile::exists(db + u"-shm"_s));
    EXPECT_EQ(groups(c), before);
}

} // namespace
