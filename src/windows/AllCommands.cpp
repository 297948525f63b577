/*
 * Passes one workspace through six installers in turn, main commands first; if two assign the same
 * command, the later one wins.
 */
#include "windows/AllCommands.h"

#include "analyses/CandidateAnalysisCommands.h"
#include "analyses/GroupWindowCommands.h"
#include "commands/CommandWiring.h"
#include "import/ImportCommands.h"
#include "photos/PhotoCommands.h"
#include "rights/RightsAdministration.h"

void installAllCommands(Workspace& ws) {
    installMainCommands(ws);
    installImportCommands(ws);
    RightsAdministration::install(ws);
    installPhotoCommands(ws);
    installCandidateAnalysisCommands(ws);
    installGroupWindowCommands(ws);
}
