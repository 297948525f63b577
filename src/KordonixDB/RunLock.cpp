#include "KordonixDB/RunLock.h"

#include "KordonixDB/Statement.h"

#include <QAtomicInt>
#include <QSqlError>
#include <QSqlQuery>

using namespace Qt::Literals::StringLiterals;

namespace KordonixDB {

const QString RunLock::kResource = u"kximport-run"_s;

namespace {

QAtomicInt g_lockSerial;

} // namespace

QString RunLock::lockFileOf(const QString& databaseFile) {
    return databaseFile + u".runlock"_s;
}

RunLock::Outcome RunLock::take(int waitMs) {
    release();
    m_reason.clear();
    if (!m_c.isOpen()) {
        m_reason = u"нет подключения к БД"_s;
        return Outcome::Failed;
    }
    const Outcome o = m_c.dialect().isSqlite() ? takeSandbox(waitMs) : takeSqlServer(waitMs);
    m_held = o == Outcome::Taken;
    return o;
}

RunLock::Outcome RunLock::takeSqlServer(int waitMs) {
    // sp_getapplock: 0 or 1 granted, -1 timed out, below that refused or failed.
    try {
        Statement st(m_c);
        st.sql(
              u"SET NOCOUNT ON; DECLARE @Result int; EXEC @Result = sp_getapplock @Resource = N'"_s +
              kResource +
              u"', @LockMode = 'Exclusive', @LockOwner = 'Session', @LockTimeout = :Wait; "
              u"SELECT @Result AS Result"_s)
            .integer(u"Wait"_s, waitMs);
        const qint64 result = st.open() > 0 ? st.integerAt(0, u"Result"_s) : -999;
        if (result >= 0)
            return Outcome::Taken;
        if (result == -1)
            return Outcome::Held;
        m_reason = u"sp_getapplock: "_s + QString::number(result);
    } catch (const DatabaseError& e) {
        if (e.busy())
            return Outcome::Held;
        m_reason = e.text();
    }
    return Outcome::Failed;
}

RunLock::Outcome RunLock::takeSandbox(int waitMs) {
    const QString file = m_c.sqliteFile();
    if (file.isEmpty()) {
        m_reason = u"файл БД не известен"_s;
        return Outcome::Failed;
    }
    m_lockConnection = u"kx-run-lock-%1"_s.arg(g_lockSerial.fetchAndAddRelaxed(1));
    Outcome outcome = Outcome::Failed;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, m_lockConnection);
        db.setDatabaseName(lockFileOf(file));
        db.setConnectOptions(u"QSQLITE_BUSY_TIMEOUT=%1"_s.arg(qMax(0, waitMs)));
        if (!db.open()) {
            m_reason = db.lastError().text();
        } else {
            QSqlQuery q(db);
            if (q.exec(u"BEGIN EXCLUSIVE"_s))
                outcome = Outcome::Taken;
            else if (q.lastError().nativeErrorCode() == u"5"_s) // SQLITE_BUSY
                outcome = Outcome::Held;
            else
                m_reason = q.lastError().text();
        }
    }
    if (outcome != Outcome::Taken) {
        QSqlDatabase::removeDatabase(m_lockConnection);
        m_lockConnection.clear();
    }
    return outcome;
}

void RunLock::release() {
    if (!m_held)
        return;
    m_held = false;
    if (!m_lockConnection.isEmpty()) {
        {
            QSqlDatabase db = QSqlDatabase::database(m_lockConnection, false);
            if (db.isOpen()) {
                QSqlQuery(db).exec(u"ROLLBACK"_s);
                db.close();
            }
        }
        QSqlDatabase::removeDatabase(m_lockConnection);
        m_lockConnection.clear();
        return;
    }
    if (!m_c.isOpen())
        return; // the session, and its lock, ended with the connection
    try {
        Statement st(m_c);
        st.sql(u"EXEC sp_releaseapplock @Resource = N'"_s + kResource +
               u"', @LockOwner = 'Session'"_s)
            .execute();
    } catch (const DatabaseError&) {
        // The lock ends with the session at the latest.
    }
}

} // namespace KordonixDB
