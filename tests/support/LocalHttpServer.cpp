#include "support/LocalHttpServer.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <memory>

LocalHttpServer::LocalHttpServer(QMap<QByteArray, Reply> routes) : m_routes(std::move(routes)) {
    start();
    m_ready.acquire();
}

LocalHttpServer::~LocalHttpServer() {
    quit();
    wait();
}

QByteArray LocalHttpServer::url(const QByteArray& path) const {
    return "http://127.0.0.1:" + QByteArray::number(m_port) + path;
}

QList<QByteArray> LocalHttpServer::userAgents() const {
    QMutexLocker lock(&m_mutex);
    return m_agents;
}

QList<QByteArray> LocalHttpServer::paths() const {
    QMutexLocker lock(&m_mutex);
    return m_paths;
}

void LocalHttpServer::run() {
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    m_port = server.serverPort();
    m_ready.release();
    QObject::connect(&server, &QTcpServer::newConnection, &server, [this, &server] {
        while (QTcpSocket* s = server.nextPendingConnection()) {
            QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            auto buf = std::make_shared<QByteArray>();
            QObject::connect(s, &QTcpSocket::readyRead, s, [this, s, buf] {
                buf->append(s->readAll());
                const qsizetype end = buf->indexOf("\r\n\r\n");
                if (end < 0)
                    return;
                const QList<QByteArray> lines = buf->left(end).split('\n');
                const QList<QByteArray> request = lines.value(0).trimmed().split(' ');
                const QByteArray path = request.value(1);
                QByteArray agent;
                for (const QByteArray& l : lines)
                    if (l.toLower().startsWith("user-agent:"))
                        agent = l.mid(11).trimmed();
                {
                    QMutexLocker lock(&m_mutex);
                    m_agents.append(agent);
                    m_paths.append(path);
                }
                Reply r;
                r.status = 404;
                if (auto it = m_routes.find(path); it != m_routes.end())
                    r = *it;
                QByteArray head = "HTTP/1.1 " + QByteArray::number(r.status) + " X\r\n";
                head += "Content-Length: " + QByteArray::number(r.body.size()) + "\r\n";
                head += "Connection: close\r\n";
                for (const auto& [name, value] : r.headers)
                    head += name + ": " + value + "\r\n";
                s->write(head + "\r\n" + r.body);
                s->disconnectFromHost();
            });
        }
    });
    exec();
}
