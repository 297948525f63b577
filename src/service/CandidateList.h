#pragma once

#include "service/ServiceConnection.h"

#include <QList>
#include <QString>

#include <functional>

class Workspace;

// One row of the candidate list. A row without any of the three names has no mark.
struct TCandidateRow {
    bool hasMark = false;
    bool marked = false;
    QString date, lastName, firstName, patronymic, tabNumber, group, id, status;
};

// The candidate list window's state without widgets: the list, "Всего записей", the
// status field and the window's own connection (dropped at the end of each pass and
// when the window closes).
class CandidateList {
public:
    static inline const QString kBlock = QStringLiteral("Заблок.");
    static inline const QString kUnblock = QStringLiteral("Разблок.");
    static constexpr int kBatch = 1500;

    explicit CandidateList(TransportFactory factory = curlTransportFactory()) : connection(std::move(factory)) {}

    QList<TCandidateRow> rows;
    QString total;      // "Всего записей"
    QString statusText; // right of the delete button
    ServiceConnection connection;

    void AdvStringClear() { rows.clear(); }
    void AddCandidateRow(const QString& date, const QString& lastName, const QString& firstName,
                         const QString& patronymic, const QString& tabNumber, const QString& group,
                         const QString& id, const QString& status);
    void setTotal(int count); // thousands grouping of the current locale
    void selectAll();
    void clearSelection();

    // The two passes. They log into ws.log, report progress through ws.progress(), pump
    // ws.pump(), and call `closeWindow` when they complete. A failure (ServiceError) is
    // not caught: the pass stops, rows and marks stay, no totals are logged.
    void deletePass(Workspace& ws, const std::function<void()>& closeWindow);
    void blockPass(Workspace& ws, const std::function<void()>& closeWindow);

private:
    void connect(Workspace& ws);
    void finish(Workspace& ws, const QStringList& totals, const std::function<void()>& closeWindow);
};
