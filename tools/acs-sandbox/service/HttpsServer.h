#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QMap>
#include <QObject>
#include <QSslConfiguration>
#include <functional>
#include <memory>

class QSslServer;
class QSslSocket;

struct HttpRequest {
    QByteArray method;
    QByteArray path;
    QMap<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;
};

struct HttpReply {
    int status = 200;
    QByteArray contentType = "text/xml; charset=utf-8";
    QByteArray body;
    bool hang = false; // send nothing and keep the connection open (receive timeouts)
};

// A small HTTP/1.1 server over TLS on one address, one request at a time per
// connection, keep-alive. Lives in the thread that created it. A connection is closed
// after the idle time-out of silence, and when a request (counted from the connection or
// the last reply) has not arrived whole within the request budget, however steadily its
// bytes trickle in. At the cap, a new connection takes the place of the one that has
// waited longest for its request, once that one has waited past the grace time; else
// the new one is closed at once. A request whose head or body is too large is answered
// 413 and closed.
class HttpsServer : public QObject {
    Q_OBJECT
public:
    struct Limits {
        int maxConnections = 32;
        int idleTimeoutMs = 30000;
        int requestBudgetMs = 30000;
        int evictableAfterMs = 2000;
        qsizetype maxHead = 64 * 1024;
        qsizetype maxBody = 4 * 1024 * 1024;
    };
    using Handler = std::function<HttpReply(const HttpRequest&)>;
    HttpsServer(const QSslConfiguration& tls, Handler handler, QObject* parent = nullptr);
    ~HttpsServer() override;

    void setLimits(const Limits& limits) { m_limits = limits; }
    bool listen(const QHostAddress& address, quint16 port);
    quint16 port() const;
    QString errorString() const;

    // PEM files to a server configuration; empty configuration (and `error`) on failure.
    static QSslConfiguration loadTls(const QString& certFile, const QString& keyFile,
                                     QString* error);

private:
    void onConnection();
    void onReadable(QSslSocket* socket);
    void touch(QSslSocket* socket);
    void startBudget(QSslSocket* socket);
    bool makeRoom();

    struct Pending {
        QByteArray buffer;
        qint64 waitingSince = 0; // ms of m_clock: the connection, or its last reply
    };
    QSslServer* m_server; // child
    Handler m_handler;
    Limits m_limits;
    QMap<QSslSocket*, Pending> m_buffers;
    QElapsedTimer m_clock;
};

// Makes ca.pem / ca.key and server.pem / server.key (for 127.0.0.1 and localhost,
// signed by that CA) in `dir` with the openssl command. False and `error` on failure.
bool makeTlsDir(const QString& dir, QString* error);
