#include "KordonixDB/Checkpointer.h"

#include <QAtomicInt>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <chrono>

using namespace Qt::Literals::StringLiterals;

namespace KordonixDB {

namespace {

QAtomicInt g_serial;
constexpr std::chrono::milliseconds kInterval(20);

} // namespace

Checkpointer::Checkpointer(QString file) : m_file(std::move(file)), m_thread([this] { loop(); }) {}

Checkpointer::~Checkpointer() {
    {
        const std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void Checkpointer::loop() {
    // A Qt connection is used only on the thread that opened it.
    const QString name = u"kx-checkpoint-%1"_s.arg(g_serial.fetchAndAddRelaxed(1));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
        db.setDatabaseName(m_file);
        db.setConnectOptions(u"QSQLITE_BUSY_TIMEOUT=0"_s);
        if (db.open()) {
            QSqlQuery q(db);
            // As the writing connection: copies are not synced; its close syncs the file.
            q.exec(u"PRAGMA synchronous=OFF"_s);
            qint64 copiedAfter = -1; // the statement count the last copy followed
            std::unique_lock lock(m_mutex);
            while (!m_wake.wait_for(lock, kInterval, [this] { return m_stop; })) {
                const qint64 sent = m_statements.load(std::memory_order_relaxed);
                if (sent == copiedAfter)
                    continue;
                copiedAfter = sent;
                lock.unlock();
                q.exec(u"PRAGMA wal_checkpoint(PASSIVE)"_s);
                q.finish();
                lock.lock();
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

} // namespace KordonixDB
