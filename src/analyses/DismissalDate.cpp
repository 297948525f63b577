#include "analyses/DismissalDate.h"

#include "KordonixDB/AnalysisQueries.h"
#include "KordonixDB/Utilities.h"
#include "analyses/CandidateAnalysis.h"
#include "shell/Clock.h"
#include "shell/LocalFormats.h"
#include "workspace/LongLoop.h"
#include "workspace/Workspace.h"

using namespace Qt::Literals::StringLiterals;

namespace DismissalDate {

std::optional<QDate> readDate(const QString& value) {
    return LocalFormats::parseShortDate(value);
}

void run(Workspace& ws) {
    if (!CandidateAnalysis::ensureConnected(ws))
        return;
    AppState& st = ws.state;
    ws.log.clear();
    ws.candidates.AdvStringClear();
    st.StopRequested = false;
    ws.log.add(u"Страт анализа. Ждите ...."_s);

    // The choice in "Доп. поле с датой увольнения" counts at once, as for "Изменить доп.
    // поле"; before the lists are built, the stored one.
    const Selector& field = ws.options.FieldTermination;
    const QString fieldId = field.current >= 0 ? field.value() : st.stored.FieldTermination;
    if (fieldId.isEmpty()) {
        // Ended before the loop: the progress is left as an idle bar, not a busy one.
        ws.progress().setMaximum(1);
        ws.progress().setValue(0);
        CandidateAnalysis::reportFailure(ws, u"Не выбрано доп. поле с датой увольнения"_s);
        return;
    }
    QList<KordonixDB::TAnalysisEmployee> records;
    try {
        records = KordonixDB::LoadDismissalValues(ws.db, fieldId);
    } catch (const std::exception& e) {
        ws.progress().setValue(0);
        CandidateAnalysis::reportFailure(ws, CandidateAnalysis::errorText(e));
        return;
    }
    ws.log.add(u"Полученно записей для анализа: "_s + QString::number(records.size()));
    LongLoop loop(ws, LongLoop::Order::StopThenProgress);
    loop.setMaximum(int(records.size()));

    const QDate limit =
        ws.options.AnalysisDate.isValid() ? ws.options.AnalysisDate.date() : Clock::now().date();
    int found = 0;
    std::optional<QString> unreadable; // the value that is no date ends the loop
    const LongLoop::Stopped stopped = loop.forEachItem(int(records.size()), [&](int i) {
        const KordonixDB::TAnalysisEmployee& e = records[i];
        if (e.value.isEmpty())
            return;
        const std::optional<QDate> date = readDate(e.value);
        if (!date) {
            unreadable = e.value;
            loop.endAfterStep();
            return;
        }
        if (*date < limit) {
            CandidateAnalysis::addCandidate(ws.candidates, e, {}, {});
            ++found;
        }
    });
    if (unreadable) {
        // The rows found so far stay in the list; the window stays closed.
        ws.progress().setValue(0);
        CandidateAnalysis::reportFailure(ws,
                                         u"'%1' не является правильной датой"_s.arg(*unreadable));
        return;
    }
    if (stopped)
        ws.log.add(u"Процесс прерван"_s);
    ws.progress().setValue(0);
    KordonixDB::TrimWorkingSet();
    ws.log.add(u"Сотрудников с просроченной датой: "_s + QString::number(found));
    ws.log.add(OperationLog::RunSeparator);

    ws.candidates.setTotal(found);
    if (found > 0)
        ws.window().showCandidateWindow(true);
}

} // namespace DismissalDate
