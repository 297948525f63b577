/*
 * Checks the department tree, the head count table, the HTML report and the photo export against a
 * sandbox database, once for each driver given to the suite. Most tests create groups and people
 * through fx, call analyse() to load the roots, and pass a node index to the report. Nodes are
 * loaded level by level, so a child has an index only after its parent was selected, and another
 * analyse() makes old indexes void. Dialog answers come from the scripted ports, and two plain
 * tests check the file names without a database.
 */
#include "analyses/DepartmentReport.h"

#include "GroupFixture.h"
#include "analyses/DepartmentPhotos.h"
#include "analyses/HeadCountReport.h"
#include "shell/Clock.h"
#include "support/GroupWalkReference.h"
#include "support/ScriptedPorts.h"
#include "support/TempFolder.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

using namespace Qt::Literals::StringLiterals;

namespace {

// The member order matters: db refers into the sandbox, fx works on db, and report is built last
// from all of them. It receives the stop flag and a callback that counts how often a connection
// was asked for.
class DepartmentReportTest : public ::testing::TestWithParam<SandboxDriver> {
protected:
    DepartmentReportTest()
        : sandbox(GetParam(), false), db(sandbox.connection()), fx(db),
          report(db, ports.pump, ports.progress, ports.dialogs, stop, [this] { ++connects; }) {}

    // Finds a node by name among those loaded so far, taking the first match. The -1 for an
    // unknown name is also what the report treats as no selection, so a misspelt name leads to the
    // error message.
    int node(const QString& name) const {
        for (int i = 0; i < report.nodes().size(); ++i)
            if (report.nodes()[i].name == name)
                return i;
        return -1;
    }
    QStringList names(const QList<int>& nodes) const {
        QStringList out;
        for (int n : nodes)
            out.append(report.nodes()[n].name);
        return out;
    }
    QList<std::pair<QString, int>> table() const {
        QList<std::pair<QString, int>> out;
        for (const auto& r : report.table().rows)
            out.append({r.name, r.count});
        // The total is added only when there are rows, so a table that was never filled compares
        // equal to an empty list. The result has the same shape as the reference walk.
        if (!report.table().rows.isEmpty())
            out.append({u"ВСЕГО:"_s, report.table().total});
        return out;
    }

    SandboxDatabase sandbox;
    KordonixDB::Connection& db;
    GroupFixture fx;
    ScriptedPorts ports;
    bool stop = false;
    int connects = 0;
    DepartmentReport report;
};

KX_ANALYSIS_DRIVERS(DepartmentReportTest);

// Selecting a node returns just the children added by that call, so the second call gives nothing
// while the node keeps its children. They come sorted by name although "Цех 2" was created first,
// and closed groups are left out on both levels.
TEST_P(DepartmentReportTest, TreeLoadsEachLevelOnce) {
    const QString plant = fx.group(u"Завод"_s);
    fx.group(u"Цех 2"_s, plant);
    fx.group(u"Цех 1"_s, plant);
    fx.group(u"Закрытый цех"_s, plant, true);
    fx.group(u"Архив"_s, {}, true);
    fx.group(u"Офис"_s);

    report.analyse();
    EXPECT_EQ(names(report.roots()), (QStringList{u"Завод"_s, u"Офис"_s}));
    const int p = node(u"Завод"_s);
    EXPECT_EQ(names(report.select(p)), (QStringList{u"Цех 1"_s, u"Цех 2"_s}));
    EXPECT_TRUE(report.select(p).isEmpty()) << "selecting twice adds nothing";
    EXPECT_EQ(names(report.nodes()[p].children), (QStringList{u"Цех 1"_s, u"Цех 2"_s}));
    EXPECT_TRUE(report.select(node(u"Цех 1"_s)).isEmpty());

    report.analyse(); // afresh: the children come again on the next selection
    // Only the two roots remain, so the children loaded before are gone and node() has to be asked
    // again.
    EXPECT_EQ(report.nodes().size(), 2);
    EXPECT_EQ(report.select(node(u"Завод"_s)).size(), 2);

    db.close();
    report.analyse();
    EXPECT_EQ(ports.dialogs.errors, QStringList{u"БД не подключена!"_s});
    // A failed analysis also drops the old tree instead of leaving nodes of a closed database.
    EXPECT_TRUE(report.nodes().isEmpty());
}

// The chosen department counts its own people alone, and each open child counts its whole subtree.
// Locked and removed people are left out, and so is everything below a closed group, even an open
// group like "Участок".
TEST_P(DepartmentReportTest, HeadCountsTotalEveryLevelBelow) {
    const QString plant = fx.group(u"Завод"_s);
    const QString shop = fx.group(u"Цех"_s, plant);
    const QString line = fx.group(u"Линия"_s, shop);
    const QString closed = fx.group(u"Закрытый цех"_s, plant, true);
    const QString belowClosed = fx.group(u"Участок"_s, closed);
    const QString store = fx.group(u"Склад"_s, plant);
    fx.employee(plant);
    fx.employee(plant, {.locked = true});
    fx.employee(shop);
    fx.employee(shop, {.removed = true});
    fx.vehicle(shop);
    fx.vehicle(shop, false, true);
    fx.employee(line);
    fx.employee(line);
    fx.employee(closed);
    fx.employee(belowClosed);
    fx.employee(store, {.locked = true});

    report.analyse();
    // Works although the children were not selected in the tree yet.
    report.headCounts(node(u"Завод"_s));
    // "Цех" has 4: one employee and one vehicle of its own, plus two employees of "Линия". With
    // the one employee of "Завод" and none in "Склад" the total is 5.
    EXPECT_EQ(table(), (QList<std::pair<QString, int>>{
                           {u"Завод"_s, 1}, {u"Склад"_s, 0}, {u"Цех"_s, 4}, {u"ВСЕГО:"_s, 5}}));
    EXPECT_EQ(table(), GroupWalkReference::headCounts(db, plant, u"Завод"_s));
    EXPECT_EQ(report.table().cells().first(),
              (QStringList{u"№"_s, u"Подразделение"_s, u"Сотрудников"_s}));
    EXPECT_EQ(report.table().cells()[1], (QStringList{u"1"_s, u"Завод"_s, u"1"_s}));
    EXPECT_EQ(ports.progress.maximum, 2);
    EXPECT_EQ(ports.progress.values.last(), 0);

    // Makes sure "Склад" has a node; an index of -1 would take the path without a selection.
    report.select(node(u"Завод"_s));
    report.headCounts(node(u"Склад"_s));
    EXPECT_EQ(table(), (QList<std::pair<QString, int>>{{u"Склад"_s, 0}, {u"ВСЕГО:"_s, 0}}));
    // Header, one department and the total.
    EXPECT_EQ(report.table().cells().size(), 3);

    report.headCounts(-1);
    EXPECT_EQ(ports.dialogs.errors, QStringList{u"Не выбрано подразделение"_s});
}

// Compares the table with a plain walk over the groups on a random tree. The fixed seed gives the
// same numbers in each run, so a failure can be repeated.
TEST_P(DepartmentReportTest, HeadCountsMatchThePerGroupWalk) {
    QRandomGenerator rng(815);
    QStringList ids;
    for (int i = 0; i < 80; ++i) {
        // A parent is picked only from groups made before, so no cycle can arise. The first group
        // is a root because there is nothing to pick from, and about one in five later ones is
        // too.
        const QString parent =
            ids.isEmpty() || rng.bounded(5) == 0 ? QString() : ids[rng.bounded(int(ids.size()))];
        ids.append(fx.group(u"Отдел %1"_s.arg(i, 3, 10, QChar(u'0')), parent, rng.bounded(7) == 0));
    }
    for (int i = 0; i < 200; ++i)
        fx.employee(ids[rng.bounded(int(ids.size()))],
                    {.removed = rng.bounded(4) == 0, .locked = rng.bounded(4) == 0});
    for (int i = 0; i < 40; ++i)
        fx.vehicle(ids[rng.bounded(int(ids.size()))], rng.bounded(4) == 0, rng.bounded(4) == 0);
    report.analyse();
    for (int root : report.roots()) {
        const qint64 before = db.statementCount();
        report.headCounts(root);
        // The limit does not grow with the number of groups. It is checked before the reference
        // walk, whose own statements would otherwise be counted.
        EXPECT_LE(db.statementCount() - before, 3);
        const DepartmentNode& d = report.nodes()[root];
        EXPECT_EQ(table(), GroupWalkReference::headCounts(db, d.id, d.name))
            << d.name.toStdString();
    }
}

TEST_P(DepartmentReportTest, ReportIsEscapedUtf8NamedByTheDate) {
    const QString plant = fx.group(u"Завод <б> & \"К°\""_s);
    fx.group(u"<script>alert(1)</script>"_s, plant);
    fx.employee(plant);
    report.analyse();
    report.headCounts(0);

    TempFolder folder;
    Clock::setSource([] { return QDateTime(QDate(2024, 3, 5), QTime(10, 0)); });
    // The first save is cancelled, the next two go to the same folder.
    ports.dialogs.folders = {std::nullopt, folder.path(), folder.path()};
    report.saveReport();
    EXPECT_TRUE(ports.dialogs.infos.isEmpty()) << "cancelled";
    report.saveReport();
    report.saveReport(); // the same day replaces the file
    // Reset before the first ASSERT, which could leave the test early and keep the clock fixed for
    // later ones.
    Clock::setSource({});

    const QString path = QDir(folder.path()).filePath(u"05.03.2024.html"_s);
    ASSERT_EQ(ports.dialogs.infos.size(), 2);
    EXPECT_EQ(ports.dialogs.infos[0],
              u"Отчет сохранен в файл\n"_s + QDir::toNativeSeparators(path));
    // Two saves on one day leave one file, named by the date.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{u"05.03.2024.html"_s});
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(html.contains(u"<meta charset=\"utf-8\">"_s));
    EXPECT_TRUE(html.contains(u"<tr><th>№</th><th>Подразделение</th><th>Сотрудников</th></tr>"_s));
    EXPECT_TRUE(html.contains(
        u"<tr><td>1</td><td>Завод &lt;б&gt; &amp; &quot;К°&quot;</td><td>1</td></tr>"_s));
    EXPECT_TRUE(html.contains(u"&lt;script&gt;alert(1)&lt;/script&gt;"_s));
    // The child group is named like a script element, so an unescaped name would show up as a real
    // tag here.
    EXPECT_FALSE(html.contains(u"<script>"_s));
    EXPECT_TRUE(html.contains(u"<tr><td></td><td>ВСЕГО:</td><td>1</td></tr>"_s));
}

TEST(HeadCountReportName, ShortDatesWithSlashesStayOneFileName) {
    // A short date in this locale is written with slashes, like 3/5/24, which would be read as
    // folders in a path.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const QString name = HeadCountReport::fileName(QDate(2024, 3, 5));
    // Set back before the checks, because the last one expects the Russian form of the date.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    EXPECT_FALSE(name.contains(u'/'));
    EXPECT_TRUE(name.endsWith(u".html"_s));
    EXPECT_EQ(HeadCountReport::fileName(QDate(2024, 3, 5)), u"05.03.2024.html"_s);
}

// Nine photos would be too simple a set: each employee differs in one respect, and three of them
// give a file. A locked employee is exported; a removed one, a photo of 100 bytes, a photo stored
// under number 2, an employee without any name and one of a child department are not.
TEST_P(DepartmentReportTest, PhotoExportWritesTheDepartmentsLivePhotosInsideTheFolder) {
    const QString plant = fx.group(u"Завод"_s);
    const QString shop = fx.group(u"Цех"_s, plant);
    const QString engineer = fx.position(u"Инженер"_s);
    // Slashes, the backslash and the colon each become an underscore in the file name, which gives
    // ".._.._Мастер_ смены".
    const QString odd = fx.position(u"../..\\Мастер: смены"_s);
    const QByteArray jpeg(150, 'j');
    fx.photo(fx.employee(plant, {.positionId = engineer}), jpeg);
    fx.photo(fx.employee(plant, {.last = u"Петров"_s, .locked = true}), jpeg); // no position
    fx.photo(fx.employee(plant, {.last = u"Сидоров"_s, .removed = true}), jpeg);
    fx.photo(fx.employee(plant, {.last = u"Малый"_s}), QByteArray(100, 'x'));
    fx.photo(fx.employee(plant, {.last = u"Второе"_s}), jpeg, 2);
    fx.photo(fx.employee(plant, {.last = u"../../Побег"_s, .positionId = odd}), jpeg);
    fx.photo(fx.employee(plant, {.last = {}, .first = {}, .second = {}}), jpeg);
    fx.photo(fx.employee(shop, {.last = u"Цеховой"_s}), jpeg);

    report.analyse();
    TempFolder outer;
    // The target is a subfolder, so a name that climbed one level up would leave its file in
    // outer, where the test can see it.
    const QString folder = outer.file(u"фото"_s);
    ASSERT_TRUE(QDir().mkpath(folder));
    ports.dialogs.folders = {folder};
    report.exportPhotos(node(u"Завод"_s));
    EXPECT_EQ(ports.dialogs.infos, QStringList{u"Экспорт фото закончен"_s});

    // Hidden files are asked for because a name that starts with a dot counts as hidden on Unix
    // and would be missed.
    QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    files.sort();
    QStringList expected{u"Иванов Иван Иванович Инженер.jpg"_s, u"Петров Иван Иванович .jpg"_s,
                         u".._.._Побег Иван Иванович .._.._Мастер_ смены.jpg"_s};
    // Both lists are sorted the same way, so the order in which the folder is read does not
    // matter.
    expected.sort();
    EXPECT_EQ(files.join(u'|').toStdString(), expected.join(u'|').toStdString());
    EXPECT_EQ(QDir(outer.path()).entryList(QDir::Files | QDir::Hidden), QStringList{})
        << "nothing outside";
    QFile f(QDir(folder).filePath(u"Петров Иван Иванович .jpg"_s));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), jpeg);
}

TEST_P(DepartmentReportTest, PhotoExportStopsWithoutFolderConnectionOrWhenStopped) {
    const QString plant = fx.group(u"Завод"_s);
    for (const QString& last : {u"А"_s, u"Б"_s, u"В"_s})
        fx.photo(fx.employee(plant, {.last = last}), QByteArray(200, 'p'));
    report.analyse();
    const int p = node(u"Завод"_s);

    report.exportPhotos(-1);
    EXPECT_EQ(ports.dialogs.errors, QStringList{u"Не выбрано подразделение"_s});

    // A cancelled folder dialog writes nothing (and not into the current folder).
    ports.dialogs.folders = {std::nullopt};
    report.exportPhotos(p);
    EXPECT_TRUE(ports.dialogs.infos.isEmpty());

    TempFolder folder;
    ports.dialogs.folders = {folder.path()};
    // If the export did not clear the flag first, it would write no file at all and the count of
    // one below would fail.
    stop = true; // cleared when the export starts
    // The pump's counter already includes earlier work, so the stop is set relative to it: the
    // second call from here comes when one photo is written.
    const int start = ports.pump.processed;
    ports.pump.onProcess = [this, start](int n) {
        if (n == start + 2)
            stop = true; // "Остановить перенос" before the second employee
    };
    report.exportPhotos(p);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files).size(), 1);
    // A stopped export ends with the same message as a full one.
    EXPECT_EQ(ports.dialogs.infos, QStringList{u"Экспорт фото закончен"_s});

    db.close();
    report.exportPhotos(p);
    // One request in the whole test: the earlier calls had an open connection and did not ask for
    // it.
    EXPECT_EQ(connects, 1);
    EXPECT_EQ(ports.dialogs.infos.size(), 1) << "ends silently without a connection";
}

// The four parts are joined by single spaces even when some are empty, and the trimming happens
// with ".jpg" already attached. So leading spaces go while those before the suffix stay: only a
// first name gives "Иван  .jpg" with two spaces. If all parts are blank the result is empty, not a
// bare ".jpg".
TEST(DepartmentPhotoNames, OnlyTheEndsOfTheWholeNameAreTrimmed) {
    struct Case {
        QString last, first, second, position, expected;
    };
    const Case cases[] = {
        {u"Петров"_s, u"Иван"_s, u"Иванович"_s, u"Инженер"_s,
         u"Петров Иван Иванович Инженер.jpg"_s},
        {u"Петров"_s, u"Иван"_s, u"Иванович"_s, {}, u"Петров Иван Иванович .jpg"_s},
        {{}, u"Иван"_s, {}, {}, u"Иван  .jpg"_s},
        {u" Петров"_s, {}, {}, u"Инженер "_s, u"Петров   Инженер .jpg"_s},
        {{}, {}, {}, {}, {}},
        {u"  "_s, {}, u" "_s, {}, {}},
    };
    for (const Case& c : cases) {
        KordonixDB::GroupEmployee e;
        e.lastName = c.last;
        e.firstName = c.first;
        e.secondName = c.second;
        e.positionName = c.position;
        EXPECT_EQ(DepartmentPhotos::photoName(e), c.expected) << c.last.toStdString();
    }
}

} // namespace
