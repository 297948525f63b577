/*
 * Checks how groups, employees and vehicles become a counted tree, and how groups without members
 * are marked as removed, on both drivers. A test writes rows through the fixture, sets the
 * options, runs analyse() or removeEmptyGroups(), then reads the nodes, the log and the flags in
 * the table. removeEmptyGroups() ends with an analysis of its own, so tree and log show both
 * passes. The last test compares both operations with a reference walk over random trees.
 */
#include "analyses/GroupStructure.h"

#include "GroupFixture.h"
#include "KordonixDB/Groups.h"
#include "support/GroupWalkReference.h"
#include "support/ScriptedPorts.h"

#include <QRandomGenerator>

using namespace Qt::Literals::StringLiterals;

namespace {

class GroupStructureTest : public ::testing::TestWithParam<SandboxDriver> {
protected:
    GroupStructureTest()
        : sandbox(GetParam(), false), db(sandbox.connection()), fx(db),
          structure(db, ports.pump, ports.progress) {}

    // The tree as lines: indentation by depth, text, picture.
    QStringList tree() const {
        QStringList out;
        const auto& nodes = structure.nodes();
        // A stack of node index and depth replaces recursion. takeLast() pops from the end, so
        // roots and children are pushed in reverse to come out in their own order, each parent
        // directly before its sub-tree.
        QList<std::pair<int, int>> pending;
        for (auto it = structure.roots().crbegin(); it != structure.roots().crend(); ++it)
            pending.append({*it, 0});
        while (!pending.isEmpty()) {
            const auto [n, depth] = pending.takeLast();
            out.append(QString(depth * 2, u' ') + nodes[n].text() + u" #"_s +
                       QString::number(nodes[n].picture()));
            for (auto it = nodes[n].children.crbegin(); it != nodes[n].children.crend(); ++it)
                pending.append({*it, depth + 1});
        }
        return out;
    }
    // Names of the groups reported as removed, in log order. The prefix is 17 characters long and
    // the closing bracket is cut off: "Удаленна группа <Пустой>" gives "Пустой".
    QStringList removedLines() const {
        QStringList out;
        for (const QString& l : structure.log.lines())
            if (l.startsWith(u"Удаленна группа <"_s))
                out.append(l.mid(17).chopped(1));
        return out;
    }
    // The query selects the flag itself, so the number compared is IsRemoved and not a count of
    // rows. Ids are stored without braces, hence the conversion.
    bool isRemoved(const QString& id) {
        return sandbox.count(u"SELECT IsRemoved FROM EmployeeGroup WHERE _id = '"_s +
                             KordonixDB::unbracedId(id) + u"'"_s) == 1;
    }

    // The order of these members matters: they are initialised from top to bottom, and the
    // connection, the fixture and the structure each refer to members declared above them.
    SandboxDatabase sandbox;
    KordonixDB::Connection& db;
    GroupFixture fx;
    ScriptedPorts ports;
    GroupStructure structure;
};

KX_ANALYSIS_DRIVERS(GroupStructureTest);

TEST_P(GroupStructureTest, TreeShowsCountsPicturesAndTheBoxes) {
    const QString plant = fx.group(u"Завод"_s);
    const QString shop = fx.group(u"Цех 1"_s, plant);
    const QString old = fx.group(u"Архив"_s, plant, true);
    fx.group(u"Склад"_s, old); // an active group below a removed one
    const QString sap = fx.group(u"SAP участок"_s, shop, false, true);
    const QString sapRoot = fx.group(u"Б SAP"_s, {}, false, true);
    fx.employee(shop);
    fx.employee(shop, {.removed = true});
    fx.employee(shop, {.locked = true});
    fx.vehicle(shop);
    fx.vehicle(shop, true);
    fx.employee(old);
    fx.employee(old, {.removed = true});
    fx.employee(sap);
    fx.employee(sapRoot);

    structure.analyse();
    // A count covers the group's own members, not those of its sub-groups: Завод shows 0 above Цех
    // 1 with 3. Цех 1 has five member rows and counts three, while Архив, itself removed, counts
    // both of its employees, the removed one included. Picture 0 marks a removed group, 1 an
    // active one.
    EXPECT_EQ(tree(), (QStringList{u"Б SAP (1) #1"_s, u"Завод (0) #1"_s, u"  Архив (2) #0"_s,
                                   u"    Склад (0) #1"_s, u"  Цех 1 (3) #1"_s,
                                   u"    SAP участок (1) #1"_s}));
    ASSERT_EQ(structure.log.count(), 2);
    EXPECT_TRUE(structure.log.lines()[0].startsWith(u"Старт процесса анализа "_s));
    EXPECT_TRUE(structure.log.lines()[1].startsWith(u"Процесс анализа закончен "_s));
    EXPECT_EQ(ports.progress.maximum, 2);
    EXPECT_EQ(ports.progress.values, (QList<int>{1, 2, 0}));

    // Each box takes something away: Архив goes and Склад with it, Цех 1 falls from 3 to 2 without
    // vehicles, and SAP участок goes because its ParentIntID is filled.
    structure.options = {.showRemoved = false, .countVehicles = false, .sapParentIntIdNull = true};
    structure.analyse();
    // The SAP box leaves the top level alone; removed groups take their sub-trees along.
    EXPECT_EQ(tree(), (QStringList{u"Б SAP (1) #1"_s, u"Завод (0) #1"_s, u"  Цех 1 (2) #1"_s}));
    EXPECT_EQ(structure.log.count(), 2) << "the log is emptied first";
}

TEST_P(GroupStructureTest, WithoutConnectionOnlyTheMessage) {
    fx.group(u"Завод"_s);
    structure.analyse();
    db.close();
    structure.analyse();
    EXPECT_EQ(structure.log.lines().last(), u"БД не подключена!"_s);
    // Two lines of the first analysis plus the message: without a connection the log is not
    // emptied either.
    EXPECT_EQ(structure.log.count(), 3);
    EXPECT_EQ(structure.nodes().size(), 1) << "the tree stays";
}

TEST_P(GroupStructureTest, RemovalMarksEmptyGroupsBottomUp) {
    const QString plant = fx.group(u"Завод"_s);
    const QString shop = fx.group(u"Цех"_s, plant);
    // This one employee keeps three groups active. Цех and Завод have no members of their own, but
    // each still has an active sub-group.
    const QString kept = fx.group(u"Участок с сотрудником"_s, shop);
    const QString gone = fx.group(u"Участок уволенных"_s, shop);
    const QString empty = fx.group(u"Пустой"_s);
    const QString emptyChild = fx.group(u"Пустой участок"_s, empty);
    fx.employee(kept);
    // A removed employee does not hold a group, so this one counts as empty.
    fx.employee(gone, {.removed = true});

    structure.removeEmptyGroups();
    // Sub-groups are handled before their parent. Пустой can go only because Пустой участок was
    // marked just before it.
    EXPECT_EQ(removedLines(),
              (QStringList{u"Участок уволенных"_s, u"Пустой участок"_s, u"Пустой"_s}));
    EXPECT_TRUE(isRemoved(gone));
    EXPECT_TRUE(isRemoved(emptyChild));
    EXPECT_TRUE(isRemoved(empty));
    EXPECT_FALSE(isRemoved(kept));
    EXPECT_FALSE(isRemoved(shop));
    EXPECT_FALSE(isRemoved(plant));

    const QStringList& log = structure.log.lines();
    EXPECT_TRUE(log.first().startsWith(u"Старт процесса удаления "_s));
    EXPECT_TRUE(log.contains(u"Удаленна группа <Пустой>"_s));
    // Finds the closing line of the removal. After it only the two lines of the following analysis
    // may stand, hence end + 3; if it is missing, end equals the size and the assertion fails.
    qsizetype end = 0;
    while (end < log.size() && !log[end].startsWith(u"Процесс удаления закончен "_s))
        ++end;
    // The tree is rebuilt; the lines of the pass stay in the log.
    ASSERT_EQ(log.size(), end + 3);
    EXPECT_TRUE(log[end + 1].startsWith(u"Старт процесса анализа "_s));
    // Removed groups are shown by default, now with picture 0. Участок уволенных was empty for the
    // removal but shows 1 here, since a removed group counts its removed employees as well.
    EXPECT_EQ(tree(),
              (QStringList{u"Завод (0) #1"_s, u"  Цех (0) #1"_s,
                           u"    Участок с сотрудником (1) #1"_s, u"    Участок уволенных (1) #0"_s,
                           u"Пустой (0) #0"_s, u"  Пустой участок (0) #0"_s}));
}

TEST_P(GroupStructureTest, VehiclesAndTheSapBoxDecideWhatIsEmpty) {
    // The two flags tell which group the pass must mark under the given options; the SAP sub-group
    // has to stay active in each case.
    struct Case {
        const char* name;
        GroupStructureOptions options;
        bool vehicleGroupRemoved, sapParentRemoved;
    };
    // Without vehicles Гараж has nothing left and is marked. With the SAP box on, the sub-group
    // and its employee are not seen, so Родитель looks empty and is marked although its child
    // stays active.
    const Case cases[] = {
        {"vehicles counted", {.countVehicles = true}, false, false},
        {"vehicles not counted", {.countVehicles = false}, true, false},
        {"SAP groups not walked", {.sapParentIntIdNull = true}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A removal changes the table, so every case starts on a sandbox of its own.
        SandboxDatabase s(GetParam(), false);
        GroupFixture f(s.connection());
        const QString garage = f.group(u"Гараж"_s);
        f.vehicle(garage);
        const QString parent = f.group(u"Родитель"_s);
        const QString sapChild = f.group(u"Участок SAP"_s, parent, false, true);
        f.employee(sapChild);
        GroupStructure g(s.connection(), ports.pump, ports.progress);
        g.options = c.options;
        g.removeEmptyGroups();
        const auto removed = [&](const QString& id) {
            return s.count(u"SELECT IsRemoved FROM EmployeeGroup WHERE _id = '"_s +
                           KordonixDB::unbracedId(id) + u"'"_s) == 1;
        };
        EXPECT_EQ(removed(garage), c.vehicleGroupRemoved);
        EXPECT_EQ(removed(parent), c.sapParentRemoved);
        EXPECT_FALSE(removed(sapChild));
    }
}

TEST_P(GroupStructureTest, FailureToMarkKeepsTheGroupsAboveActive) {
    const QString plant = fx.group(u"Завод"_s);
    const QString shop = fx.group(u"Цех"_s, plant);
    const QString stuck = fx.group(u"А не снимается"_s, shop);
    const QString next = fx.group(u"Б пустой"_s, shop);
    const QString other = fx.group(u"Другой"_s, plant);
    // The trigger makes the update of this one row fail, while other groups can still be marked.
    // The names put the stuck group first among the sub-groups of Цех, so Б пустой is still
    // waiting when the failure comes.
    sandbox.exec(u"CREATE TRIGGER NoRemove BEFORE UPDATE ON EmployeeGroup WHEN OLD._id = '"_s +
                 KordonixDB::unbracedId(stuck) +
                 u"' BEGIN SELECT RAISE(ABORT, 'locked row'); END"_s);
    structure.removeEmptyGroups();
    // The walk on Цех stops at the failure: its later sub-groups are not visited and Цех
    // stays; the walk on Завод goes on with Другой.
    EXPECT_FALSE(isRemoved(stuck));
    EXPECT_FALSE(isRemoved(next));
    EXPECT_FALSE(isRemoved(shop));
    EXPECT_TRUE(isRemoved(other));
    // Завод has no members, but Цех below it is still active.
    EXPECT_FALSE(isRemoved(plant));

    // At the top level the error ends the pass and reaches the caller.
    const QString top = fx.group(u"Верх"_s);
    // The second trigger uses the same name, so the first has to go before it can be created.
    sandbox.exec(u"DROP TRIGGER NoRemove"_s);
    sandbox.exec(u"CREATE TRIGGER NoRemove BEFORE UPDATE ON EmployeeGroup WHEN OLD._id = '"_s +
                 KordonixDB::unbracedId(top) + u"' BEGIN SELECT RAISE(ABORT, 'locked row'); END"_s);
    EXPECT_THROW(structure.removeEmptyGroups(), KordonixDB::DatabaseError);
}

// Random trees: the in-memory build gives the per-group walk's results, in a fixed
// number of queries.
TEST_P(GroupStructureTest, SameResultsAsThePerGroupWalk) {
    // A fixed seed gives the same trees on every run, so a mismatch can be repeated.
    QRandomGenerator rng(4711);
    QStringList ids;
    for (int i = 0; i < 120; ++i) {
        // A parent is picked only from groups already written, so no cycle can arise. The first
        // group is a root, and about one in six of the later ones.
        const QString parent =
            ids.isEmpty() || rng.bounded(6) == 0 ? QString() : ids[rng.bounded(int(ids.size()))];
        // Names start with a small or a capital letter to put the sorting of mixed case to the
        // test; the index at the end keeps them unique, so siblings have one definite order.
        const QString name =
            (rng.bounded(2) ? u"г"_s : u"Г"_s) + QString::number(rng.bounded(100000));
        ids.append(fx.group(name + u'.' + QString::number(i), parent, rng.bounded(8) == 0,
                            rng.bounded(8) == 0));
    }
    for (int i = 0; i < 150; ++i)
        fx.employee(ids[rng.bounded(int(ids.size()))],
                    {.removed = rng.bounded(3) == 0, .locked = rng.bounded(4) == 0});
    for (int i = 0; i < 30; ++i)
        fx.vehicle(ids[rng.bounded(int(ids.size()))], rng.bounded(3) == 0, rng.bounded(4) == 0);

    for (int bits = 0; bits < 8; ++bits) {
        // Each bit is one box, so the eight rounds cover every combination: 5 shows removed
        // groups, leaves vehicles out and sets the SAP box.
        const GroupStructureOptions o{bool(bits & 1), bool(bits & 2), bool(bits & 4)};
        SCOPED_TRACE(bits);
        structure.options = o;
        const qint64 before = db.statementCount();
        structure.analyse();
        // The limit does not grow with the 120 groups; a query per group would break it at once.
        EXPECT_LE(db.statementCount() - before, 3);
        EXPECT_EQ(tree(), GroupWalkReference::structureTree(
                              db, {o.showRemoved, o.countVehicles, o.sapParentIntIdNull}));
    }

    for (int bits = 0; bits < 4; ++bits) {
        SCOPED_TRACE(bits);
        // Both sides change the table, so each gets its own copy of the same rows, and each round
        // starts from the unmarked data.
        SandboxDatabase mine(GetParam(), false), theirs(GetParam(), false);
        for (SandboxDatabase* s : {&mine, &theirs})
            s->exec(u"ATTACH DATABASE '"_s + sandbox.file() + u"' AS src"_s);
        for (SandboxDatabase* s : {&mine, &theirs}) {
            // SELECT * copies by column position, which works because all the sandboxes have the
            // same tables.
            for (const QString& t : {u"EmployeeGroup"_s, u"EMPLOYEE"_s, u"Vehicle"_s})
                s->exec(u"INSERT INTO main."_s + t + u" SELECT * FROM src."_s + t);
            s->exec(u"DETACH DATABASE src"_s);
        }
        GroupStructure g(mine.connection(), ports.pump, ports.progress);
        g.options = {true, bool(bits & 1), bool(bits & 2)};
        g.removeEmptyGroups();
        QStringList marked;
        for (const QString& l : g.log.lines())
            if (l.startsWith(u"Удаленна группа <"_s))
                marked.append(l.mid(17).chopped(1));
        // The lists are compared in order, so the sequence of removals has to match as well as the
        // set of groups.
        EXPECT_EQ(marked, GroupWalkReference::removeEmptyGroups(
                              theirs.connection(), {true, bool(bits & 1), bool(bits & 2)}));
        // Guards against two empty lists passing as equal.
        EXPECT_FALSE(marked.isEmpty());
    }
}

} // namespace
