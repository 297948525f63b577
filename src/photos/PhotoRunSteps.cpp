/*
 * Provides the frame that photo commands run in: entry checks, folder question, column lookup,
 * per-item error report and closing lines. The calls nest: listedRun passes a callback to
 * connectedRun, and each hands over to the caller's body only after its own checks pass. A missing
 * connection or table is logged and the log saved, while a cancelled folder question ends the run
 * quietly.
 */
#include "photos/PhotoRunSteps.h"

#include "KordonixDB/Records.h"
#include "KordonixDB/Utilities.h"
#include "shell/ErrorReport.h"
#include "shell/OperationLog.h"
#include "source/ColumnMapping.h"
#include "workspace/Workspace.h"

#include <QDir>

using namespace Qt::Literals::StringLiterals;

namespace PhotoRunSteps {

void connectedRun(Workspace& ws, const std::function<void()>& body) {
    // The scope object lives until body returns, so the run stays claimed through dialogs and
    // pumped events as well.
    const RunScope scope(ws);
    if (!scope.entered())
        return;
    ws.log.clear();
    ws.log.add(OperationLog::StartLine());
    if (!ws.db.isOpen())
        return notConnected(ws);
    body();
}

void listedRun(
    Workspace& ws, const QString& folderTitle, KordonixDB::TUserData& u, bool byEmployeeId,
    const std::function<void(const QString& folder, const ColumnResolution& columns)>& body) {
    connectedRun(ws, [&] {
        if (!tableLoaded(ws))
            return noTable(ws);
        const QString folder = askFolder(ws, folderTitle);
        if (folder.isEmpty())
            return; // cancelled: nothing is done
        ws.log.add(folderTitle + u": "_s + folder);
        AppState& st = ws.state;
        st.StopRequested = false;
        if (st.FotoDir.isEmpty())
            st.FotoDir = st.FileDir;

        // The reset must come before the lookups. Without `byEmployeeId`, KxEmpIdInd keeps its
        // reset value, and the test for a missing key column counts on that being negative.
        KordonixDB::InitUserDataIndexes(u);
        const ColumnResolution columns =
            ColumnMapping::resolve(ws.table, ws.catalogue, st.AddFieldIndex, st.PhotoContentIndex);
        u.TabNumberind = columns.column(FieldCatalogue::TabNumber);
        u.KeyInd = columns.column(FieldCatalogue::Key1);
        if (byEmployeeId)
            u.KxEmpIdInd = columns.column(FieldCatalogue::EmployeeId);
        if (u.TabNumberind < 0 && u.KeyInd < 0 && u.KxEmpIdInd < 0) {
            ws.log.add(u"Не выбрано поле с ключом или табельным"_s);
            return;
        }
        ws.log.add(u"Считанно записей: "_s + QString::number(dataRows(ws)));
        body(folder, columns);
    });
}

QString askFolder(Workspace& ws, const QString& title) {
    const std::optional<QString> chosen = ws.dialogs().chooseFolder(title, ws.state.FotoDir);
    if (!chosen || chosen->isEmpty())
        return {};
    // Callers append file names directly, so the separator must be there. On Windows "D:/photos"
    // becomes "D:\photos\", while "D:/" becomes "D:\" and gets no second one.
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
    // The tag is taken once, so the path logged below belongs to the file just saved. The count
    // line is added before the save; the saved-to line and `endLine` come too late for it.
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

// Ten rows with HeadrLine 2 give 7, the rows 3 to 9. The row loops of the listed commands start at
// HeadrLine + 1 too, so both must change together.
int dataRows(const Workspace& ws) {
    return ws.table.rowCount() - ws.options.HeadrLine - 1;
}

} // namespace PhotoRunSteps
