#pragma once

class Workspace;

// What a caller does with the candidate list after filling it and setting its total:
// the import and the attendance analysis hand it over here.
namespace CandidateProcessing {

enum class Caller {
    Import,   // pumps after "Выделить всех" and after the pass
    Analysis, // also waits 500 ms before and after "Выделить всех"
};

enum class Outcome {
    Skipped,        // no candidates, or LvkMode: neither shown nor processed
    LeftToOperator, // the window is shown and waits
    Processed,      // every candidate selected and the pass chosen by BlockEmp completed
    Declined,       // interactive: the operator answered no; every candidate stays, selected
    Refused,        // another writing run held the database: nothing processed (logged)
};

// Shows the candidate window (non-modal) unless NotShowBlockForm is on, always in
// AutoMode; in AutoMode or with NotShowBlockForm, selects all and runs the blocking pass
// (BlockEmp) or the delete pass. Interactively (NotShowBlockForm) it asks first, naming the
// employees the pass will change, with no as the default answer. A failing pass throws ServiceError
// to the caller, with the list and the window as the pass left them.
Outcome processAutomatically(Workspace& ws, Caller caller);

} // namespace CandidateProcessing
