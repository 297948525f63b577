#include "commands/FileLoading.h"

#include "commands/MappingHeaders.h"
#include "shell/ErrorReport.h"
#include "shell/KxError.h"
#include "shell/OperationLog.h"
#include "source/ColumnMapping.h"
#include "source/readers/FileReader.h"
#include "source/readers/ReaderError.h"
#include "workspace/Workspace.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

namespace FileLoading {

namespace {

bool isFile(const QString& path) {
    return !path.isEmpty() && QFileInfo(path).isFile();
}

QString folderWithSeparator(const QString& path) {
    QString dir = QDir::toNativeSeparators(QFileInfo(path).absolutePath());
    if (!dir.endsWith(QDir::separator()))
        dir += QDir::separator();
    return dir;
}

// The reader failed: the table keeps what it filled, without a mapping row.
void readerFailed(Workspace& ws, const QString& message, const QString& dt) {
    ws.window().tableReloaded();
    if (ws.state.AutoMode) {
        ws.log.add(u"Ошибка загрузки файла с данными: "_s + message);
        ws.log.add(OperationLog::RunSeparator);
        ws.saveLog(dt);
        ws.closeMainWindow();
        return;
    }
    ws.dialogs().showError(message);
}

} // namespace

void openFile(Workspace& ws) {
    AppState& st = ws.state;
    const QString dt = OperationLog::DateTag();

    QString path;
    if (st.FirstLoad && isFile(st.FilePath)) {
        path = st.FilePath;
    } else if (st.AutoMode) {
        ws.log.add(u"Ошибка доступа к файлу с данными"_s);
        ws.saveLog(dt);
        ws.closeMainWindow();
        return;
    } else {
        if (const auto chosen =
                ws.dialogs().chooseFile(u"Открыть файл"_s, st.FileDir, QString::fromUtf16(kFilter)))
            ws.dialogFileName = *chosen;
        path = ws.dialogFileName;
        st.FilePath = path;
    }
    if (!isFile(path))
        return;

    if (!st.FirstLoad) {
        ws.log.add(u"Загрузка файла "_s + st.FilePath + u" ...."_s);
        ws.log.add(OperationLog::RunSeparator);
    }
    ws.table.clearCells();
    st.FileDir = folderWithSeparator(path);

    ws.sheets = {};
    ws.openedFile.reset();
    try {
        // Other extensions: nothing is loaded. A workbook stays open for the sheet choice
        // even when its first sheet fails.
        ws.openedFile = FileReader::open(path);
        if (FileReader* reader = ws.openedFile.get()) {
            if (reader->hasSheetChoice()) {
                ws.sheets.enabled = true;
                ws.sheets.names = reader->sheetNames();
                ws.sheets.current = ws.sheets.names.isEmpty() ? -1 : 0;
            }
            reader->load(0, ws.table);
        }
    } catch (const std::exception& e) {
        readerFailed(ws, KxError::textOf(e), dt);
        return;
    }

    ws.table.insertRow(0);
    const bool goOn = MappingHeaders::apply(ws, dt);
    ws.window().tableReloaded();
    if (!goOn)
        return; // an unattended run ended: the file lacks a mapped column
    st.FirstLoad = false;
}

void chooseSheet(Workspace& ws, int position) {
    ws.sheets.current = position;
    ws.table.clearCells();
    ws.table.setRowCount(1);
    try {
        if (ws.openedFile)
            ws.openedFile->load(position, ws.table);
        ws.table.insertRow(0);
        ColumnMapping::clear(ws.table, ws.catalogue);
        ws.mappingMarks.clear();
        ws.mappingSuggested = false;
    } catch (const std::exception& e) {
        ErrorReport::toStderr(ws.state.FilePath, e);
        ws.window().tableReloaded();
        ws.dialogs().showError(u"Ошибка иморта таблицы"_s);
        return;
    }
    ws.window().tableReloaded();
}

} // namespace FileLoading
