/*
 * Fills and marks the candidate list and runs its two passes, deletion and blocking, against the
 * configuration service. Each pass connects, walks the rows while moving the progress bar, and
 * ends in finish, which drops the connection, logs the totals and empties the list. Deletion sends
 * one call per row, whereas blocking gathers identifiers into batches. An exception from a service
 * call skips finish, so the rows remain.
 */
#include "service/CandidateList.h"

#include "shell/OperationLog.h"
#include "ui/Workspace.h"

#include <QLocale>

using namespace Qt::Literals::StringLiterals;

namespace {
QString names(const TCandidateRow& r) { return r.lastName + u' ' + r.firstName + u' ' + r.patronymic; }
} // namespace

void CandidateList::AddCandidateRow(const QString& date, const QString& lastName, const QString& firstName,
                                    const QString& patronymic, const QString& tabNumber, const QString& group,
                                    const QString& id, const QString& status) {
    TCandidateRow r{false, false, date, lastName, firstName, patronymic, tabNumber, group, id, status};
    // One name is enough: a row with just a last name can be marked, while one with only a
    // personnel number cannot.
    r.hasMark = !lastName.isEmpty() || !firstName.isEmpty() || !patronymic.isEmpty();
    rows.append(r);
}

void CandidateList::setTotal(int count) { total = QLocale().toString(count); }

void CandidateList::selectAll() {
    // Rows that cannot carry a mark stay unmarked, and both passes test hasMark again.
    for (TCandidateRow& r : rows)
        r.marked = r.hasMark;
}

void CandidateList::clearSelection() {
    for (TCandidateRow& r : rows)
        r.marked = false;
}

void CandidateList::connect(Workspace& ws) {
    // Taken over at the start of each pass, so a configuration changed since the last one applies.
    connection.config = ws.service.config;
    connection.open(ServiceCommands::settingsOf(ws));
    statusText = u"Версия БД"_s + connection.probeVersion();
    // Lets the new status text be painted before the one-second pause.
    ws.pump().processEvents();
    ws.pump().wait(1000);
}

void CandidateList::finish(Workspace& ws, const QStringList& totals, const std::function<void()>& closeWindow) {
    ws.progress().setValue(0);
    connection.drop();
    ws.log.add(OperationLog::RunSeparator);
    for (const QString& t : totals)
        ws.log.add(t);
    AdvStringClear();
    clearSelection();
    ws.log.add(OperationLog::RunSeparator);
    if (closeWindow)
        closeWindow();
}

void CandidateList::deletePass(Workspace& ws, const std::function<void()>& closeWindow) {
    connect(ws);
    int deleted = 0;
    // Positions run from 1 to the row count, so 3 rows reach 3 of 4; finish then sets the bar back
    // to 0.
    ws.progress().setMaximum(int(rows.size()) + 1);
    ws.progress().setValue(0);
    for (qsizetype i = 0; i < rows.size(); ++i) {
        ws.progress().setValue(int(i) + 1);
        // A reference into rows, used after events have run: the list must not be changed by their
        // handlers.
        const TCandidateRow& r = rows[i];
        if (!r.hasMark || !r.marked)
            continue;
        ws.pump().processEvents();
        // Refreshed before every call, so that a pass longer than the header's lifetime
        // does not fail half-way.
        connection.header().refresh();
        connection.attachToConfiguration();
        connection.configuration().RemoveAcsEmployee(r.id);
        ws.log.add(u"Удален "_s + names(r));
        // Reached only when the removal has returned, so the total counts completed calls.
        ++deleted;
    }
    finish(ws, {u"Всего удаленно сотрудников: "_s + QString::number(deleted)}, closeWindow);
}

void CandidateList::blockPass(Workspace& ws, const std::function<void()>& closeWindow) {
    connect(ws);
    int blocked = 0, unblocked = 0;
    QStringList blockBatch, unblockBatch;
    // Sends one batch and empties it for reuse. The batch is cleared after the call, since the
    // request is built from it.
    auto send = [&](QStringList& batch, bool lock) {
        ws.pump().processEvents();
        connection.header().refresh();
        connection.attachToConfiguration();
        connection.configuration().LockAcsEmployee(batch, lock);
        batch.clear();
    };
    ws.progress().setMaximum(int(rows.size()) + 1);
    ws.progress().setValue(0);
    for (qsizetype i = 0; i < rows.size(); ++i) {
        ws.progress().setValue(int(i) + 1);
        const TCandidateRow& r = rows[i];
        const bool selected = r.hasMark && r.marked;
        // The row's status text chooses the direction; a selected row with any other status is
        // passed over. Its line and count are made on queuing, before the batch is sent.
        if (selected && r.status == kBlock) {
            blockBatch.append(r.id);
            ++blocked;
            ws.log.add(u"Заблокирован "_s + names(r));
        }
        // With 3200 rows to block, 1500 go out here twice and the remaining 200 after the loop.
        if (blockBatch.size() == kBatch)
            send(blockBatch, true);
        if (selected && r.status == kUnblock) {
            unblockBatch.append(r.id);
            ++unblocked;
            ws.log.add(u"Разблокирован "_s + names(r));
        }
        if (unblockBatch.size() == kBatch)
            send(unblockBatch, false);
    }
    // The rest below a full batch; an exact multiple of kBatch leaves nothing, and no empty call
    // is made.
    if (!blockBatch.isEmpty())
        send(blockBatch, true);
    if (!unblockBatch.isEmpty())
        send(unblockBatch, false);
    finish(ws,
           {u"Всего заблокировано сотрудников: "_s + QString::number(blocked),
            u"Всего разблокировано сотрудников: "_s + QString::number(unblocked)},
           closeWindow);
}
