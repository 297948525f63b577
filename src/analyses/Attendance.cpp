#include "analyses/Attendance.h"

#include "KordonixDB/AnalysisQueries.h"
#include "KordonixDB/Utilities.h"
#include "analyses/CandidateAnalysis.h"
#include "commands/CandidateProcessing.h"
#include "shell/Clock.h"
#include "shell/KxError.h"
#include "workspace/LongLoop.h"
#include "workspace/Workspace.h"

using namespace Qt::Literals::StringLiterals;

namespace Attendance {

namespace {

// A passage time that does not read as yyyy-mm-dd hh:nn:ss ends the run.
// Exactly yyyy-mm-dd hh:nn:ss; read by hand, as QDateTime::fromString with a format costs
// more than the query for a whole scope.
struct PassageTime {
    QDate date;
    QTime time;
    bool before(const QDateTime& moment) const {
        return date != moment.date() ? date < moment.date() : time < moment.time();
    }
};

PassageTime passageTime(const QString& text) {
    static constexpr char kPattern[] = "dddd-dd-dd dd:dd:dd";
    bool ok = text.size() == qsizetype(sizeof(kPattern) - 1);
    int digits[14] = {};
    for (qsizetype i = 0, d = 0; ok && i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (kPattern[i] == 'd') {
            ok = c >= u'0' && c <= u'9';
            digits[d++] = c - u'0';
        } else {
            ok = c == char16_t(kPattern[i]);
        }
    }
    const auto number = [&digits](int from, int count) {
        int v = 0;
        for (int i = from; i < from + count; ++i)
            v = v * 10 + digits[i];
        return v;
    };
    PassageTime t;
    if (ok) {
        t.date = QDate(number(0, 4), number(4, 2), number(6, 2));
        t.time = QTime(number(8, 2), number(10, 2), number(12, 2));
    }
    if (!t.date.isValid() || !t.time.isValid())
        throw KxError(u"'%1' не является правильной датой и временем"_s.arg(text));
    return t;
}

// The rows of the candidate list; a stop ends the loop, the rows found so far stay.
int collect(Workspace& ws, Mode mode, const std::optional<QDateTime>& from) {
    const QList<KordonixDB::TAnalysisEmployee> scope =
        KordonixDB::LoadEmployeesWithLastPassage(ws.db, CandidateAnalysis::rootGroup(ws.options));
    ws.log.add(u"Загруженно из БД записей для анализа: "_s + QString::number(scope.size()) +
               u" | "_s + CandidateAnalysis::now());
    LongLoop loop(ws, LongLoop::Order::ProgressThenStop);
    loop.setMaximum(int(scope.size()));
    int added = 0;
    const LongLoop::Stopped stopped = loop.forEachItem(int(scope.size()), [&](int i) {
        const KordonixDB::TAnalysisEmployee& e = scope[i];
        const std::optional<PassageTime> newest =
            e.value.isEmpty() ? std::nullopt : std::optional(passageTime(e.value));
        // A passage without a time is a passage (the last-passage mode lists it, with an
        // empty date) that lies in no window of the other modes.
        const bool listed = mode == Mode::LastPassage ? e.passed : !newest || newest->before(*from);
        if (!listed)
            return;
        const QString date = newest ? newest->date.toString(u"dd.MM.yyyy"_s) : QString();
        CandidateAnalysis::addCandidate(ws.candidates, e, date, CandidateList::kBlock);
        ++added;
    });
    if (stopped)
        ws.log.add(u"Процесс прерван"_s);
    return added;
}

} // namespace

Mode modeOf(const Options& options) {
    if (options.DateFind)
        return Mode::BoundaryDate;
    if (options.LastFind)
        return Mode::LastPassage;
    if (options.PeriodFind)
        return Mode::Period;
    return Mode::None;
}

std::optional<QDateTime> boundary(const Options& options, Mode mode, const QDateTime& now) {
    switch (mode) {
    case Mode::BoundaryDate: {
        const QDate d = options.AnalysisDate.isValid() ? options.AnalysisDate.date() : now.date();
        return QDateTime(d, QTime(0, 0));
    }
    case Mode::Period:
        return QDateTime(now.date().addDays(-options.Period), QTime(0, 0));
    case Mode::LastPassage:
    case Mode::None:
        break;
    }
    return std::nullopt;
}

void run(Workspace& ws) {
    AppState& st = ws.state;
    if (!CandidateAnalysis::ensureConnected(ws)) {
        // Interactively the connect step has said why; an unattended run must still end,
        // or every later scheduled start meets this instance.
        if (st.AutoMode) {
            ws.log.add(u"БД не подключена"_s);
            st.CriticalEnd = true;
            ws.saveLog(OperationLog::DateTag());
            ws.closeMainWindow();
        }
        return;
    }
    ws.log.clear();
    ws.candidates.AdvStringClear();
    st.StopRequested = false;
    ws.log.add(u"Анализ БД "_s + CandidateAnalysis::now());

    const Mode mode = modeOf(ws.options);
    int added = 0;
    try {
        if (mode == Mode::None)
            ws.log.add(u"Не выбран режим анализа"_s);
        else
            added = collect(ws, mode, boundary(ws.options, mode, Clock::now()));
    } catch (const std::exception& e) {
        // No sorting, no action. An unattended run still saves its log and ends.
        ws.progress().setValue(0);
        CandidateAnalysis::reportFailure(ws, CandidateAnalysis::errorText(e));
        if (st.AutoMode) {
            st.CriticalEnd = true;
            ws.saveLog(OperationLog::DateTag());
            ws.closeMainWindow();
        }
        return;
    }

    ws.candidates.sortByDate();
    ws.progress().setValue(0);
    KordonixDB::TrimWorkingSet();
    ws.log.add(u"Добавленно на удаление: "_s + QString::number(added) + u" | "_s +
               CandidateAnalysis::now());
    ws.log.add(OperationLog::RunSeparator);
    ws.log.add(u"Анализ завершен"_s);
    ws.log.add(OperationLog::RunSeparator);
    ws.candidates.setTotal(added);

    if (added > 0 && !st.LvkMode) {
        try {
            CandidateProcessing::processAutomatically(ws, CandidateProcessing::Caller::Analysis);
        } catch (const std::exception& e) {
            // The pass stopped with the list and the window as it left them.
            const QString text = CandidateAnalysis::errorText(e);
            ws.log.add(text);
            st.CriticalEnd = st.AutoMode;
            if (!st.AutoMode)
                ws.dialogs().showError(text);
        }
    }

    const QString dt = OperationLog::DateTag();
    ws.saveLog(dt);
    ws.log.add(u"Лог сохранен в файл "_s + OperationLog::LogFilePath(dt));
    ws.log.add(u"Обработка завершена"_s);
    if (st.AutoMode)
        ws.closeMainWindow();
}

} // namespace Attendance
