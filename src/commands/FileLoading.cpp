#include "commands/FileLoading.h"

#include "commands/MappingHeaders.h"
#include "shell/ErrorReport.h"
#include "shell/KxError.h"
#include "shell/LocalFormats.h"
#include "shell/OperationLog.h"
#include "source/ColumnMapping.h"
#include "source/readers/FileReader.h"
#include "source/readers/ReaderError.h"
#include "workspace/Workspace.h"

#include <QDir>
#include <QFileInfo>
#include <optional>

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

// The reader failed: the table, its mapping and the open workbook stay as they were.
void readerFailed(Workspace& ws, const QString& message, const QString& dt) {
    ws.log.add(u"Ошибка загрузки файла с данными: "_s + message);
    if (ws.state.AutoMode) {
        ws.log.add(OperationLog::RunSeparator);
        ws.state.CriticalEnd = true;
        ws.saveLog(dt);
        ws.closeMainWindow();
        return;
    }
    ws.dialogs().showError(message);
}

// The busy cursor for the extent of a read, also when it fails.
class BusyScope {
public:
    explicit BusyScope(Workspace& ws) : m_ws(ws) { m_ws.window().setBusy(true); }
    ~BusyScope() { m_ws.window().setBusy(false); }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    Workspace& m_ws;
};

} // namespace

void openFile(Workspace& ws) {
    AppState& st = ws.state;
    const QString dt = OperationLog::DateTag();

    QString path;
    // Only the stored file's first load is announced by the start sequence.
    bool announced = false;
    if (st.FirstLoad && isFile(st.FilePath)) {
        path = st.FilePath;
        announced = true;
    } else if (st.AutoMode) {
        ws.log.add(u"Ошибка доступа к файлу с данными"_s);
        st.CriticalEnd = true;
        ws.saveLog(dt);
        ws.closeMainWindow();
        return;
    } else {
        // Cancel loads nothing: the table and its edits stay.
        const auto chosen =
            ws.dialogs().chooseFile(u"Открыть файл"_s, st.FileDir, QString::fromUtf16(kFilter));
        if (!chosen)
            return;
        ws.dialogFileName = *chosen;
        path = *chosen;
    }
    if (!isFile(path))
        return;
    const QString previousPath = st.FilePath;
    // Shown in the log and stored in the system's own form (a dialog answers with "/").
    st.FilePath = QDir::toNativeSeparators(path);

    if (!announced) {
        ws.log.add(u"Загрузка файла "_s + st.FilePath + u" ...."_s);
        ws.log.add(OperationLog::RunSeparator);
    }
    st.FileDir = folderWithSeparator(path);

    // The file is read into a table of its own, as wide and long as the current one (the
    // readers keep a wider count), which replaces the current one only once it is read.
    const BusyScope busy(ws);
    // Taken before the read: a file replaced while it is read has another time, so the
    // next unattended run imports it.
    const QString fileTime = LocalFormats::dateTime(LocalFormats::fileTime(path));
    WorkingTable loaded;
    loaded.resize(ws.table.columnCount(), ws.table.rowCount());
    SheetChoice sheets;
    std::unique_ptr<FileReader> opened;
    try {
        // Other extensions: nothing is loaded.
        opened = FileReader::open(path);
        if (FileReader* reader = opened.get()) {
            if (reader->hasSheetChoice()) {
                sheets.enabled = true;
                sheets.names = reader->sheetNames();
                sheets.current = sheets.names.isEmpty() ? -1 : 0;
            }
            reader->load(0, loaded);
        }
    } catch (const std::exception& e) {
        st.FilePath = previousPath;
        ws.window().setBusy(false); // before the message; the scope's end repeats it
        readerFailed(ws, KxError::textOf(e), dt);
        return;
    }
    ws.table = std::move(loaded);
    st.LoadedFileTime = fileTime;
    ws.sheets = std::move(sheets);
    ws.openedFile = std::move(opened);

    ws.table.insertRow(0);
    const bool goOn = MappingHeaders::apply(ws, dt);
    ws.window().tableReloaded();
    if (!goOn)
        return; // an unattended run ended: the file lacks a mapped column
    st.FirstLoad = false;
}

void chooseSheet(Workspace& ws, int position) {
    // Read aside as openFile does: a sheet that fails leaves the table that was there.
    std::optional<BusyScope> busy(std::in_place, ws);
    WorkingTable loaded;
    loaded.resize(ws.table.columnCount(), 1);
    try {
        if (ws.openedFile)
            ws.openedFile->load(position, loaded);
    } catch (const std::exception& e) {
        busy.reset();
        ErrorReport::toStderr(ws.state.FilePath, e);
        ws.log.add(u"Ошибка загрузки листа "_s + ws.sheets.names.value(position) + u": "_s +
                   KxError::textOf(e));
        ws.window().refreshFromCore(); // the selector shows the sheet still loaded
        ws.dialogs().showError(u"Ошибка иморта таблицы"_s);
        return;
    }
    ws.sheets.current = position;
    ws.log.add(u"Загрузка листа "_s + ws.sheets.names.value(position) + u" файла "_s +
               ws.state.FilePath);
    ws.table = std::move(loaded);
    ws.table.insertRow(0);
    ColumnMapping::clear(ws.table, ws.catalogue);
    ws.mappingMarks.clear();
    ws.mappingSuggested = false;
    ws.window().tableReloaded();
}

} // namespace FileLoading
