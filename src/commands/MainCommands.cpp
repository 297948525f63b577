#include "commands/MainCommands.h"

#include "commands/MappingHeaders.h"
#include "shell/AppPaths.h"
#include "shell/IniFile.h"
#include "shell/OperationLog.h"
#include "shell/Settings.h"
#include "source/ColumnHeaders.h"
#include "source/ColumnMapping.h"
#include "workspace/Workspace.h"

#include <QDir>

using namespace Qt::Literals::StringLiterals;

namespace MainCommands {

void stopTransfer(Workspace& ws) {
    // Only raises a flag; nothing is interrupted here, so a stop takes effect where the flag is
    // read.
    ws.state.StopRequested = true;
}

void clearLog(Workspace& ws) {
    ws.log.clear();
}

void chooseMapping(Workspace& ws, int column, const QString& entry) {
    // Row 0 is the mapping row. The cell is written first because keep() below works from the
    // table and must find the new entry there.
    ws.table.setCell(column, 0, entry);
    ws.mappingMarks.remove(column);
    MappingHeaders::confirmSuggestion(ws);
    ws.state.MappingChanged = true;
    ColumnMapping::keep(ws.table, ws.catalogue, ws.state.ComboInd);
}

void applyLock(Workspace& ws) {
    // Changes the fields only; unlike unlock, it does not refresh the window.
    LockState& l = ws.lock;
    l.connectionPanelVisible = false;
    l.importPanelVisible = false;
    l.analysisPanelVisible = false;
    l.serverPanelVisible = false;
    l.sideBarEnabled = false;
    l.tableEnabled = false;
    l.importEnabled = false;
    l.stopEnabled = false;
}

void unlock(Workspace& ws) {
    if (!ws.state.LockControl)
        return;
    // The analysis and server panels are not restored here, so they stay hidden after unlocking.
    LockState& l = ws.lock;
    l.sideBarEnabled = true;
    l.connectionPanelVisible = true;
    l.importPanelVisible = true;
    l.importEnabled = true;
    l.stopEnabled = true;
    l.tableEnabled = true;
    ws.window().refreshFromCore();
}

QStringList loadSettings(Workspace& ws) {
    const IniFile ini = IniFile::load(AppPaths::settingsFile());
    return Settings::loadset(ini, ws.options, ws.state, ws.keptSecrets);
}

bool saveSettings(Workspace& ws) {
    const QString path = AppPaths::settingsFile();
    IniFile ini = IniFile::load(path);
    const QList<int> mapping = ColumnMapping::mappingByColumn(ws.table, ws.catalogue);
    if (ws.state.MappingChanged) {
        // The headers go with the mapping written: those of the columns it maps.
        NameValueList written;
        for (qsizetype c = 0; c < mapping.size(); ++c)
            written.add(QString::number(c), QString::number(mapping[c]));
        ws.state.ComboHeaders = ColumnHeaders::headersOf(ws.table, ws.options.HeadrLine, written);
    }
    for (const QString& line :
         Settings::saveset(ini, ws.options, ws.state, mapping, ws.keptSecrets))
        ws.log.add(line);
    if (!ini.isModified())
        return true; // nothing changed: the file stays as it is

    QString error;
    if (ini.save(path, &error))
        return true;
    const QString message = u"Не удалось сохранить настройки в файл "_s +
                            QDir::toNativeSeparators(path) + u": "_s + error;
    ws.reportFailure(message);
    // An unattended run saved its log before closing: the line would reach standard error
    // only, which a scheduled window program does not have.
    if (ws.state.AutoMode)
        OperationLog::Append({message}, OperationLog::DateTag());
    return false;
}

void closeSequence(Workspace& ws) {
    // Either slot may be empty, and calling an empty std::function throws, which would skip the
    // save below.
    if (ws.commands.closeDatabase)
        ws.commands.closeDatabase();
    if (ws.commands.releaseService)
        ws.commands.releaseService();
    saveSettings(ws);
}

} // namespace MainCommands
