#pragma once

#include "journal/JournalUndo.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class Workspace;

// The change journal's window without widgets: its tables as texts, the CSV export of
// what it shows, and "Отменить выбранный перенос".
namespace JournalCommands {

inline const QString kUndoTitle = QStringLiteral("Отменить выбранный перенос");

// A table as the window shows it and the export writes it.
struct TextTable {
    QStringList header;
    QList<QStringList> rows;
    QList<qint64> ids; // per row: the run (the runs' table) or the change
};

// Opens ws.journal() on ws.journalFile when it is not open; false with a log line when
// there is no journal or it cannot be opened.
bool openJournal(Workspace& ws);

// The runs, newest first.
TextTable runTable(const Journal::Store& store);
// The changes of one run (`ofRun`) or a search's changes with their runs; `kind` keeps
// only changes of that kind.
TextTable changeTable(const Journal::Store& store, const QList<Journal::Change>& changes,
                      bool withRun, std::optional<Journal::ChangeKind> kind = std::nullopt);

// The run that undid `run`; 0 when none did.
qint64 undoneBy(const Journal::Store& store, qint64 run);

// The undo's confirmation: the numbers of its plan.
QString undoQuestion(const Journal::UndoPlan& plan);

// The view shows the plan before the confirmation; false: closed without going on.
using UndoPreview = std::function<bool(const Journal::UndoPlan&)>;

// "Отменить выбранный перенос": the plan of `run`, its preview, the confirmation (No the
// default), a second one before creations through the service are removed, then the undo
// as a writing run that the journal records as undoing `run`. True when it was carried out.
bool undoRun(Workspace& ws, qint64 run, const UndoPreview& preview = {});

// UTF-8 with a byte-order mark, ";" between fields, a header line.
QByteArray csv(const TextTable& table);
// "Экспорт в CSV": `table` into a file chosen in a save dialog; false when cancelled or
// not written (said in the log).
bool exportCsv(Workspace& ws, const TextTable& table);

} // namespace JournalCommands
