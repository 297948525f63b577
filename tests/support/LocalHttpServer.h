#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QSemaphore>
#include <QThread>

// A small HTTP/1.1 server on 127.0.0.1 in a thread of its own, so that a blocking client
// in the test's thread (or another process) can reach it. Each request gets the reply of
// its path (404 otherwise) and the connection is closed.
class LocalHttpServer : public QThread {
public:
    struct Reply {
        int status = 200;
        QByteArray body;
        QList<QPair<QByteArray, QByteArray>> headers;
    };

    explicit LocalHttpServer(QMap<QByteArray, Reply> routes);
    ~LocalHttpServer() override;

    quint16 port() const { return m_port; }
    QByteArray url(const QByteArray& path) const;
    // "User-Agent" of every request so far, and the paths asked for, in order.
    QList<QByteArray> userAgents() const;
    QList<QByteArray> paths() const;

protected:
    void run() override;

private:
    const QMap<QByteArray, Reply> m_routes;
    quint16 m_port = 0;
    QSemaphore m_ready;
    mutable QMutex m_mutex;
    QList<QByteArray> m_agents, m_paths;
};
