#include "workspace/JournalRun.h"

#include "workspace/Workspace.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSysInfo>

using namespace Qt::Literals::StringLiterals;

const QString JournalRun::kDone = u"завершён"_s;

QString JournalRun::sizeLine(qint64 bytes, qint64 changes) {
    return u"Журнал изменений: %1 МБ, изменений %2"_s.arg(
        QString::number(double(bytes) / (1024.0 * 1024.0), 'f', 1), QString::number(changes));
}

namespace {

QString userName() {
    const QString user = qEnvironmentVariable("USERNAME");
    return user.isEmpty() ? qEnvironmentVariable("USER") : user;
}

QString databaseName(const KordonixDB::Connection& db) {
    if (!db.sqliteFile().isEmpty())
        return QFileInfo(db.sqliteFile()).fileName();
    return db.dialect().kind() == KordonixDB::Dialect::Kind::Sqlite ? QString() : u"SQL Server"_s;
}

} // namespace

JournalRun::JournalRun(Workspace& ws, const QString& source, const QString& dataFile, qint64 undoes)
    : m_ws(ws) {
    if (ws.journalFile.isEmpty() || ws.db.changeSink() || ws.db.writeRecorder())
        return;
    Journal::Store& store = ws.journal();
    if (!store.isOpen() || store.path() != ws.journalFile) {
        if (!store.open(ws.journalFile)) {
            ws.log.add(u"Журнал изменений не открыт: "_s + store.errorText());
            return;
        }
    }
    store.purge(ws.state.JournalDays);
    ws.log.add(sizeLine(store.fileSize(), store.changeCount()));
    m_run.started = QDateTime::currentDateTime();
    m_run.source = ws.state.AutoMode ? u"автоматический запуск: "_s +
                                           QCoreApplication::arguments().mid(1).join(u' ')
                                     : source;
    m_run.dataFile = dataFile;
    if (!m_run.dataFile.isEmpty())
        m_run.dataTime = QFileInfo(m_run.dataFile).lastModified();
    m_run.computer = QSysInfo::machineHostName();
    m_run.user = userName();
    m_run.database = databaseName(ws.db);
    m_run.undoes = undoes;
    m_run.outcome = kDone;
    m_run.id = store.beginRun(m_run);
    if (m_run.id == 0) {
        ws.log.add(u"Журнал изменений не открыт: "_s + store.errorText());
        return;
    }
    m_recorder = std::make_unique<Journal::Recorder>(store, m_run.id, ws.db);
    if (!m_recorder->started()) {
        ws.log.add(u"Журнал изменений не открыт: "_s + m_recorder->problem());
        m_recorder.reset();
        return;
    }
    ws.db.setChangeSink(m_recorder.get());
    // The candidate passes call through the candidate window's own connection.
    for (ServiceConnection* c : {&ws.service, &ws.candidates.connection}) {
        c->firstChannel().setCallJournal(m_recorder.get());
        c->secondChannel().setCallJournal(m_recorder.get());
    }
}

JournalRun::~JournalRun() {
    end();
}

void JournalRun::end() {
    if (!m_recorder)
        return;
    m_ws.db.setChangeSink(nullptr);
    for (ServiceConnection* c : {&m_ws.service, &m_ws.candidates.connection}) {
        c->firstChannel().setCallJournal(nullptr);
        c->secondChannel().setCallJournal(nullptr);
    }
    if (!m_recorder->end())
        m_ws.log.add(u"Журнал изменений не записан: "_s + m_recorder->problem());
    m_recorder.reset();
    m_run.ended = QDateTime::currentDateTime();
    m_ws.journal().endRun(m_run);
}
