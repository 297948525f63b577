#include "analyses/DepartmentReport.h"

#include "KordonixDB/GroupOverview.h"
#include "KordonixDB/Photos.h"
#include "analyses/DepartmentPhotos.h"
#include "analyses/HeadCountReport.h"
#include "shell/Clock.h"
#include "shell/LocalFormats.h"
#include "shell/SafeFileName.h"
#include "shell/WholeFile.h"
#include "workspace/LongLoop.h"

#include <QDir>
#include <QFile>
#include <QHash>

using namespace Qt::Literals::StringLiterals;
using namespace KordonixDB;

namespace {

const QString kNotConnected = u"БД не подключена!"_s;
const QString kNoDepartment = u"Не выбрано подразделение"_s;

// The active groups read once, and the head counts (live unlocked persons and vehicles)
// of the groups below one department only.
struct ActiveGroups {
    QHash<QString, QList<GroupRow>> children; // by parent id, in name order
    QHash<QString, int> headCount;

    ActiveGroups(Connection& c, const QString& department) {
        for (GroupRow& r : LoadGroupRows(c, true)) {
            const QString parent = r.parentId;
            children[parent].append(std::move(r));
        }
        const QStringList ids = below(department);
        // Persons and vehicles are added under the same group id: 12 persons and 3 vehicles give
        // 15.
        for (bool vehicles : {false, true}) {
            const auto counts = CountMembersOfGroups(c, vehicles, ids);
            for (auto it = counts.cbegin(); it != counts.cend(); ++it)
                headCount[it.key()] += it->liveUnlocked;
        }
    }

    // The group and every active group below it, each once (a parent cycle in the data
    // does not loop).
    QStringList below(const QString& id) const {
        QStringList out;
        QSet<QString> seen;
        QList<QString> pending{id};
        while (!pending.isEmpty()) {
            // Taking from the end makes this a depth-first walk. If A has the children B and C,
            // and B names A as its child, the result is A, C, B; the second A is dropped by the
            // seen check.
            const QString g = pending.takeLast();
            if (seen.contains(g))
                continue;
            seen.insert(g);
            out.append(g);
            for (const GroupRow& child : children.value(g))
                pending.append(child.id);
        }
        return out;
    }

    // Its head count plus the totals of its active sub-groups, every level below.
    int total(const QString& id) const {
        int sum = 0;
        // below() starts with the group itself, so its own members are included: 5 of its own and
        // sub-groups with 3 and 2 give 10. A group without an entry counts as 0.
        for (const QString& g : below(id))
            sum += headCount.value(g);
        return sum;
    }
};

} // namespace

QStringList HeadCountTable::header() {
    return {u"№"_s, u"Подразделение"_s, u"Сотрудников"_s};
}

QList<QStringList> HeadCountTable::cells() const {
    QList<QStringList> out{header()};
    if (rows.isEmpty())
        return out;
    // "№" numbers the department and its sub-departments; the total row has none.
    int number = 0;
    for (const Row& r : rows)
        out.append({QString::number(++number), r.name, QString::number(r.count)});
    out.append({QString(), u"ВСЕГО:"_s, QString::number(total)});
    return out;
}

DepartmentReport::DepartmentReport(Connection& c, EventPump& pump, Progress& progress,
                                   Dialogs& dialogs, bool& stopRequested,
                                   std::function<void()> connect)
    : m_c(c), m_pump(pump), m_progress(progress), m_dialogs(dialogs), m_stop(stopRequested),
      m_connect(std::move(connect)) {}

// Nodes are only ever appended, so an index stays valid until analyse clears the list. A parent
// must already be in m_nodes. The append may move the nodes in memory, so no reference to one may
// be used after this call.
int DepartmentReport::addNode(const QString& id, const QString& name, int parent) {
    m_nodes.append({id, name, parent, {}});
    const int n = int(m_nodes.size()) - 1;
    if (parent >= 0)
        m_nodes[parent].children.append(n);
    else
        m_roots.append(n);
    return n;
}

void DepartmentReport::analyse() {
    m_nodes.clear();
    m_roots.clear();
    m_placed.clear();
    if (!m_c.isOpen()) {
        m_dialogs.showError(kNotConnected);
        return;
    }
    try {
        const QList<GroupRow> top = LoadActiveChildGroups(m_c, QString());
        LongLoop loop(m_pump, m_progress, nullptr, nullptr, LongLoop::Order::ProgressThenEvents);
        loop.setMaximum(int(top.size()));
        loop.forEachItem(int(top.size()), [&](int i) { addNode(top[i].id, top[i].name, -1); });
    } catch (const DatabaseError& e) {
        m_dialogs.showError(e.text());
    }
    m_progress.setValue(0);
}

QList<int> DepartmentReport::select(int node) {
    QList<int> added;
    if (node < 0 || node >= m_nodes.size())
        return added;
    // A copy, because addNode below may reallocate m_nodes while the id is still needed.
    const QString parentId = m_nodes[node].id;
    // The node's own id is recorded before its children are read, so a group that names itself as
    // parent is not added beneath itself.
    m_placed.insert(parentId);
    try {
        for (const GroupRow& g : LoadActiveChildGroups(m_c, parentId)) {
            // With unchanged data a repeated select meets a known id at the first child and
            // returns an empty list, so no child appears twice.
            if (m_placed.contains(g.id))
                break; // added before
            m_placed.insert(g.id);
            added.append(addNode(g.id, g.name, node));
        }
    } catch (const DatabaseError& e) {
        m_dialogs.showError(e.text());
    }
    return added;
}

void DepartmentReport::headCounts(int node) {
    if (node < 0 || node >= m_nodes.size()) {
        m_dialogs.showError(kNoDepartment);
        return;
    }
    m_table = {};
    if (!m_c.isOpen()) {
        m_dialogs.showError(kNotConnected);
        return;
    }
    const DepartmentNode& d = m_nodes[node];
    try {
        const ActiveGroups groups(m_c, d.id);
        HeadCountTable t;
        t.rows.append({d.name, groups.headCount.value(d.id)});
        t.total = t.rows.first().count;
        const QList<GroupRow> subs = groups.children.value(d.id);
        LongLoop loop(m_pump, m_progress, nullptr, nullptr, LongLoop::Order::ProgressThenEvents);
        loop.setMaximum(int(subs.size()));
        loop.forEachItem(int(subs.size()), [&](int i) {
            const int total = groups.total(subs[i].id);
            t.total += total;
            t.rows.append({subs[i].name, total});
        });
        m_table = std::move(t);
    } catch (const DatabaseError& e) {
        m_dialogs.showError(e.text());
    }
    m_progress.setValue(0);
}

void DepartmentReport::saveReport() {
    const std::optional<QString> folder =
        m_dialogs.chooseFolder(u"Выберите папку для отчета"_s, QString());
    if (!folder || folder->isEmpty())
        return;
    const QDate today = Clock::now().date();
    const QString path = QDir(*folder).filePath(HeadCountReport::fileName(today));
    const QByteArray html =
        HeadCountReport::html(m_table.cells(), u"Анализ данных по подразделению"_s,
                              LocalFormats::shortDate(today))
            .toUtf8();
    QString error;
    if (!WholeFile::save(path, html, &error)) {
        m_dialogs.showError(u"Не удалось сохранить отчет в файл\n"_s +
                            QDir::toNativeSeparators(path) + u"\n"_s + error);
        return;
    }
    m_dialogs.showInfo(u"Отчет сохранен в файл\n"_s + QDir::toNativeSeparators(path));
}

void DepartmentReport::exportPhotos(int node) {
    if (node < 0 || node >= m_nodes.size()) {
        m_dialogs.showError(kNoDepartment);
        return;
    }
    const QString groupId = m_nodes[node].id;
    if (!m_c.isOpen() && m_connect)
        m_connect();
    if (!m_c.isOpen())
        return;
    const std::optional<QString> folder =
        m_dialogs.chooseFolder(u"Выберите папку для фото"_s, QString());
    // Without a chosen folder nothing is written.
    if (!folder || folder->isEmpty())
        return;
    const QDir dir(*folder);
    m_stop = false;
    try {
        const QList<GroupEmployee> employees = LoadGroupEmployees(m_c, groupId);
        LongLoop loop(m_pump, m_progress, &m_stop, nullptr, LongLoop::Order::StopThenProgress);
        loop.setMaximum(int(employees.size()));
        loop.forEachItem(int(employees.size()), [&](int i) {
            const GroupEmployee& e = employees[i];
            const QString name = DepartmentPhotos::photoName(e);
            if (name.isEmpty())
                return;
            // A photo that cannot be read is skipped like a missing one.
            QByteArray photo;
            try {
                photo = LoadPhotoStream(m_c, e.id, 1);
            } catch (const DatabaseError&) {
            }
            if (photo.size() <= 100)
                return;
            // A photo that cannot be written is skipped.
            WholeFile::save(dir.filePath(safeFileName(name)), photo);
        });
    } catch (const DatabaseError& e) {
        m_dialogs.showError(e.text());
    }
    m_progress.setValue(0);
    m_dialogs.showInfo(u"Экспорт фото закончен"_s);
}
