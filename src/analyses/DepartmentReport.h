#pragma once

#include "KordonixDB/Connection.h"
#include "ports/Ports.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>

// The department analysis ("Анализ данных по подразделению"): the active groups as a
// tree loaded level by level, the head-count table of a chosen department, its HTML
// report and the photo export of the department's employees. Headless: the window shows
// nodes() and table() and passes the node the operator selected; messages go through
// the Dialogs port.
struct DepartmentNode {
    QString id; // braced
    QString name;
    int parent = -1;
    QList<int> children; // in name order, once the node was selected
};

// The head-count table below its header row "№", "Подразделение", "Сотрудников".
struct HeadCountTable {
    struct Row {
        QString name;
        int count = 0;
    };
    QList<Row> rows; // the department (its own count), then each sub-department (its total)
    int total = 0;   // "ВСЕГО:"

    static QStringList header();
    // Every row as shown, the header first and "ВСЕГО:" last; header only when empty.
    QList<QStringList> cells() const;
};

class DepartmentReport {
public:
    // Everything given must outlive this object. `connect` runs the main window's connect
    // command; `stopRequested` is the flag "Остановить перенос" sets.
    DepartmentReport(KordonixDB::Connection& c, EventPump& pump, Progress& progress,
                     Dialogs& dialogs, bool& stopRequested, std::function<void()> connect);

    // "Анализ данных": the top level afresh.
    void analyse();
    // Selecting a node: its children are added the first time. The indices of the nodes
    // added (none when they were added before).
    QList<int> select(int node);
    // "Данные по выбр. подр." for `node` (-1: none selected).
    void headCounts(int node);
    // "Сохранить отчет": table() as an HTML file named by the date in a chosen folder.
    void saveReport();
    // "Сохранить фото сотр. выбранного подр.": photo 1 of each live employee of `node`.
    void exportPhotos(int node);

    const QList<DepartmentNode>& nodes() const { return m_nodes; }
    const QList<int>& roots() const { return m_roots; }
    const HeadCountTable& table() const { return m_table; }

private:
    int addNode(const QString& id, const QString& name, int parent);

    KordonixDB::Connection& m_c;
    EventPump& m_pump;
    Progress& m_progress;
    Dialogs& m_dialogs;
    bool& m_stop;
    std::function<void()> m_connect;
    QList<DepartmentNode> m_nodes; // the id list: a node's index is its place in it
    QList<int> m_roots;
    QSet<QString> m_placed;
    HeadCountTable m_table;
};
