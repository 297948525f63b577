#pragma once

class Workspace;

// The folder button next to the photo mode selector (RzBitBtn10): chooses FotoDir.
namespace PhotoFolder {

void choose(Workspace& ws);

} // namespace PhotoFolder
