#pragma once

#include "shell/KxError.h"

#include <QString>
#include <exception>
#include <functional>

class Workspace;
struct ColumnResolution;
namespace KordonixDB {
struct TUserData;
}

// Steps the photo commands share.
namespace PhotoRunSteps {

// A photo command's run: entered once (while another long command runs, nothing happens),
// the log cleared and the start line; without a connection "БД не подключена" ends it,
// else `body` runs.
void connectedRun(Workspace& ws, const std::function<void()>& body);

// A run over the rows of the working table, inside connectedRun: without a table "Таблица
// не загруженна" ends it; the folder question (`folderTitle`, also the start of the folder's
// log line; cancelled ends the run); StopRequested cleared and FotoDir defaulting to
// FileDir; the key columns of `u` resolved (personnel number, key 1 and, with
// `byEmployeeId`, the employee id). None of them chosen: "Не выбрано поле с ключом или
// табельным" ends the run; else the record count line and `body(folder, columns)`.
void listedRun(
    Workspace& ws, const QString& folderTitle, KordonixDB::TUserData& u, bool byEmployeeId,
    const std::function<void(const QString& folder, const ColumnResolution& columns)>& body);

// Asks for a folder; the chosen path ends in a separator. Cancelled: empty, and the
// command ends with nothing done.
QString askFolder(Workspace& ws, const QString& title);

// The end of a listed run: progress reset, working set trimmed outside AutoMode, the
// count line and the separator, the log saved, then the saved-to line and `endLine`.
void finishListedRun(Workspace& ws, const QString& countLine, const QString& endLine);

// "!! Критическая ошибка на шаге: " + position in the log pane; the reason on stderr.
void criticalStep(Workspace& ws, int position, const QString& reason);

// Runs one row's or file's step; an error in it is a critical error of that position and
// the loop goes on.
template <class Step> void guardedStep(Workspace& ws, int position, Step&& step) {
    try {
        step();
    } catch (const std::exception& e) {
        criticalStep(ws, position, KxError::textOf(e));
    }
}

// "БД не подключена" and the log saved.
void notConnected(Workspace& ws);

// Whether a data file was loaded: the mapping row and at least one row below it.
bool tableLoaded(const Workspace& ws);
// "Таблица не загруженна" and the log saved.
void noTable(Workspace& ws);

// The data-row count of the working table below the mapping row and the header rows.
int dataRows(const Workspace& ws);

} // namespace PhotoRunSteps
