#include "commands/JournalCommands.h"

#include "shell/AppPaths.h"
#include "shell/Clock.h"
#include "shell/OperationLog.h"
#include "workspace/Workspace.h"
#include "workspace/WritingRun.h"

#include <QHash>
#include <QSaveFile>

using namespace Qt::Literals::StringLiterals;

namespace JournalCommands {

namespace {

using Verdict = Journal::UndoStep::Verdict;

QString when(const QDateTime& t) {
    return t.isValid() ? t.toString(u"dd.MM.yyyy HH:mm:ss"_s) : QString();
}

QString runName(qint64 run) {
    return u"Отмена переноса №"_s + QString::number(run);
}

// "1001 Иванов Иван Иванович" by the employee's id, as the journal last knew them.
QHash<QString, QString> employeeNames(const Journal::Store& store,
                                      const QList<Journal::Change>& changes) {
    QStringList ids;
    for (const Journal::Change& c : changes)
        if (!c.employee.isEmpty() && !ids.contains(c.employee))
            ids.append(c.employee);
    QHash<QString, QString> names;
    // Newest first: the first name of an employee is the one they have now.
    for (const Journal::Person& p : store.people(ids))
        if (!names.contains(p.employee))
            names.insert(p.employee, (p.number + u' ' + p.name).trimmed());
    return names;
}

bool confirmed(Workspace& ws, const QString& question) {
    if (ws.dialogs().confirm(kUndoTitle, question, DefaultButton::No))
        return true;
    ws.log.add(OperationLog::declinedLine(question));
    return false;
}

// To undo, changed since and left, not undoable, not made, removals through the service,
// undone in part (columns changed since are kept).
QList<int> verdictCounts(const Journal::UndoPlan& plan) {
    int partly = 0;
    for (const Journal::UndoStep& s : plan.steps)
        partly += s.verdict == Verdict::Undo && !s.changed.isEmpty();
    return {plan.count(Verdict::Undo),        plan.count(Verdict::ChangedSince),
            plan.count(Verdict::NotUndoable), plan.count(Verdict::NotMade),
            plan.serviceRemovals(),           partly};
}

QString field(const QString& text) {
    QString out = text;
    out.replace(u'"', u"\"\""_s);
    return u'"' + out + u'"';
}

} // namespace

bool openJournal(Workspace& ws) {
    Journal::Store& store = ws.journal();
    if (store.isOpen() && store.path() == ws.journalFile)
        return true;
    if (ws.journalFile.isEmpty()) {
        ws.log.add(u"Журнал изменений не ведётся"_s);
        return false;
    }
    if (!store.open(ws.journalFile)) {
        ws.log.add(u"Журнал изменений не открыт: "_s + store.errorText());
        return false;
    }
    return true;
}

TextTable runTable(const Journal::Store& store) {
    TextTable t;
    t.header = {u"№"_s,         u"Начало"_s,       u"Конец"_s,     u"Источник"_s, u"Файл данных"_s,
                u"Компьютер"_s, u"Пользователь"_s, u"Изменений"_s, u"Итог"_s};
    for (const Journal::Run& r : store.runs()) {
        QString source = r.source;
        if (r.undoes != 0)
            source = runName(r.undoes);
        QString outcome = r.outcome;
        if (!r.counts.isEmpty())
            outcome = r.counts + u"; "_s + outcome;
        t.rows.append({QString::number(r.id), when(r.started), when(r.ended), source, r.dataFile,
                       r.computer, r.user, QString::number(r.changes), outcome});
        t.ids.append(r.id);
    }
    return t;
}

TextTable changeTable(const Journal::Store& store, const QList<Journal::Change>& changes,
                      bool withRun, std::optional<Journal::ChangeKind> kind) {
    TextTable t;
    if (withRun)
        t.header.append(u"Перенос"_s);
    // The change's text last: the widest, it takes the rest of a view's width.
    t.header += QStringList{u"№"_s,         u"Вид"_s,       u"Таблица / операция"_s,
                            u"Сотрудник"_s, u"Состояние"_s, u"Изменение"_s};
    const QHash<QString, QString> names = employeeNames(store, changes);
    for (const Journal::Change& c : changes) {
        if (kind && c.kind != *kind)
            continue;
        QStringList row;
        if (withRun)
            row.append(QString::number(c.run));
        row += QStringList{QString::number(c.seq),
                           Journal::kindName(c.kind),
                           c.table,
                           names.value(c.employee, c.employee),
                           Journal::stateName(c.state),
                           Journal::describe(c)};
        t.rows.append(row);
        t.ids.append(c.id);
    }
    return t;
}

qint64 undoneBy(const Journal::Store& store, qint64 run) {
    for (const Journal::Run& r : store.runs())
        if (r.undoes == run)
            return r.id;
    return 0;
}

QString undoQuestion(const Journal::UndoPlan& plan) {
    const QList<int> n = verdictCounts(plan);
    QString text = u"Отменить перенос №%1?\n\nБудет отменено: %2\nИзменено после переноса, "
                   "оставлено: %3\nОтменить нельзя: %4\nНе было выполнено: %5"_s.arg(
                       QString::number(plan.run), QString::number(n[0]), QString::number(n[1]),
                       QString::number(n[2]), QString::number(n[3]));
    if (n[5] > 0)
        text += u"\nОтменено частично (колонки, изменённые после переноса, оставлены): "_s +
                QString::number(n[5]);
    if (n[4] > 0)
        text += u"\nСотрудников, созданных через сервис (удаление — отдельным вопросом): "_s +
                QString::number(n[4]);
    return text;
}

bool undoRun(Workspace& ws, qint64 run, const UndoPreview& preview) {
    const RunScope scope(ws);
    if (!scope.entered() || !openJournal(ws))
        return false;
    const Journal::Store& store = ws.journal();
    const QString name = runName(run);
    if (!store.run(run)) {
        ws.log.add(name + u" не выполнена: перенос не найден в журнале изменений"_s);
        return false;
    }
    if (const qint64 by = undoneBy(store, run)) {
        ws.log.add(u"Перенос №%1 уже отменён (перенос №%2), повторная отмена не выполняется"_s.arg(
            QString::number(run), QString::number(by)));
        return false;
    }
    if (!ws.db.isOpen()) {
        ws.log.add(name + u" не выполнена: БД не подключена"_s);
        return false;
    }
    Journal::UndoPlan plan = Journal::planUndo(store, run, ws.db);
    if (preview && !preview(plan)) {
        ws.log.add(OperationLog::declinedLine(name));
        return false;
    }
    if (plan.count(Verdict::Undo) == 0 && plan.serviceRemovals() == 0) {
        ws.log.add(name + u": отменять нечего"_s);
        return false;
    }
    if (!confirmed(ws, undoQuestion(plan)))
        return false;
    const bool removeCreated =
        plan.serviceRemovals() > 0 &&
        confirmed(ws, u"Удалить через сервис сотрудников, созданных переносом №%1: %2?"_s.arg(
                          QString::number(run), QString::number(plan.serviceRemovals())));

    WritingRun writing(ws, WritingRun::kPassRefused, name, {}, run);
    if (!writing.entered())
        return false;
    // Under the lock: the database may have changed since the plan was shown.
    const Journal::UndoPlan now = Journal::planUndo(store, run, ws.db);
    if (verdictCounts(now) != verdictCounts(plan)) {
        ws.log.add(name + u" не выполнена: база изменилась после просмотра, повторите отмену"_s);
        writing.setOutcome(u"не выполнен: база изменилась"_s);
        return false;
    }
    ws.log.add(OperationLog::StartLine());
    ws.log.add(name);
    const Journal::UndoOutcome out = Journal::applyUndo(now, ws.db, &ws.service, removeCreated);
    for (const QString& line : out.lines)
        ws.log.add(line);
    const QString summary = u"%1 завершена: отменено %2, не отменено %3, оставлено %4"_s.arg(
        name, QString::number(out.undone), QString::number(out.failed),
        QString::number(out.skipped));
    ws.log.add(summary);
    writing.setOutcome(out.failed == 0 ? JournalRun::kDone : u"завершён с ошибками"_s);
    writing.release();
    ws.saveLog(OperationLog::DateTag());
    return true;
}

QByteArray csv(const TextTable& table) {
    QString text;
    const auto line = [&text](const QStringList& fields) {
        QStringList quoted;
        for (const QString& f : fields)
            quoted.append(field(f));
        text += quoted.join(u';') + u"\r\n"_s;
    };
    line(table.header);
    for (const QStringList& row : table.rows)
        line(row);
    return "\xEF\xBB\xBF" + text.toUtf8();
}

bool exportCsv(Workspace& ws, const TextTable& table) {
    const QString proposed = AppPaths::executableDirWithSeparator() +
                             Clock::now().toString(u"hh_mm_ss_dd_MM_yyyy"_s) + u"_Journal.csv"_s;
    const std::optional<QString> path =
        ws.dialogs().chooseSaveFile(u"Экспорт в CSV"_s, proposed, u"CSV (*.csv)|*.csv"_s);
    if (!path)
        return false;
    QSaveFile file(*path);
    if (!file.open(QIODevice::WriteOnly) || file.write(csv(table)) < 0 || !file.commit()) {
        ws.reportFailure(u"Журнал изменений не сохранен в файл "_s + *path + u": "_s +
                         file.errorString());
        ws.log.add(u"Журнал изменений не сохранен в файл "_s + *path);
        return false;
    }
    ws.log.add(u"Журнал изменений сохранен в файл "_s + *path);
    return true;
}

} // namespace JournalCommands
