#include "import/ImportRun.h"

#include "KordonixDB/Employees.h"
#include "KordonixDB/Utilities.h"
#include "commands/MappingHeaders.h"
#include "import/BaseStation.h"
#include "import/Candidates.h"
#include "import/FailedRows.h"
#include "import/ImportContext.h"
#include "import/References.h"
#include "import/Vehicles.h"
#include "service/ServiceError.h"
#include "shell/ErrorReport.h"
#include "shell/KxError.h"
#include "workspace/LongLoop.h"
#include "workspace/Workspace.h"
#include "workspace/WritingRun.h"

#include <QFile>
#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

QString ImportContext::fullName() const {
    // One allocation: recognised rows log it every row.
    QString name;
    name.reserve(record.LASTNAME.size() + record.FIRSTNAME.size() + record.MIDDLENAME.size() + 2);
    return name.append(record.LASTNAME)
        .append(u' ')
        .append(record.FIRSTNAME)
        .append(u' ')
        .append(record.MIDDLENAME);
}

namespace ImportRun {

namespace {

QString errorText(const std::exception& e) {
    return KxError::textOf(e);
}

// A run that ends before its rows: the log saved, unattended runs close.
void endBeforeRows(Workspace& ws, const QString& dt) {
    if (ws.state.AutoMode)
        ws.state.CriticalEnd = true;
    ws.saveLog(dt);
    if (ws.state.AutoMode)
        ws.closeMainWindow();
}

// The same with its one line.
void endEarly(Workspace& ws, const QString& line, const QString& dt, bool preview = false) {
    ws.log.add(line);
    if (preview) { // the preview saves the log and ends the unattended run itself
        if (ws.state.AutoMode)
            ws.state.CriticalEnd = true;
        return;
    }
    endBeforeRows(ws, dt);
}

// What the rows of this run look up, read whole: only the tables its columns and mode need.
void loadLookups(ImportContext& ctx) {
    Workspace& ws = ctx.ws;
    const KordonixDB::TUserData& u = ctx.record;
    if (ctx.vehicleRun()) {
        ctx.lookups.loadVehicles(ws.db, ctx.tabColumn());
    } else if (ws.state.LvkMode) {
        if (u.PhoneInd >= 0)
            ctx.lookups.loadBaseStation(ws.db);
    } else {
        const Options& o = ws.options;
        ctx.lookups.load(ws.db, u.SchedulesInd >= 0, u.AcsLevelInd >= 0,
                         o.SyncEmpGenData || o.SyncEmpCom || o.SyncEmpPos || o.SyncEmpGroup);
        ctx.lookups.loadExtras(ws.db, u.PhoneInd >= 0, u.EmailInd >= 0,
                               !ctx.columns.AddFieldColumns.isEmpty());
        if (!ctx.columns.PhotoContentColumns.isEmpty())
            ctx.lookups.loadPhotos(ws.db);
    }
}

void prepare(ImportContext& ctx) {
    Workspace& ws = ctx.ws;
    AppState& st = ws.state;
    ctx.employeeIds = QStringList{QString()};

    if (!ctx.preview)
        ws.candidates.AdvStringClear();

    KordonixDB::LookupLists& lists = ws.db.lists();
    lists.PositionIds.clear();
    lists.WorkScheduleIds.clear();
    lists.VehicleIds.clear();
    ctx.importGroupId.clear();
    st.StopRequested = false;
    st.AddFieldColumns.clear();
    st.PhotoContentColumns.clear();
    KordonixDB::InitUserDataIndexes(ctx.record);
    ctx.counters = {};

    if (st.FotoDir.isEmpty())
        st.FotoDir = st.FileDir;

    ctx.columns =
        ColumnMapping::resolve(ws.table, ws.catalogue, st.AddFieldIndex, st.PhotoContentIndex);
    RowReader::applyColumns(ctx.record, ctx.columns);
    st.AddFieldColumns = ctx.columns.AddFieldColumns;
    st.PhotoContentColumns = ctx.columns.PhotoContentColumns;

    ImportReferences::prepare(ctx);
    ctx.kind = RowPipeline::runKind(ctx);
    if (ctx.kind == RowPipeline::Kind::Vehicle)
        Vehicles::prepare(ctx);
    loadLookups(ctx);

    ctx.phoneDescription = ws.options.TelName.isEmpty() ? u"Номер"_s : ws.options.TelName;
    ctx.formats = {ws.options.DateFormat.value(), ws.options.key1Format.value(),
                   ws.options.key2Format.value()};
    // What an earlier base-station run left half done, before this run's rows.
    if (ctx.kind == RowPipeline::Kind::BaseStation && ctx.lookups.baseStationLoaded && !ctx.preview)
        BaseStation::settlePending(ctx);

    const int rows = ws.table.rowCount();
    ws.progress().setMaximum(rows - 1);
    const int records = rows - 1 - ws.options.HeadrLine;
    ws.log.add(u"Считанно записей: "_s + QString::number(records));
    // A file with bytes but no record was misread or cut short: an unattended run must
    // not store LastUpdate over it, or the next runs skip the file as unchanged.
    if (st.AutoMode && records <= 0 && QFileInfo(st.FilePath).size() > 0) {
        ws.log.add(u"Файл с данными "_s + st.FilePath + u" не содержит записей"_s);
        ctx.criticalError = true;
    }

    if (ws.options.KeyFromApi && ws.commands.checkService)
        ws.commands.checkService();
}

// The failed-rows file holds cell texts only: a picture the row's photo came from is lost.
QString pictureNote(const ImportContext& ctx) {
    const Workspace& ws = ctx.ws;
    if (ws.options.ConditionalFotoRules.value() != u"0"_s)
        return {};
    for (const NameValueList::Item& item : ctx.columns.PhotoContentColumns.items()) {
        bool ok = false;
        const int column = item.value.toInt(&ok);
        if (ok && ws.table.picture(column, ctx.row))
            return u" (фото из картинки в ячейке в этот файл не переносится)"_s;
    }
    return {};
}

// The row is shown on the progress once its cells are read.
StepOutcome processRow(ImportContext& ctx, LongLoop& loop, RowState& row) {
    ctx.cells.read(ctx.ws.table, ctx.row, ctx.columns);
    ctx.flags = RowReader::readRow(ctx.cells, ctx.record, ctx.formats);
    loop.showProgress();
    return RowPipeline::run(ctx, RowPipeline::forRow(ctx, ctx.kind), row);
}

// What the row did, into the run's account.
void addRow(ImportContext& ctx, const RowReport& report) {
    ImportCounters& n = ctx.counters;
    const ImportCounters& r = report.counted;
    n.created += r.created;
    n.synchronised += r.synchronised;
    n.photos += r.photos;
    n.candidates += r.candidates;
    n.vehiclesCreated += r.vehiclesCreated;
    n.vehiclesLinked += r.vehiclesLinked;
    ctx.errorRows += report.errorRows;
    ctx.criticalError = ctx.criticalError || report.critical;
    ctx.rowRefusal = report.reasons.join(u"; "_s);
}

// "!! Критическая ошибка на шаге: " + row, then one line per database error of the row
// (the routine and the driver's reason) or the text of the error that ended the row.
void reportRowFailure(ImportContext& ctx, const QString& thrown) {
    LogPane& log = ctx.ws.log;
    const QString where = u"row "_s + QString::number(ctx.row);
    log.add(u"!! Критическая ошибка на шаге: "_s + QString::number(ctx.row));
    for (const KordonixDB::Connection::Failure& f : ctx.rowFailures) {
        log.add(u"   "_s + f.routine + u": "_s + f.reason);
        ErrorReport::toStderr(where, f.routine + u": "_s + f.reason);
    }
    if (ctx.rowFailureCount > ctx.rowFailures.size())
        log.add(u"   ... "_s + QString::number(ctx.rowFailureCount - ctx.rowFailures.size()));
    if (!thrown.isEmpty()) {
        log.add(u"   "_s + thrown);
        ErrorReport::toStderr(where, thrown);
    }
    ctx.criticalError = true;
    ++ctx.errorRows;
}

bool busyError(const std::exception& e) {
    const auto* db = dynamic_cast<const KordonixDB::DatabaseError*>(&e);
    return db && db->busy();
}

// Another process holds the database: every further statement would wait out the busy
// time-out again, so the run stops here as a critical error and the next one retries.
void stopOnBusyDatabase(ImportContext& ctx, int nextRow) {
    const QString line = u"База данных занята другим процессом, перенос прерван перед строкой "_s +
                         QString::number(nextRow);
    ctx.ws.log.add(line);
    ctx.criticalError = true;
    // The rows not attempted go to the failed-rows file with the same reason.
    for (int r = nextRow; r < ctx.ws.table.rowCount(); ++r)
        ctx.failedRows.append({r, line});
}

QString thrownText(const std::exception& e) {
    const auto* db = dynamic_cast<const KordonixDB::DatabaseError*>(&e);
    if (db && !db->routine().isEmpty())
        return db->routine() + u": "_s + db->text();
    const QString text = errorText(e);
    return text.isEmpty() ? u"unknown error"_s : text;
}

// The progress maximum is set by prepare(), before the count line. True when the operator
// stopped the run before its last row.
bool rowLoop(ImportContext& ctx, const Hooks& hooks) {
    Workspace& ws = ctx.ws;
    LongLoop loop(ws, LongLoop::Order::StepShowsProgress);
    const LongLoop::Stopped stopped = loop.forEachRow([&](int r) {
        ctx.row = r;
        ctx.rowFailures.clear();
        ctx.rowFailureCount = 0;
        ctx.rowRefusal.clear();
        const ImportCounters before = ctx.counters;
        if (hooks.rowStarted)
            hooks.rowStarted(r);
        if (hooks.lookupsPerRow)
            loadLookups(ctx);
        RowState row;
        bool thrown = false;
        bool busy = false;
        QString thrownLine;
        try {
            // The busy rule: a write that waited out another process's lock ends the run.
            busy = processRow(ctx, loop, row).kind == StepOutcome::Kind::StopRun;
        } catch (const std::exception& e) {
            thrown = true;
            busy = busyError(e);
            thrownLine = thrownText(e);
        }
        addRow(ctx, row.report);
        // A write that failed (its failure noted for the row) fails the row: it is not done.
        if (thrown || ctx.rowFailureCount > 0) {
            reportRowFailure(ctx, thrownLine);
            const QString detail =
                !thrownLine.isEmpty() ? thrownLine
                : !ctx.rowFailures.isEmpty()
                    ? ctx.rowFailures.first().routine + u": "_s + ctx.rowFailures.first().reason
                    : QString();
            ctx.rowRefusal = u"Критическая ошибка: "_s + detail;
        }
        if (!ctx.rowRefusal.isEmpty())
            ctx.failedRows.append({r, ctx.rowRefusal + pictureNote(ctx)});
        if (hooks.rowDone)
            hooks.rowDone(ctx, before);
        if (busy) {
            stopOnBusyDatabase(ctx, r + 1);
            loop.endAfterStep();
        }
    });
    // Rows from here on are untouched: the operator learns where to resume, and LastUpdate
    // stays, so that the next unattended run imports the rest.
    if (stopped) {
        ws.log.add(u"Перенос остановлен перед строкой "_s + QString::number(*stopped) +
                   u", LastUpdate не изменен: следующий запуск перенесет файл еще раз"_s);
        if (hooks.stopped)
            hooks.stopped(*stopped);
    }
    return stopped.has_value();
}

void summary(ImportContext& ctx) {
    LogPane& log = ctx.ws.log;
    const ImportCounters& n = ctx.counters;
    const auto line = [&log](const QString& label, int value) {
        log.add(label + QString::number(value));
    };
    log.add(QString());
    log.add(OperationLog::RunSeparator);
    line(u"Перенесенно новых записей: "_s, n.created);
    line(u"Синхронизированно существующих записей: "_s, n.synchronised);
    line(u"Перенесенно фото: "_s, n.photos);
    log.add(OperationLog::RunSeparator);
    line(u"Сотрудников для удаления\\блокировки\\разблокировки: "_s, n.candidates);
    log.add(OperationLog::RunSeparator);
    line(u"Создано машин: "_s, n.vehiclesCreated);
    line(u"Назначено машин сотрудникам: "_s, n.vehiclesLinked);
    log.add(OperationLog::RunSeparator);
}

void saveFailedRows(ImportContext& ctx) {
    Workspace& ws = ctx.ws;
    if (ctx.failedRows.isEmpty())
        return;
    QString error;
    const QString path =
        FailedRows::save(ws.table, ws.options.HeadrLine, ctx.failedRows, ws.state.FilePath, &error);
    if (path.isEmpty()) {
        ws.log.add(u"Ошибка записи файла строк с ошибками: "_s + error);
        ws.reportFailure(u"Ошибка записи файла строк с ошибками: "_s + error);
        // The rows are in the data file only: it stays, and so does LastUpdate.
        ctx.criticalError = true;
    } else {
        ws.log.add(u"Строки с ошибками ("_s + QString::number(ctx.failedRows.size()) +
                   u") сохранены в файл "_s + path);
    }
}

void deleteDataFile(ImportContext& ctx) {
    Workspace& ws = ctx.ws;
    ws.log.add(OperationLog::RunSeparator);
    if (ctx.criticalError)
        ws.log.add(u"Файл с данными не удален из за ошибки при обработки данных"_s);
    else if (QFile::remove(ws.state.FilePath))
        ws.log.add(u"Файл с данными удален"_s);
    else
        ws.log.add(u"Файл с данными не удален по непонятным причинам"_s);
    ws.log.add(OperationLog::RunSeparator);
}

} // namespace

void run(Workspace& ws, const Hooks& hooks) {
    // The rows pump events: a second click on "Перенести данные" meanwhile is ignored.
    const RunScope scope(ws);
    if (!scope.entered())
        return;
    AppState& st = ws.state;
    if (!st.AutoMode) {
        ws.log.add(OperationLog::StartLine());
        MappingHeaders::confirmSuggestion(ws);
    }
    QString dt = OperationLog::DateTag();

    if (!ws.db.isOpen())
        return endEarly(ws, u"БД не подключена"_s, dt, hooks.preview != nullptr);
    if (ws.table.rowCount() < 2 || ws.table.columnCount() < 1)
        return endEarly(ws, u"Таблица для импорта не загруженна"_s, dt, hooks.preview != nullptr);
    if (st.LvkMode && !ws.service.isOpen())
        return endEarly(ws, u"Проверьте подключение к серверу KX"_s, dt, hooks.preview != nullptr);

    // One writing run per database: a preview writes nothing and takes no lock.
    std::optional<WritingRun> writing;
    if (!hooks.preview && !hooks.withoutRunLock) {
        writing.emplace(ws, WritingRun::kImportRefused,
                        st.LvkMode ? u"Перенос данных через сервис"_s : u"Перенос данных"_s,
                        st.FilePath);
        if (!writing->entered())
            return endBeforeRows(ws, dt); // the refusal is logged
    }

    ImportContext ctx(ws);
    ctx.preview = hooks.preview;
    if (hooks.answers)
        ctx.answers = hooks.answers;
    ws.service.clearOutage(); // a service that was down before is tried once more
    // Every error that a database routine swallows during the run is the run's to report.
    const KordonixDB::Connection::FailureSink previousSink = ws.db.failureSink();
    ws.db.setFailureSink([&ctx](const KordonixDB::Connection::Failure& f) {
        ++ctx.rowFailureCount;
        if (ctx.rowFailures.size() < ImportContext::kKeptRowFailures)
            ctx.rowFailures.append(f);
    });
    const auto restoreSink =
        qScopeGuard([&ws, &previousSink] { ws.db.setFailureSink(previousSink); });
    try {
        prepare(ctx);
        // A reference list that could not be read would make the rows create duplicates.
        if (!ctx.rowFailures.isEmpty())
            throw KordonixDB::DatabaseError(ctx.rowFailures.first().routine + u": "_s +
                                            ctx.rowFailures.first().reason);
    } catch (const std::exception& e) {
        // Nothing was imported: the error is shown, no summary is written.
        const QString text = errorText(e);
        if (!st.AutoMode && !ctx.preview)
            ws.dialogs().showError(text);
        ws.progress().setValue(0);
        if (!busyError(e))
            return endEarly(ws, text, dt, hooks.preview != nullptr);
        ws.log.add(thrownText(e));
        return endEarly(ws,
                        u"База данных занята другим процессом, перенос прерван перед строкой "_s +
                            QString::number(ws.options.HeadrLine + 1),
                        dt, hooks.preview != nullptr);
    }

    const bool stopped = rowLoop(ctx, hooks);

    ws.progress().setValue(0);
    ctx.photoBuffer.clear();
    if (!st.AutoMode)
        KordonixDB::TrimWorkingSet();
    summary(ctx);
    if (ctx.preview)
        return; // the preview's own report follows; nothing else is touched
    // The candidate pass takes the lock of its own, after any question it asks.
    if (writing) {
        if (stopped)
            writing->setOutcome(u"остановлен оператором"_s);
        else if (ctx.criticalError)
            writing->setOutcome(u"завершён с ошибками"_s);
        writing->release();
    }
    ImportCandidates::afterLoop(ctx);
    saveFailedRows(ctx);

    dt = OperationLog::DateTag();
    ws.saveLog(dt);
    ws.log.add(u"Лог сохранен в файл "_s + OperationLog::LogFilePath(dt));
    ws.log.add(u"Импорт завершен"_s);

    // A run with a failed row leaves LastUpdate as it was: the next scheduled run imports
    // the file again, and recognition by personnel number makes that safe. LastUpdate is
    // the file's own time as it was read, so a file replaced meanwhile counts as changed.
    if (!ctx.criticalError) {
        if (!stopped && !st.LoadedFileTime.isEmpty())
            st.LastUpdate = st.LoadedFileTime;
        MappingHeaders::learn(ws);
    } else if (st.AutoMode) {
        st.CriticalEnd = true;
    }
    if (st.DeleteDataFile)
        deleteDataFile(ctx);
    if (st.AutoMode)
        ws.closeMainWindow();
}

} // namespace ImportRun
