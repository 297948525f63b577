// An unattended import killed (SIGKILL) half-way, then its journal opened: the intake file
// the run left is folded, every employee the run inserted is there (at most the last one
// unconfirmed), nothing marked made that the database does not hold, and the undo of the
// run gives back the database as it was before it.
#include "KordonixDB/Connection.h"
#include "database/Sandbox.h"
#include "journal/JournalUndo.h"
#include "support/EndToEnd.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>
#include <gtest/gtest.h>

#ifndef _WIN32
#include <csignal>
#endif

using namespace Qt::Literals::StringLiterals;

#ifndef _WIN32
namespace {

// Every row of every table, ordered; rows marked removed whose id is in `without` left out.
QStringList snapshot(QSqlDatabase& db, const QSet<QString>& without = {}) {
    QStringList tables, rows;
    QSqlQuery t(db);
    EXPECT_TRUE(t.exec(u"SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE "
                       "'sqlite_%'"_s));
    while (t.next())
        tables << t.value(0).toString();
    for (const QString& table : tables) {
        QSqlQuery q(db);
        EXPECT_TRUE(q.exec(u"SELECT * FROM "_s + table));
        while (q.next()) {
            const QSqlRecord rec = q.record();
            const int removed = rec.indexOf(u"IsRemoved"_s), id = rec.indexOf(u"_id"_s);
            if (removed >= 0 && id >= 0 && q.value(removed).toInt() == 1 &&
                without.contains(q.value(id).toString()))
                continue;
            QStringList columns;
            for (int c = 0; c < rec.count(); ++c)
                columns << (q.isNull(c) ? u"NULL"_s : q.value(c).toString());
            rows << table + u": "_s + columns.join(u'|');
        }
    }
    rows.sort();
    return rows;
}

QSet<QString> column(QSqlDatabase& db, const QString& sql) {
    QSet<QString> values;
    QSqlQuery q(db);
    EXPECT_TRUE(q.exec(sql)) << sql.toStdString();
    while (q.next())
        values.insert(q.value(0).toString());
    return values;
}

} // namespace

TEST(KilledRun, TheJournalHoldsWhatTheRunDidAndItsUndoRestoresTheDatabase) {
    EndToEnd e;
    const QString file = e.path(u"acs.db"_s);
    ASSERT_TRUE(KordonixDB::Sandbox::create(file, true));
    ASSERT_TRUE(e.writeStaffImport(file, 20000));

    QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"killed-run-journal"_s);
    db.setDatabaseName(file);
    ASSERT_TRUE(db.open());
    const QSet<QString> idsBefore =
        column(db, u"SELECT _id FROM EMPLOYEE"_s) + column(db, u"SELECT _id FROM EmployeeGroup"_s);
    const QStringList before = snapshot(db);

    QProcess* p = e.start({u"/-a"_s});
    ASSERT_TRUE(p->waitForStarted(10000));
    // Killed once a few hundred rows are in.
    QElapsedTimer t;
    t.start();
    while (column(db, u"SELECT _id FROM EMPLOYEE"_s).size() < 300 && t.elapsed() < 30000 &&
           p->state() == QProcess::Running)
        QThread::msleep(5);
    ASSERT_EQ(p->state(), QProcess::Running) << "the run ended before the kill";
    ::kill(pid_t(p->processId()), SIGKILL);
    ASSERT_TRUE(p->waitForFinished(10000));
    delete p;

    const QString journalFile = e.path(u"kximport-journal.db"_s);
    ASSERT_TRUE(QFile::exists(journalFile + u".run1"_s)) << "the run's intake file is left";
    Journal::Store store;
    ASSERT_TRUE(store.open(journalFile)) << store.errorText().toStdString();
    EXPECT_FALSE(QFile::exists(journalFile + u".run1"_s)) << "folded when the journal opened";
    const QList<Journal::Run> runs = store.runs();
    ASSERT_EQ(runs.size(), 1);
    EXPECT_EQ(runs.first().outcome, Journal::Store::kCutShort);

    const QSet<QString> stored = column(db, u"SELECT _id FROM EMPLOYEE"_s) - idsBefore;
    ASSERT_GE(stored.size(), 300);
    QSet<QString> made, unconfirmed;
    for (const Journal::Change& c : store.changesOfRun(runs.first().id)) {
        if (c.kind != Journal::ChangeKind::Insert ||
            c.table.compare(u"EMPLOYEE"_s, Qt::CaseInsensitive) != 0)
            continue;
        const QString id = Journal::valueOf(c.after, u"_id"_s).toString();
        (c.state == Journal::ChangeState::Made ? made : unconfirmed).insert(id);
    }
    EXPECT_LE(unconfirmed.size(), 1);
    EXPECT_TRUE((made - stored).isEmpty()) << "marked made, not in the database";
    EXPECT_TRUE((stored - made - unconfirmed).isEmpty()) << "in the database, not in the journal";
    EXPECT_GE(made.size(), stored.size() - 1);

    KordonixDB::Connection connection;
    ASSERT_TRUE(connection.open(KordonixDB::Sandbox::connectionString(file)));
    const Journal::UndoPlan plan = Journal::planUndo(store, runs.first().id, connection);
    const Journal::UndoOutcome out = Journal::applyUndo(plan, connection, nullptr, false);
    EXPECT_EQ(out.failed, 0) << out.lines.join(u'\n').toStdString();
    const QSet<QString> created = column(db, u"SELECT _id FROM EMPLOYEE"_s) +
                                  column(db, u"SELECT _id FROM EmployeeGroup"_s) - idsBefore;
    EXPECT_EQ(snapshot(db, created), before);
    EXPECT_EQ(column(db, u"SELECT _id FROM EMPLOYEE WHERE IsRemoved = 0"_s) - idsBefore,
              QSet<QString>());
    connection.close();
    db.close();
}
#endif
