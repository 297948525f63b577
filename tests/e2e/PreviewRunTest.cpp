// "/-preview" with the real program: the database file, the service's request record, the
// settings and the data file stay as they were; the day's log gets the preview's start,
// its counts and its report's name, and the report lies next to the executable.
#include "database/Sandbox.h"
#include "e2e/SandboxService.h"
#include "shell/Secrets.h"
#include "support/EndToEnd.h"
#include "support/SandboxDatabase.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUuid>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// The folder's files but the database's own (its write-ahead log) and the service's record.
QStringList filesIn(const QString& folder) {
    QStringList out;
    for (const QString& f : QDir(folder).entryList(QDir::Files, QDir::Name))
        if (!f.startsWith(u"acs.db"_s) && f != u"requests.txt"_s)
            out << f;
    return out;
}

bool changing(const QStringList& operations) {
    return std::any_of(operations.begin(), operations.end(),
                       [](const QString& op) { return !op.startsWith(u"Get"_s); });
}

// The operations of the request record, one per request, in order.
QStringList recordedOperations(const QString& record) {
    QFile f(record);
    QStringList out;
    if (!f.open(QIODevice::ReadOnly))
        return out;
    static const QRegularExpression body(u"<(?:\\w+:)?Body[^>]*>\\s*<(?:\\w+:)?(\\w+)"_s);
    for (const QByteArray& line : f.readAll().split('\n'))
        if (const auto m = body.match(QString::fromUtf8(line)); m.hasMatch())
            out << m.captured(1);
    return out;
}

void execSql(const QString& db, const QStringList& statements) {
    const QString name = u"preview-e2e-"_s + QUuid::createUuid().toString();
    {
        QSqlDatabase d = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
        d.setDatabaseName(db);
        ASSERT_TRUE(d.open());
        QSqlQuery q(d);
        for (const QString& s : statements)
            ASSERT_TRUE(q.exec(s)) << s.toStdString();
    }
    QSqlDatabase::removeDatabase(name);
}

int employees(const QString& db) {
    const QString name = u"preview-e2e-"_s + QUuid::createUuid().toString();
    int n = -1;
    {
        QSqlDatabase d = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
        d.setDatabaseName(db);
        if (d.open()) {
            QSqlQuery q(u"SELECT count(*) FROM EMPLOYEE"_s, d);
            if (q.next())
                n = q.value(0).toInt();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return n;
}

// The sample sandbox with one employee already there, the sandbox service recording every
// request, and the settings of an unattended run over staff.csv.
struct PreviewRun {
    EndToEnd e;
    QString db = e.path(u"acs.db"_s);
    QString data = e.path(u"staff.csv"_s);
    QString record = e.path(u"requests.txt"_s);
    std::unique_ptr<SandboxService> service;

    void prepare(const QByteArray& csv, const QString& settings, const QStringList& setup) {
        e.writeFile(u"staff.csv"_s, "\xEF\xBB\xBF" + csv);
        ASSERT_TRUE(KordonixDB::Sandbox::create(db, true));
        execSql(db, setup);
        service = std::make_unique<SandboxService>(e.folder(), db, record);
        ASSERT_NE(service->port(), 0) << service->output().constData();
        e.writeSettings(u"[settings]\nFilePath="_s + data + u"\nServerURL=127.0.0.1:"_s +
                        QString::number(service->port()) + u"\nLogin="_s + SandboxService::kLogin +
                        u"\nPass="_s + Secrets::protect(SandboxService::password()) +
                        u"\nHeadrLine=1\nDeleteDataFile=1\n"_s + settings +
                        u"[Service]\nCaFile="_s + service->caFile() + u'\n');
        ASSERT_TRUE(KordonixDB::Sandbox::writeSettings(e.folder(), db));
    }
};

} // namespace

TEST(UnattendedPreview, ChangesNothingAndTheRunThenDoesWhatItCounted) {
    // A person to synchronise by number, two new ones whose keys the service assigns, and
    // a personnel number the run refuses.
    PreviewRun p;
    p.prepare("Фамилия;Имя;Таб;Группа;Ключ 1\r\n"
              "Новова;Мария;5;Филиал;\r\n"
              "Орлов;Олег;201;Филиал&Склад;00A1B2\r\n"
              "Соколов;Семён;202;Филиал;0000FF\r\n"
              "Кузнецов;Кузьма;9х;Филиал;\r\n",
              u"key1Format=1\nSyncEmpGenData=1\nKeyFromApi=1\nDotCreateEmpErrTab=1\n"
              u"[ComboInd]\n0=1\n1=2\n2=9\n3=7\n4=10\n"_s,
              {u"INSERT INTO EMPLOYEE (_id, LastName, FirstName, EmployeeGroupID, TableNumber) "
               u"VALUES ('90000000-0000-0000-0000-000000000005', 'Старова', 'Мария', "
               u"'10000000-0000-0000-0000-000000000011', '5')"_s});
    const QByteArray dbBefore = SandboxDatabase::contentDigest(p.db);
    ASSERT_FALSE(dbBefore.isEmpty());
    const QByteArray settingsBefore = p.e.settingsBytes();
    const QStringList filesBefore = filesIn(p.e.folder());

    const EndToEnd::Result r = p.e.run({u"/-preview"_s}, 60000);
    ASSERT_TRUE(r.finished) << r.stdErr.toStdString();
    EXPECT_EQ(r.exitCode, 0) << r.stdErr.toStdString();

    EXPECT_EQ(SandboxDatabase::contentDigest(p.db), dbBefore)
        << "the preview wrote to the database";
    // The connection's own reads are recorded; no operation that changes anything.
    const QStringList previewed = recordedOperations(p.record);
    EXPECT_FALSE(changing(previewed)) << previewed.join(u", "_s).toStdString();
    EXPECT_EQ(p.e.settingsBytes(), settingsBefore);
    EXPECT_TRUE(QFile::exists(p.data)) << "DeleteDataFile is the run's, not the preview's";

    const QStringList log = p.e.logLines();
    const auto has = [&log](const QString& line) { return log.contains(line); };
    EXPECT_TRUE(std::any_of(log.begin(), log.end(),
                            [](const QString& l) { return l.startsWith(u"---------- "_s); }));
    EXPECT_TRUE(has(u"Проверка без записи"_s)) << log.join(u'\n').toStdString();
    EXPECT_TRUE(has(u"Создание: 2"_s)) << log.join(u'\n').toStdString();
    EXPECT_TRUE(has(u"Синхронизация: 1"_s));
    EXPECT_TRUE(has(u"Ошибка: 1"_s));
    EXPECT_FALSE(log.join(u'\n').contains(u"Перенесенно новых записей"_s)) << "the run's summary";

    // Only the log and the report are new.
    QStringList added = filesIn(p.e.folder());
    for (const QString& f : filesBefore)
        added.removeAll(f);
    ASSERT_EQ(added.size(), 2) << added.join(u", "_s).toStdString();
    added.removeAll(p.e.logFileName());
    ASSERT_EQ(added.size(), 1);
    const QString report = added.first();
    EXPECT_TRUE(QRegularExpression(u"^\\d\\d_\\d\\d_\\d\\d_\\d\\d_\\d\\d_\\d{4}_Preview\\.csv$"_s)
                    .match(report)
                    .hasMatch())
        << report.toStdString();
    EXPECT_TRUE(has(u"Отчет проверки сохранен в файл "_s + p.e.path(report)))
        << log.join(u'\n').toStdString();
    const QByteArray bytes = p.e.readFile(report);
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    const QStringList lines = QString::fromUtf8(bytes.mid(3)).split(u"\r\n"_s, Qt::SkipEmptyParts);
    EXPECT_EQ(lines.size(), 1 + 4) << "a header and one line per source row";

    // The real run then makes the changes and the service calls the preview held back.
    const EndToEnd::Result run = p.e.run({u"/-a"_s}, 60000);
    ASSERT_TRUE(run.finished) << run.stdErr.toStdString();
    const QStringList after = p.e.logLines();
    EXPECT_TRUE(after.contains(u"Перенесенно новых записей: 2"_s))
        << after.join(u'\n').toStdString();
    EXPECT_TRUE(after.contains(u"Синхронизированно существующих записей: 1"_s));
    EXPECT_EQ(employees(p.db), 3);
    EXPECT_NE(SandboxDatabase::contentDigest(p.db), dbBefore);
    const QStringList imported = recordedOperations(p.record).mid(previewed.size());
    EXPECT_EQ(imported.count(u"ForceAssignAcsKeyForEmployee"_s), 2)
        << imported.join(u", "_s).toStdString();
}

// In base-station mode the preview looks employees up through the service and calls no
// operation that changes anything, where the run creates, corrects and assigns keys.
TEST(UnattendedPreview, InBaseStationModeOnlyReadsThroughTheService) {
    PreviewRun p;
    p.prepare("Телефон;Фамилия;Имя\r\n"
              "+7 916 200-00-02;Старов;Сергей\r\n"
              "8 (916) 200-00-01;Новиков;Ной\r\n",
              u"AutoLoadLvk=1\n[ComboInd]\n0=20\n1=1\n2=2\n"_s,
              {u"INSERT INTO EMPLOYEE (_id, LastName, FirstName, EmployeeGroupID, PinCode) "
               u"VALUES ('90000000-0000-0000-0000-000000000602', 'Старый', 'Сергей', "
               u"'10000000-0000-0000-0000-000000000002', '123456')"_s,
               u"INSERT INTO PhoneNumbers VALUES ('33000000-0000-0000-0000-000000000602', "
               u"'90000000-0000-0000-0000-000000000602', 0, 'Телефон', '+7', '1', '2000002', "
               u"'916')"_s});
    const QByteArray dbBefore = SandboxDatabase::contentDigest(p.db);
    const EndToEnd::Result r = p.e.run({u"/-preview"_s}, 60000);
    ASSERT_TRUE(r.finished) << r.stdErr.toStdString();
    EXPECT_EQ(SandboxDatabase::contentDigest(p.db), dbBefore);
    const QStringList previewed = recordedOperations(p.record);
    EXPECT_FALSE(changing(previewed)) << previewed.join(u", "_s).toStdString();
    EXPECT_TRUE(previewed.contains(u"GetAcsEmployee"_s)) << previewed.join(u", "_s).toStdString();
    EXPECT_TRUE(previewed.contains(u"GetAcsKeysForEmployee"_s));
    const QStringList log = p.e.logLines();
    EXPECT_TRUE(log.contains(u"Проверка без записи"_s)) << log.join(u'\n').toStdString();
    EXPECT_TRUE(QFile::exists(p.data));

    // The run on the same inputs does call what the preview held back.
    ASSERT_TRUE(p.e.run({u"/-alvk"_s}, 60000).finished);
    const QStringList imported = recordedOperations(p.record).mid(previewed.size());
    EXPECT_TRUE(imported.contains(u"SaveAcsEmployee"_s)) << imported.join(u", "_s).toStdString();
    EXPECT_TRUE(imported.contains(u"AddAcsEmployee"_s));
}
