// "Изменить доп. поле": a confirmation, no stop wait, no service.
#include "KordonixDB/AdditionalFields.h"
#include "rights/RightsAdministration.h"
#include "rights/RightsPassLoop.h"
#include "rights/RightsPassScope.h"
#include "shell/Clock.h"
#include "shell/ErrorReport.h"
#include "shell/LocalFormats.h"
#include "shell/OperationLog.h"
#include "workspace/Workspace.h"

using namespace Qt::Literals::StringLiterals;

namespace RightsAdministration {

void changeAdditionalField(Workspace& ws) {
    RightsList& rights = ws.rights;
    if (rights.passRunning())
        return;
    const QString fieldId = ws.options.FieldTermination.value();
    if (rights.markedCount() == 0 || fieldId.isEmpty()) {
        ws.dialogs().showError(rights.markedCount() == 0 ? kNoEmployeeMarked : kNoFieldChosen);
        return;
    }
    const RightsPassScope scope(rights);
    const QString question = u"Изменить доп. поле у сотрудников: %1?"_s.arg(rights.markedCount());
    if (!ws.dialogs().confirmWarning(u"Администрирование прав"_s, question)) {
        rights.log(OperationLog::declinedLine(question));
        return;
    }
    ws.state.StopRequested = false;
    ws.pump().processEvents();
    rights.clearLog();
    rights.log(u"Старт изменения доп. поля "_s + LocalFormats::dateTime(Clock::now()));

    const QString value = rights.valueText();
    PassTally tally;
    forEachMarkedEntry(ws, [&](LongLoop&, int i, const RightsEntry& e) {
        // ID_KX without its braces.
        const QString id = e.id.mid(1, e.id.size() - 2);
        bool written = false;
        try {
            written =
                !KordonixDB::SaveAdditionalFieldValue(ws.db, fieldId, id, value, false)->isEmpty();
        } catch (const std::exception& error) {
            ErrorReport::toStderr(u"Изменить доп. поле"_s, error);
        }
        if (written) {
            rights.setAdditionalFieldWritten(i, value);
            rights.log(u"Изменено доп. поле "_s + e.names());
            ++tally.changed;
        } else {
            rights.log(u"Ошибка изменения доп. поля "_s + e.names());
            ++tally.failed;
        }
    });

    logTally(rights, tally);
    rights.log(u"Окончание процесса изменения доп. поля "_s + LocalFormats::dateTime(Clock::now()));
    rights.setProgress(0, 0);
    saveWindowLog(ws);
    clearAfterPass(ws);
}

} // namespace RightsAdministration
