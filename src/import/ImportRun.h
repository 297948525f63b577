#pragma once

class Workspace;

// "Перенести данные" (RzToolButton1): the working table into the ACS, row by row.
// Preconditions and expected failures are log lines; an unexpected error in a row is
// logged as a critical error of that row and the run goes on. In AutoMode the run ends
// by closing the main window, whatever happened.
namespace ImportRun {

void run(Workspace& ws);

} // namespace ImportRun
