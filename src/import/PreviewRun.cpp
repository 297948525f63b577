#include "import/PreviewRun.h"

#include "import/ImportContext.h"
#include "import/ImportRun.h"
#include "shell/AppPaths.h"
#include "shell/Clock.h"
#include "shell/WholeFile.h"
#include "workspace/Workspace.h"

#include <QScopeGuard>

using namespace Qt::Literals::StringLiterals;

namespace PreviewRun {

namespace {

// Quoting every field lets it hold semicolons and line breaks, such as the joined messages; inner
// quotes are doubled, so a"b becomes "a""b".
QString field(const QString& text) {
    QString out = text;
    out.replace(u'"', u"\"\""_s);
    return u'"' + out + u'"';
}

} // namespace

QByteArray report(const PreviewRecorder& recorder) {
    QString text = u"\"Строка\";\"Таб. номер\";\"ФИО\";\"Результат\";\"Действия\";"
                   u"\"Причина ошибки\";\"Неточность прогноза\";\"Сообщения\"\r\n"_s;
    const auto line = [&text](const PreviewRecorder::Row& r, const QString& rowText) {
        text += field(rowText) + u';' + field(r.number) + u';' + field(r.name) + u';' +
                field(r.outcome) + u';' + field(r.actions.join(u"; "_s)) + u';' + field(r.reason) +
                u';' + field(r.inexact) + u';' + field(r.messages.join(u"\n"_s)) + u"\r\n"_s;
    };
    const PreviewRecorder::Row& prep = recorder.preparation();
    if (!prep.actions.isEmpty())
        line(prep, u"Подготовка"_s);
    for (const PreviewRecorder::Row& r : recorder.rows())
        line(r, QString::number(r.row));
    // A stopped preview says so after its last row, in the first column.
    const QString stop = PreviewResult::stopLine(recorder.stoppedBefore());
    if (!stop.isEmpty())
        text += field(stop) + u";;;;;;;\r\n"_s;
    return "\xEF\xBB\xBF" + text.toUtf8();
}

QString reportPath() {
    return AppPaths::executableDirWithSeparator() +
           Clock::now().toString(u"hh_mm_ss_dd_MM_yyyy"_s) + u"_Preview.csv"_s;
}

Result run(Workspace& ws) {
    Result result;
    if (ws.runActive())
        return result;
    auto recorder = std::make_shared<PreviewRecorder>();
    result.recorder = recorder;

    // What the run changes in memory comes back as it was: the options and settings (the
    // root group choice, the photo folder), the reference maps.
    const LogPane::Snapshot paneBefore = ws.log.snapshot();
    const AppState stateBefore = ws.state;
    const Options optionsBefore = ws.options;
    const KordonixDB::LookupLists listsBefore = ws.db.lists();
    const QMetaObject::Connection capture =
        QObject::connect(&ws.log, &LogPane::lineAdded, &ws.log,
                         [recorder](const QString& line) { recorder->message(line); });
    // The run's own lines go to the report, not to the pane or the day's file: the pane
    // comes back as it was and the preview's outcome follows it.
    ws.log.setAside(true);
    ws.db.setWriteRecorder(recorder.get());
    const auto standIn = [recorder](const QString& operation) {
        return recorder->serviceCall(operation);
    };
    ws.service.firstChannel().setChangeRecorder(standIn);
    ws.service.secondChannel().setChangeRecorder(standIn);
    {
        const auto restore = qScopeGuard([&] {
            ws.service.firstChannel().setChangeRecorder({});
            ws.service.secondChannel().setChangeRecorder({});
            ws.db.setWriteRecorder(nullptr);
            QObject::disconnect(capture);
            ws.db.lists() = listsBefore;
            ws.options = optionsBefore;
            ws.state = stateBefore;
            ws.log.setAside(false);
            ws.log.restore(paneBefore);
        });
        ImportRun::Hooks hooks;
        hooks.preview = recorder.get();
        hooks.rowStarted = [recorder](int row) { recorder->beginRow(row); };
        hooks.rowDone = [recorder](const ImportContext& ctx, const ImportCounters& before) {
            recorder->endRow(ctx, before);
        };
        hooks.stopped = [recorder](int nextRow) { recorder->stopped(nextRow); };
        ImportRun::run(ws, hooks);
    }
    ws.window().refreshFromCore();

    ws.log.add(OperationLog::StartLine());
    ws.log.add(u"Проверка без записи"_s);
    // A stop before the first row still has its report and its window: the operator
    // learns where the preview ended.
    const QString stop = PreviewResult::stopLine(recorder->stoppedBefore());
    if (recorder->rows().isEmpty() && stop.isEmpty()) {
        // The run ended before its rows: its reason is the preview's.
        for (const QString& l : recorder->preparation().messages)
            if (!l.startsWith(u"---------- "_s))
                ws.log.add(l);
    } else {
        const QMap<QString, int> counts = recorder->counts();
        for (auto it = counts.cbegin(); it != counts.cend(); ++it)
            ws.log.add(it.key() + u": "_s + QString::number(it.value()));
        if (!stop.isEmpty())
            ws.log.add(stop);
        const QString path = reportPath();
        QString error;
        if (WholeFile::save(path, report(*recorder), &error)) {
            result.reportPath = path;
            ws.log.add(u"Отчет проверки сохранен в файл "_s + path);
        } else {
            ws.log.add(u"Ошибка записи отчета проверки "_s + path + u": "_s + error);
            ws.reportFailure(u"Ошибка записи отчета проверки "_s + path + u": "_s + error);
        }
    }
    ws.preview = PreviewResult{recorder->preparation(), recorder->rows(), result.reportPath,
                               recorder->stoppedBefore()};
    if (ws.state.AutoMode) {
        ws.saveLog(OperationLog::DateTag());
        ws.closeMainWindow();
    } else if (!recorder->rows().isEmpty() || !stop.isEmpty()) {
        ws.window().showPreviewWindow();
    }
    return result;
}

} // namespace PreviewRun
