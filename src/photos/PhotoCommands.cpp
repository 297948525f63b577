/*
 * Fills the workspace's photo command slots with closures that hold the workspace by reference, so
 * they may run only while that object lives.
 */
#include "photos/PhotoCommands.h"

#include "photos/PhotoExport.h"
#include "photos/PhotoImport.h"
#include "workspace/Workspace.h"

void installPhotoCommands(Workspace& ws) {
    MainCommandSet& c = ws.commands;
    c.exportPhotos = [&ws] { PhotoExport::exportAll(ws); };
    c.exportListedPhotos = [&ws] { PhotoExport::exportListed(ws); };
    c.importListedPhotos = [&ws] { PhotoImport::importListed(ws); };
    c.importPhotosById = [&ws] { PhotoImport::importById(ws); };
}
