#include "photos/PhotoRunSteps.h"

#include "KordonixDB/Utilities.h"
#include "shell/ErrorReport.h"
#include "shell/OperationLog.h"
#include "workspace/Workspace.h"

#include <QDir>

using namespace Qt::Literals::StringLiterals;

namespace PhotoRunSteps {

QString askFolder(Workspace& ws, const QString& title) {
    const std::optional<QString> chosen = ws.dialogs().chooseFolder(title, ws.state.FotoDir);
    if (!chosen || chosen->isEmpty())
        return {};
    QString folder = QDir::toNativeSeparators(*chosen);
    if (!folder.endsWith(QDir::separator()))
        folder += QDir::separator();
    return folder;
}

void finishListedRun(Workspace& ws, const QString& countLine, const QString& endLine) {
    ws.progress().setValue(0);
    if (!ws.state.AutoMode)
        KordonixDB::TrimWorkingSet();
    ws.log.add(countLine);
    ws.log.add(OperationLog::RunSeparator);
    const QString dt = OperationLog::DateTag();
    ws.saveLog(dt);
    ws.log.add(u"Лог сохранен в файл "_s + OperationLog::LogFilePath(dt));
    ws.log.add(endLine);
}

void criticalStep(Workspace& ws, int position, const QString& reason) {
    ws.log.add(u"!! Критическая ошибка на шаге: "_s + QString::number(position));
    ErrorReport::toStderr(u"step "_s + QString::number(position), reason);
}

void notConnected(Workspace& ws) {
    ws.log.add(u"БД не подключена"_s);
    ws.saveLog(OperationLog::DateTag());
}

bool tableLoaded(const Workspace& ws) {
    return ws.table.rowCount() >= 2 && ws.table.columnCount() >= 1;
}

void noTable(Workspace& ws) {
    ws.log.add(u"Таблица не загруженна"_s);
    ws.saveLog(OperationLog::DateTag());
}

int dataRows(const Workspace& ws) {
    return ws.table.rowCount() - ws.options.HeadrLine - 1;
}

} // namespace PhotoRunSteps
