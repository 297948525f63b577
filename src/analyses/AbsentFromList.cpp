#include "analyses/AbsentFromList.h"

#include "KordonixDB/AnalysisQueries.h"
#include "KordonixDB/Utilities.h"
#include "analyses/CandidateAnalysis.h"
#include "shell/AppPaths.h"
#include "shell/Clock.h"
#include "shell/CodePage.h"
#include "shell/WholeFile.h"
#include "workspace/LongLoop.h"
#include "workspace/Workspace.h"

#include <QFile>
#include <QSet>

using namespace Qt::Literals::StringLiterals;

namespace AbsentFromList {

namespace {

// The highest number listNumber() accepts, itself included; larger ones are rejected.
constexpr qint64 kMaxNumber = 4294967295LL;

// The lowest-numbered column whose mapping cell selects "Табельный номер"; -1 when none.
int tabNumberColumn(const Workspace& ws) {
    for (int c = 0; c < ws.table.columnCount(); ++c)
        if (ws.catalogue.indexOf(ws.table.cell(c, 0)) == FieldCatalogue::TabNumber)
            return c;
    return -1;
}

// Reads the list's numbers; false when a stop ended the reading.
bool readNumbers(Workspace& ws, QSet<QString>& numbers) {
    const int column = tabNumberColumn(ws);
    LongLoop loop(ws, LongLoop::Order::ProgressThenStop);
    loop.setMaximum(ws.table.rowCount());
    const LongLoop::Stopped stopped = loop.forEachRow([&](int r) {
        if (column < 0)
            return;
        if (const auto n = listNumber(ws.table.cellView(column, r)))
            numbers.insert(*n);
    });
    if (stopped)
        ws.log.add(u"Процесс прерван"_s);
    return !stopped;
}

// Rows one per line, in the 8-bit code page; an existing file is replaced.
bool saveLogFile(const QStringList& lines, const QString& path, QString* error) {
    QByteArray bytes;
    for (const QString& line : lines) {
        bytes += CodePage::encode(line);
        bytes += "\r\n";
    }
    QString reason;
    if (!WholeFile::save(path, bytes, &reason)) {
        *error = u"Не удалось записать файл лога "_s + path + u": "_s + reason;
        return false;
    }
    return true;
}

} // namespace

// Brings a cell to one plain form so that numbers can be compared as text: " 007 " gives "7" and
// "+12" gives "12". An empty cell, a lone sign, "12a" and zero give nothing.
std::optional<QString> listNumber(QStringView cell) {
    const QStringView t = cell.trimmed();
    qsizetype i = 0;
    if (i < t.size() && (t[i] == u'-' || t[i] == u'+'))
        ++i;
    if (i == t.size())
        return std::nullopt;
    for (qsizetype j = i; j < t.size(); ++j)
        if (t[j] < u'0' || t[j] > u'9')
            return std::nullopt;
    bool ok = false;
    const qint64 v = t.toLongLong(&ok);
    // `ok` is false when the digits exceed 64 bits, so such a cell is rejected, not cut short.
    if (!ok || v == 0 || v > kMaxNumber)
        return std::nullopt;
    return QString::number(v);
}

// The name is exact to the second, for example "14_05_09_03_02_2024_Log_DeleteEmp.txt"; a second
// log within the same second replaces the first.
QString logFilePath(const QDateTime& at) {
    return AppPaths::executableDirWithSeparator() + at.toString(u"hh_mm_ss_dd_MM_yyyy"_s) +
           u"_Log_DeleteEmp.txt"_s;
}

void run(Workspace& ws) {
    using CandidateAnalysis::now;
    if (!CandidateAnalysis::ensureConnected(ws))
        return;
    AppState& st = ws.state;
    ws.log.clear();
    ws.candidates.AdvStringClear();
    st.StopRequested = false;

    ws.log.add(u"Загрузка списка табельных номеров "_s + now());
    QSet<QString> numbers;
    readNumbers(ws, numbers);
    ws.log.add(u"Загруженно: "_s + QString::number(numbers.size()) + u" | "_s + now());
    ws.log.add(OperationLog::RunSeparator);
    ws.log.add(u"Анализ БД "_s + now());

    QList<KordonixDB::TAnalysisEmployee> scope;
    try {
        scope = KordonixDB::LoadEmployeesInScope(ws.db, CandidateAnalysis::rootGroup(ws.options));
    } catch (const std::exception& e) {
        ws.progress().setValue(0);
        CandidateAnalysis::reportFailure(ws, CandidateAnalysis::errorText(e));
        return;
    }
    ws.log.add(u"Загруженно из БД записей для анализа: "_s + QString::number(scope.size()) + u' ' +
               now());
    LongLoop loop(ws, LongLoop::Order::ProgressThenStop);
    loop.setMaximum(int(scope.size()));

    int found = 0;
    const LongLoop::Stopped stopped = loop.forEachItem(int(scope.size()), [&](int i) {
        const KordonixDB::TAnalysisEmployee& e = scope[i];
        if (e.tabNumber.isEmpty() || numbers.contains(e.tabNumber))
            return;
        CandidateAnalysis::addCandidate(ws.candidates, e, {}, {});
        ++found;
    });
    if (stopped)
        ws.log.add(u"Процесс прерван"_s);
    scope.clear();
    numbers.clear();
    ws.candidates.sortByDate();
    ws.progress().setValue(0);
    KordonixDB::TrimWorkingSet();

    ws.log.add(u"Добавленно на удаление: "_s + QString::number(found) + u" | "_s + now());
    ws.log.add(OperationLog::RunSeparator);
    ws.log.add(u"Анализ завершен"_s);
    ws.log.add(OperationLog::RunSeparator);

    const QString path = logFilePath(Clock::now());
    QString error;
    if (!saveLogFile(ws.log.lines(), path, &error))
        ws.reportFailure(error);
    ws.log.add(OperationLog::RunSeparator);
    ws.log.add(u"Лог сохранен в файл "_s + path);
    ws.log.add(OperationLog::RunSeparator);

    ws.candidates.setTotal(found);
    if (found > 0 && !st.AutoMode)
        ws.window().showCandidateWindow(true);
}

} // namespace AbsentFromList
