#pragma once

#include <QByteArray>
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
// connection, keep-alive. Lives in the thread that created it.
class HttpsServer : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<HttpReply(const HttpRequest&)>;
    HttpsServer(const QSslConfiguration& tls, Handler handler, QObject* parent = nullptr);
    ~HttpsServer() override;

    bool listen(const QHostAddress& address, quint16 port);
    quint16 port() const;
    QString errorString() const;

    // PEM files to a server configuration; empty configuration (and `error`) on failure.
    static QSslConfiguration loadTls(const QString& certFile, const QString& keyFile,
                                     QString* error);

private:
    void onConnection();
    void onReadable(QSslSocket* socket);

    QSslServer* m_server; // child
    Handler m_handler;
    QMap<QSslSocket*, QByteArray> m_buffers;
};

// Makes ca.pem / ca.key and server.pem / server.key (for 127.0.0.1 and localhost,
// signed by that CA) in `dir` with the openssl command. False and `error` on failure.
bool makeTlsDir(const QString& dir, QString* error);
