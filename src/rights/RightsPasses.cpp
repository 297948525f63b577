// The six service commands of the rights window in their common frame: confirmation, stop
// wait, rights connection, start line, the per-entry loop, end line and clearing.
#include "KordonixDB/Employees.h"
#include "commands/ServiceCommands.h"
#include "rights/AccessLevelLists.h"
#include "rights/RightsAdministration.h"
#include "rights/RightsPassLoop.h"
#include "rights/RightsPassScope.h"
#include "service/ServiceError.h"
#include "shell/Clock.h"
#include "shell/ErrorReport.h"
#include "shell/LocalFormats.h"
#include "shell/OperationLog.h"
#include "workspace/LongLoop.h"
#include "workspace/Workspace.h"
#include "workspace/WritingRun.h"

using namespace Qt::Literals::StringLiterals;

namespace RightsAdministration {

namespace {

// Both are built during static initialization and shared by the commands below; kChanged ends with
// a space because runPass appends the time to it.
const QString kTitle = u"Администрирование прав"_s;
const QString kChanged = u"Окончание процесса внесения изменнеий "_s;

QString now() {
    return LocalFormats::dateTime(Clock::now());
}

// A failure shown as a log line in the operator's words leaves its reason on stderr.
void logFailure(RightsList& rights, const QString& line, const std::exception& e) {
    rights.log(line);
    ErrorReport::toStderr(line, e);
}

struct PassFrame {
    QString question; // "…: %1?" with the number of marked employees; empty: none
    QString startLine;
    QString endLine;
    bool needsLevels = false; // a level must be ticked
};

// What a command does: once per marked entry (in the pass's loop), and once after it.
struct PassSteps {
    std::function<void(ServiceConnection&, const RightsEntry&, PassTally&, LongLoop&)> entry;
    std::function<void(ServiceConnection&, PassTally&)> afterLoop;
};

// Asks a pass that may still run to stop: at most 1000 ms, ended early when the pass
// clears StopRequested on its way out.
void stopRunningPass(Workspace& ws) {
    // If nothing clears the flag, the loop makes 100 waits of 10 ms and then goes on.
    constexpr int kStepMs = 10, kLimitMs = 1000;
    ws.state.StopRequested = true;
    for (int waited = 0; waited < kLimitMs && ws.state.StopRequested; waited += kStepMs)
        ws.pump().wait(kStepMs);
    // Lowered in either case: a flag still raised would end the coming entry loop before its first
    // entry.
    ws.state.StopRequested = false;
}

void runPass(Workspace& ws, const PassFrame& frame, const PassSteps& steps) {
    RightsList& rights = ws.rights;
    if (rights.passRunning())
        return;
    // Nothing to act on: said, nothing asked, the lists and their ticks kept.
    if (rights.markedCount() == 0) {
        ws.dialogs().showError(kNoEmployeeMarked);
        return;
    }
    if (frame.needsLevels && rights.tickedIds().isEmpty()) {
        ws.dialogs().showError(kNoLevelTicked);
        return;
    }
    const RightsPassScope scope(rights);
    if (!frame.question.isEmpty()) {
        const QString question = frame.question.contains(u"%1"_s)
                                     ? frame.question.arg(rights.markedCount())
                                     : frame.question;
        if (!ws.dialogs().confirmWarning(kTitle, question)) {
            rights.log(OperationLog::declinedLine(question));
            return;
        }
    }
    stopRunningPass(ws);
    const WritingRun writing(ws, WritingRun::kPassRefused, u"Права доступа: "_s + kTitle);
    if (!writing.entered())
        return;

    ServiceConnection connection = ServiceConnection::onChannelsOf(ws.service);
    connection.config = rights.configSource ? rights.configSource() : ws.service.config;
    if (!ServiceCommands::openRightsConnection(ws, connection)) {
        saveWindowLog(ws);
        return;
    }

    rights.clearLog();
    rights.log(frame.startLine + now());
    PassTally tally;
    forEachMarkedEntry(ws, [&](LongLoop& loop, int, const RightsEntry& entry) {
        if (steps.entry)
            steps.entry(connection, entry, tally, loop);
    });
    if (steps.afterLoop)
        steps.afterLoop(connection, tally);
    logTally(rights, tally);
    rights.log(frame.endLine + now());
    rights.setProgress(0, 0);
    saveWindowLog(ws);

    connection.drop();
    clearAfterPass(ws);
}

enum class LevelCommand { Assign, RemoveSelected, RemoveAll };

// The per-employee step of the three access-level commands. The ticks, the end date and
// the comment cannot change while the pass runs: they are read once.
PassSteps levelSteps(Workspace& ws, LevelCommand command) {
    const QStringList ticked = ws.rights.tickedIds();
    const std::optional<QString> endDate =
        ws.rights.endDateOn() ? std::optional(serviceDateTime(ws.rights.endDate())) : std::nullopt;
    const QString comment = ws.rights.comment();
    PassSteps steps;
    steps.entry = [&ws, command, ticked, endDate, comment](
                      ServiceConnection& c, const RightsEntry& e, PassTally& tally, LongLoop&) {
        try {
            c.header().extend();
            c.attachToConfiguration();
            const std::unique_ptr<LAccessLevelsData> own =
                c.configuration().GetAccessLevelsByEmployeeID(
                    e.id, 0, -1, AccessLevelSortedColumn::None, SortOrder::None,
                    AccessLevelsOwner::Self);
            if (!own)
                throw ServiceError(u"The service returned no access levels"_s);
            if (own->boolValue(u"UseParentAccessLevel"_s)) {
                c.attachToConfiguration();
                c.configuration().SetUseEmployeeParentAccessLevel(e.id, false, false);
                ws.rights.log(u"Снято наследование УД группы для "_s + e.names());
            }
            std::vector<AccessLevelPeriod> levels;
            if (command == LevelCommand::Assign)
                levels = AccessLevelLists::forAssign(*own, ticked, endDate);
            else if (command == LevelCommand::RemoveSelected)
                levels = AccessLevelLists::forRemove(*own, ticked);
            // Assigning nothing to an employee without own levels sends nothing; the
            // removals always send the complete list, also an empty one.
            if (command != LevelCommand::Assign || !levels.empty()) {
                c.attachToConfiguration();
                c.configuration().AddAccessLevelsToEmployeeWithPeriod(e.id, levels, false);
            }
            if (!comment.isEmpty() && !*KordonixDB::AppendEmployeeComment(ws.db, e.id, comment))
                throw ServiceError(u"The comment was not written"_s);
            ws.rights.log(
                (command == LevelCommand::Assign ? u"Присвоены УД "_s : u"Удалены УД "_s) +
                e.names());
            ++tally.changed;
        } catch (const std::exception& error) {
            logFailure(ws.rights, u"Ошибка присвоения УД для "_s + e.names(), error);
            ++tally.failed;
        }
    };
    return steps;
}

// "Заблокировать" and "Разблокировать": the marked identifiers in one call.
PassSteps lockSteps(Workspace& ws, bool lock) {
    auto marked = std::make_shared<QList<RightsEntry>>();
    PassSteps steps;
    steps.entry = [marked](ServiceConnection&, const RightsEntry& e, PassTally&, LongLoop&) {
        marked->append(e);
    };
    steps.afterLoop = [&ws, marked, lock](ServiceConnection& c, PassTally& tally) {
        if (marked->isEmpty())
            return;
        QStringList ids;
        for (const RightsEntry& e : std::as_const(*marked))
            ids.append(e.id);
        try {
            c.header().extend();
            c.attachToConfiguration();
            c.configuration().LockAcsEmployee(ids, lock);
        } catch (const std::exception& error) {
            logFailure(ws.rights,
                       lock ? u"Ошибка операции блокировки"_s : u"Ошибка операции разблокировки"_s,
                       error);
            tally.failed += int(marked->size());
            return;
        }
        for (const RightsEntry& e : std::as_const(*marked))
            ws.rights.log((lock ? u"Заблокирован "_s : u"Разблокирован "_s) + e.names());
        tally.changed += int(marked->size());
    };
    return steps;
}

} // namespace

void saveWindowLog(Workspace& ws) {
    OperationLog::SaveResult r;
    if (DayLogFile* file = ws.rights.dayLog())
        r.ok = file->retry(&r.error); // the box's lines are written as they come
    else
        r = OperationLog::Append(ws.rights.unsavedLogLines(), OperationLog::DateTag());
    if (r.ok)
        ws.rights.markLogSaved();
    else
        ws.reportFailure(r.error);
}

void assignLevels(Workspace& ws) {
    runPass(ws,
            {u"Присвоить уровни доступа сотрудникам: %1?"_s, u"Старт обработки сотрудников "_s,
             kChanged, true},
            levelSteps(ws, LevelCommand::Assign));
}

void removeSelectedLevels(Workspace& ws) {
    runPass(ws,
            {u"Удалить уровни доступа у сотрудников: %1?"_s, u"Старт обработки сотрудников "_s,
             kChanged, true},
            levelSteps(ws, LevelCommand::RemoveSelected));
}

void removeAllLevels(Workspace& ws) {
    runPass(ws,
            {u"Подтвердите удаление всех уровней доступа у сотрудников: %1?"_s,
             u"Старт удаления УД "_s, u"Окончание процесса удвления УД "_s},
            levelSteps(ws, LevelCommand::RemoveAll));
}

void blockEmployees(Workspace& ws) {
    runPass(ws, {u"Заблокировать сотрудников: %1?"_s, u"Старт блокировки сотрудников "_s, kChanged},
            lockSteps(ws, true));
}

void unblockEmployees(Workspace& ws) {
    runPass(ws,
            {u"Разблокировать сотрудников: %1?"_s, u"Старт разблокировки сотрудников "_s, kChanged},
            lockSteps(ws, false));
}

void removeEmployees(Workspace& ws) {
    PassSteps steps;
    steps.entry = [&ws](ServiceConnection& c, const RightsEntry& e, PassTally& tally,
                        LongLoop& loop) {
        try {
            loop.letEventsRun();
            c.header().extend();
            c.attachToConfiguration();
            c.configuration().RemoveAcsEmployee(e.id);
            ws.rights.log(u"Удален "_s + e.names());
            ++tally.changed;
        } catch (const std::exception& error) {
            logFailure(ws.rights, u"Ошибка удвления "_s + e.names(), error);
            ++tally.failed;
        }
    };
    runPass(ws,
            {u"Удалить сотрудников: %1?"_s, u"Старт удаления сотрудников "_s,
             u"Окончание процесса удвления сотрудников "_s},
            steps);
}

} // namespace RightsAdministration
