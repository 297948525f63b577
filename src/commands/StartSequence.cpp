#include "commands/StartSequence.h"

#include "commands/MainCommands.h"
#include "commands/OptionListsRebuild.h"
#include "shell/AppPaths.h"
#include "shell/Clock.h"
#include "shell/CommandLine.h"
#include "shell/LocalFormats.h"
#include "workspace/Workspace.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

namespace StartSequence {

namespace {

// A command that is not built yet: an unattended run must still end.
void endUnattendedRun(Workspace& ws) {
    ws.saveLog(OperationLog::DateTag());
    ws.closeMainWindow();
}

// False means the window was asked to close, so the caller must return at once. An unset command
// counts as done and the sequence goes on.
bool trigger(Workspace& ws, const std::function<void()>& command) {
    if (command)
        command();
    return !ws.closeRequested();
}

// LastUpdate holds the data file's last-write time as the last import read it: any other
// time, earlier (a file put back, a clock that was ahead) or later, is a file to import.
bool fileChangedSince(const QString& path, const QString& lastUpdate) {
    const auto last = LocalFormats::parseDateTime(lastUpdate);
    if (!last)
        return true; // unreadable LastUpdate: import rather than skip
    return LocalFormats::fileTime(path) != *last;
}

} // namespace

void creationStep(Workspace& ws, const QStringList& arguments) {
    AppState& st = ws.state;
    st.LvkMode = false;
    st.CheckLogMode = false;
    st.MappingChanged = false;

    const QStringList lines = MainCommands::loadSettings(ws);
    for (const QString& l : lines)
        ws.log.add(l);

    if (st.LockControl)
        MainCommands::applyLock(ws);

    st.DatabaseConnected = false;
    st.FirstLoad = true;
    st.AutoMode = false;

    const CommandLine cl = CommandLine::parse(arguments);
    // AutoMode and PreviewMode take the command line's value outright, while LvkMode and
    // CheckLogMode are only raised by it, so a value set before stays when the argument is absent.
    st.AutoMode = cl.autoMode;
    if (cl.lvkMode)
        st.LvkMode = true;
    if (cl.checkLogMode)
        st.CheckLogMode = true;
    st.PreviewMode = cl.previewMode;

    ws.options.AnalysisDate = Clock::now();

    st.AddFieldIndex.clear();
    st.PhotoContentIndex.clear();
    st.AddFieldColumns.clear();
    st.PhotoContentColumns.clear();

    // Needs the settings loaded above, since the lists are built from ws.options and ws.state.
    rebuildOptionLists(ws);
    ws.window().refreshFromCore();
}

void run(Workspace& ws) {
    AppState& st = ws.state;
    ws.log.add(OperationLog::StartLine());
    const QString dt = OperationLog::DateTag();
    if (st.LvkMode)
        ws.log.add(u"Режим БС ЛВК"_s);

    if (st.AutoMode) {
        if (!QFileInfo::exists(st.FilePath) || QFileInfo(st.FilePath).isDir()) {
            ws.log.add(u"Режим автоматического запуска. Не найден файл с данными"_s);
            ws.log.add(OperationLog::RunSeparator);
            st.CriticalEnd = true;
            ws.saveLog(dt);
            ws.closeMainWindow();
            return;
        }
        // A preview shows what an import would do, changed file or not.
        if (!st.PreviewMode && !st.LastUpdate.isEmpty() &&
            !fileChangedSince(st.FilePath, st.LastUpdate)) {
            ws.log.add(u"Режим автоматического запуска. Файл с данными не изменялся"_s);
            ws.log.add(OperationLog::RunSeparator);
            ws.saveLog(dt);
            ws.closeMainWindow();
            return;
        }
        ws.log.add(u"Режим автоматического запуска"_s);
    }

    if (!ws.options.ConectionStringKX.isEmpty()) {
        ws.log.add(u"Подключение к БД"_s);
        if (!trigger(ws, ws.commands.connectDatabase))
            return;
    } else {
        ws.log.add(u"Ошибка в строке подключения к БД"_s);
    }

    if (st.LvkMode && !trigger(ws, ws.commands.checkService))
        return;

    if (!st.FilePath.isEmpty()) {
        ws.log.add(u"Загрузка файла "_s + QDir::toNativeSeparators(st.FilePath) + u" ...."_s);
        if (!trigger(ws, ws.commands.openFile))
            return;
    } else {
        ws.log.add(u"Ошибка пути к файлу с данными"_s);
    }

    if (!st.FotoDir.isEmpty())
        ws.log.add(u"Путь к фото "_s + QDir::toNativeSeparators(st.FotoDir));

    if (st.AutoMode) {
        const auto& command = st.CheckLogMode  ? ws.commands.attendanceAnalysis
                              : st.PreviewMode ? ws.commands.previewData
                                               : ws.commands.importData;
        if (command)
            command();
        else
            endUnattendedRun(ws);
    }
}

} // namespace StartSequence
