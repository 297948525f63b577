/*
 * Rebuilds the lists first, then renews a pending mapping suggestion from the new catalogue, and
 * refreshes the window last so it shows both results.
 */
#include "commands/OptionListsRebuild.h"

#include "commands/MappingHeaders.h"
#include "source/OptionLists.h"
#include "workspace/Workspace.h"

void rebuildOptionLists(Workspace& ws) {
    OptionLists::rebuild(ws.options, ws.state, ws.catalogue, ws.table, ws.catalogueSource,
                         !ws.dialogFileName.isEmpty());
    MappingHeaders::afterCatalogueRebuild(ws);
    ws.window().tableReloaded();
    ws.window().refreshFromCore();
}
