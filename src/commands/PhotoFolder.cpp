/*
 * Lets the user choose FotoDir, offering FileDir when none is set, and logs the folder in force
 * even after a cancelled dialog.
 */
#include "commands/PhotoFolder.h"

#include "workspace/Workspace.h"

#include <QDir>

using namespace Qt::Literals::StringLiterals;

namespace PhotoFolder {

void choose(Workspace& ws) {
    AppState& st = ws.state;
    if (st.FotoDir.isEmpty())
        st.FotoDir = st.FileDir;
    if (const auto folder =
            ws.dialogs().chooseFolder(u"Выберите папку с фотографиями"_s, st.FotoDir)) {
        QString dir = QDir::toNativeSeparators(*folder);
        // Adds a separator just where one is missing, so a drive root does not get two.
        if (!dir.endsWith(QDir::separator()))
            dir += QDir::separator();
        st.FotoDir = dir;
    }
    ws.log.add(u"Выбрана директория с фоторафиями: "_s + st.FotoDir);
}

} // namespace PhotoFolder
