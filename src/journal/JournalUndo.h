#pragma once

#include "journal/JournalStore.h"

#include <QHash>
#include <QList>
#include <QString>

namespace KordonixDB {
class Connection;
}
class ServiceConnection;

// The undo of a run: first a plan (what each change becomes, against the database as it
// is now, newest change first), then its carrying out. A change is undone only where the
// row still holds what the run wrote; the rest is listed and left.
namespace Journal {

struct UndoStep {
    enum class Action {
        None,
        Restore,     // the changed columns get their values before back
        MarkRemoved, // a created employee or group (IsRemoved), never deleted
        Delete,      // a created link, key, assignment or value
        Reinsert,    // a deleted row comes back
        ServiceInverse,
        ServiceRemove, // a creation through the service: only after its own confirmation
    };
    enum class Verdict { Undo, ChangedSince, NotUndoable, NotMade };
    Change change;
    Action action = Action::None;
    Verdict verdict = Verdict::NotUndoable;
    RowValues values;    // Restore: the columns and values to set back
    QStringList changed; // the columns changed since the run
    QString text;        // what the preview shows
};

struct UndoPlan {
    qint64 run = 0;
    QList<UndoStep> steps;
    int count(UndoStep::Verdict v) const;
    int serviceRemovals() const;
};

UndoPlan planUndo(const Store& store, qint64 run, KordonixDB::Connection& db);

struct UndoOutcome {
    int undone = 0, failed = 0, skipped = 0;
    QStringList lines; // one per step not carried out, for the log
};
// Carries out the plan's Undo steps in its order; a creation through the service is
// removed only when `removeCreated`. Statements go through `db` as usual, so the caller's
// journal records the undo as a run of its own.
UndoOutcome applyUndo(const UndoPlan& plan, KordonixDB::Connection& db, ServiceConnection* service,
                      bool removeCreated);

// A change as one line of the history ("EMPLOYEE: изменено LastName «А» → «Б»").
QString describe(const Change& c);
QString kindName(ChangeKind kind);
QString stateName(ChangeState state);
QString verdictName(UndoStep::Verdict v);

} // namespace Journal
