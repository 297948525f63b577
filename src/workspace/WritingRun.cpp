#include "workspace/WritingRun.h"

#include "workspace/Workspace.h"

using namespace Qt::Literals::StringLiterals;

const QString WritingRun::kImportRefused =
    u"Другой перенос в эту базу данных уже выполняется, перенос не выполнен"_s;
const QString WritingRun::kPassRefused =
    u"Другой перенос в эту базу данных уже выполняется, обработка не выполнена"_s;

WritingRun::WritingRun(Workspace& ws, const QString& refusal, const QString& source,
                       const QString& dataFile, qint64 undoes)
    : m_lock(ws.db) {
    if (!ws.db.isOpen())
        return;
    const KordonixDB::RunLock::Outcome taken = m_lock.take(ws.state.RunLockWait * 1000);
    if (taken == KordonixDB::RunLock::Outcome::Taken) {
        m_journal.emplace(ws, source.isEmpty() ? refusal : source, dataFile, undoes);
        return;
    }
    if (taken == KordonixDB::RunLock::Outcome::Failed)
        ws.log.add(u"Блокировка переноса не получена: "_s + m_lock.reason());
    ws.log.add(refusal);
    m_entered = false;
    // Nothing was done: a scheduler learns it from the exit code, LastUpdate stays.
    if (ws.state.AutoMode)
        ws.state.CriticalEnd = true;
}
