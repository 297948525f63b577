#pragma once

class Workspace;

// ComboboxList: rebuilds the catalogue and every selector from the database, restores the
// stored selections and the mapping row, and lets the views re-read. Runs at window
// creation and after every successful connection.
void rebuildOptionLists(Workspace& ws);
