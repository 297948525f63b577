/*
 * Answers HTTP requests over TLS by collecting bytes per connection and passing complete requests
 * to a handler; it also makes and loads the certificates for this. An accepted socket gets an
 * entry in m_buffers and two timers, and onReadable cuts requests out of that entry's buffer and
 * sends the replies. The entry marks the connection as live: once it is gone, further input is
 * ignored. The start time kept in it decides which connection makeRoom gives up when the table is
 * full.
 */
#include "HttpsServer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;

namespace {

QByteArray reasonOf(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 413:
        return "Payload Too Large";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

void send(QSslSocket* s, const HttpReply& r) {
    QByteArray out = "HTTP/1.1 " + QByteArray::number(r.status) + ' ' + reasonOf(r.status) + "\r\n";
    out += "Content-Type: " + r.contentType + "\r\n";
    out += "Content-Length: " + QByteArray::number(r.body.size()) + "\r\n\r\n";
    out += r.body;
    s->write(out);
}
} // namespace

HttpsServer::HttpsServer(const QSslConfiguration& tls, Handler handler, QObject* parent)
    : QObject(parent), m_server(new QSslServer(this)), m_handler(std::move(handler)) {
    m_server->setSslConfiguration(tls);
    m_server->setHandshakeTimeout(5000);
    // QSslServer queues a socket once its handshake is done, and this signal follows the queue;
    // newConnection can come before that.
    connect(m_server, &QTcpServer::pendingConnectionAvailable, this, &HttpsServer::onConnection);
    m_clock.start();
}

HttpsServer::~HttpsServer() = default;

bool HttpsServer::listen(const QHostAddress& address, quint16 port) {
    return m_server->listen(address, port);
}
quint16 HttpsServer::port() const {
    return m_server->serverPort();
}
QString HttpsServer::errorString() const {
    return m_server->errorString();
}

void HttpsServer::onConnection() {
    while (QTcpSocket* t = m_server->nextPendingConnection()) {
        auto* s = qobject_cast<QSslSocket*>(t);
        if (!s) {
            t->deleteLater();
            continue;
        }
        if (m_buffers.size() >= m_limits.maxConnections && !makeRoom()) {
            s->abort();
            s->deleteLater();
            continue;
        }
        m_buffers.insert(s, {});
        // Incoming bytes restart the idle timer but not the budget timer. A client that sends one
        // byte a second keeps idle from firing, yet is cut off after 30 seconds with the default
        // limits. Both timers are children of the socket and are deleted with it.
        auto* idle = new QTimer(s);
        idle->setObjectName(u"idle"_s);
        idle->setSingleShot(true);
        idle->setInterval(m_limits.idleTimeoutMs);
        connect(idle, &QTimer::timeout, s, [s] { s->abort(); });
        idle->start();
        auto* budget = new QTimer(s);
        budget->setObjectName(u"budget"_s);
        budget->setSingleShot(true);
        budget->setInterval(m_limits.requestBudgetMs);
        connect(budget, &QTimer::timeout, s, [s] { s->abort(); });
        startBudget(s);
        connect(s, &QSslSocket::readyRead, this, [this, s] { onReadable(s); });
        connect(s, &QSslSocket::disconnected, this, [this, s] {
            m_buffers.remove(s);
            s->deleteLater();
        });
    }
}

// Slow clients cannot hold every place: the one that has waited longest for its
// request gives way, unless it is still within the grace time.
bool HttpsServer::makeRoom() {
    QSslSocket* oldest = nullptr;
    qint64 since = 0;
    for (auto it = m_buffers.cbegin(); it != m_buffers.cend(); ++it)
        if (!oldest || it->waitingSince < since) {
            oldest = it.key();
            since = it->waitingSince;
        }
    // With the clock at 10000 and entries from 3000 and 9000, the first has waited 7000 ms, past
    // the default 2000, and is dropped. Had the older one begun at 8500, its 1500 ms would be too
    // short and the newcomer is refused.
    if (!oldest || m_clock.elapsed() - since < m_limits.evictableAfterMs)
        return false;
    // The abort emits disconnected, whose handler removes the entry again without harm and
    // schedules the socket's deletion.
    m_buffers.remove(oldest);
    oldest->abort();
    return true;
}

void HttpsServer::startBudget(QSslSocket* s) {
    if (auto it = m_buffers.find(s); it != m_buffers.end())
        it->waitingSince = m_clock.elapsed();
    if (auto* budget = s->findChild<QTimer*>(u"budget"_s, Qt::FindDirectChildrenOnly))
        budget->start();
}

void HttpsServer::touch(QSslSocket* s) {
    if (auto* idle = s->findChild<QTimer*>(u"idle"_s, Qt::FindDirectChildrenOnly))
        idle->start();
}

void HttpsServer::onReadable(QSslSocket* s) {
    const auto it = m_buffers.find(s);
    if (it == m_buffers.end())
        return;
    // This refers into the map, so it must not be used after m_buffers.remove(s); the branches
    // that remove the entry return at once.
    QByteArray& buf = it->buffer;
    buf += s->readAll();
    touch(s);
    for (;;) {
        const qsizetype headEnd = buf.indexOf("\r\n\r\n");
        // The size is checked before the blank line has come too, or a head without an end would
        // keep growing the buffer.
        if (headEnd < 0 && buf.size() <= m_limits.maxHead)
            return;
        if (headEnd < 0 || headEnd > m_limits.maxHead) {
            send(s, HttpReply{413, "text/plain", "request head too large", false});
            s->disconnectFromHost();
            m_buffers.remove(s);
            return;
        }
        HttpRequest req;
        const QList<QByteArray> lines = buf.left(headEnd).split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        req.method = first.value(0);
        req.path = first.value(1);
        // Splitting at LF leaves a CR on the line, which trimmed takes off. A line without a
        // colon, or with nothing before it, is skipped, and a repeated name keeps its last value.
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0)
                req.headers.insert(lines[i].left(colon).trimmed().toLower(),
                                   lines[i].mid(colon + 1).trimmed());
        }
        bool ok = true;
        // A missing header means an empty body. Text that is not a number clears ok and gets the
        // same 413 as a length over the limit.
        const qsizetype length = req.headers.value("content-length", "0").toLongLong(&ok);
        if (!ok || length < 0 || length > m_limits.maxBody) {
            send(s, HttpReply{413, "text/plain", "request too large", false});
            s->disconnectFromHost();
            m_buffers.remove(s);
            return;
        }
        // The 4 is the length of the blank-line mark: a 100-byte head with a 20-byte body needs
        // 124 bytes. Until they are there the buffer is kept whole, and the head is parsed again
        // on the next arrival.
        if (buf.size() < headEnd + 4 + length)
            return; // body still arriving
        req.body = buf.mid(headEnd + 4, length);
        // Bytes of a following request stay in the buffer, and the loop goes round for them.
        buf.remove(0, headEnd + 4 + length);
        const HttpReply reply = m_handler(req);
        // The budget is not restarted here, so a connection left without a reply can still be
        // ended by a timer or by makeRoom.
        if (reply.hang)
            return;
        send(s, reply);
        startBudget(s);
    }
}

QSslConfiguration HttpsServer::loadTls(const QString& certFile, const QString& keyFile,
                                       QString* error) {
    QFile cf(certFile), kf(keyFile);
    if (!cf.open(QIODevice::ReadOnly) || !kf.open(QIODevice::ReadOnly)) {
        if (error)
            *error = u"cannot read "_s + certFile + u" or "_s + keyFile;
        return {};
    }
    const QList<QSslCertificate> chain = QSslCertificate::fromData(cf.readAll(), QSsl::Pem);
    // The key is read as RSA, so a PEM file with another type of key gives a null key and ends in
    // the error below.
    const QSslKey key(kf.readAll(), QSsl::Rsa, QSsl::Pem);
    if (chain.isEmpty() || key.isNull()) {
        if (error)
            *error = u"no certificate or key in "_s + certFile + u" / "_s + keyFile;
        return {};
    }
    QSslConfiguration c = QSslConfiguration::defaultConfiguration();
    c.setLocalCertificateChain(chain);
    c.setPrivateKey(key);
    c.setPeerVerifyMode(QSslSocket::VerifyNone); // clients are not asked for certificates
    return c;
}

bool makeTlsDir(const QString& dir, QString* error) {
    QDir().mkpath(dir);
    const QDir d(dir);
    auto run = [&](const QStringList& args) {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(u"openssl"_s, args);
        // A false waitForFinished covers a program that could not be started as well as one that
        // ran past 60 seconds.
        if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit ||
            p.exitCode() != 0) {
            if (error)
                *error = u"openssl "_s + args.value(0) + u" failed: "_s +
                         QString::fromLocal8Bit(p.readAll());
            return false;
        }
        return true;
    };
    const QString ca = d.filePath(u"ca.pem"_s), caKey = d.filePath(u"ca.key"_s);
    const QString cert = d.filePath(u"server.pem"_s), key = d.filePath(u"server.key"_s);
    const QString csr = d.filePath(u"server.csr"_s), ext = d.filePath(u"server.ext"_s);
    QFile e(ext);
    if (!e.open(QIODevice::WriteOnly) ||
        e.write("subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\n"
                "keyUsage=digitalSignature,keyEncipherment\nextendedKeyUsage=serverAuth\n") < 0) {
        if (error)
            *error = u"cannot write "_s + ext;
        return false;
    }
    e.close();
    // The order matters: first the CA pair, then the server key and its signing request, then the
    // CA's signature on that request, and a failure stops the chain. The keys are left without a
    // passphrase by -nodes, as loadTls supplies none.
    const bool ok =
        run({u"req"_s, u"-x509"_s, u"-newkey"_s, u"rsa:2048"_s, u"-nodes"_s, u"-keyout"_s, caKey,
             u"-out"_s, ca, u"-days"_s, u"3650"_s, u"-subj"_s, u"/CN=acs-sandbox test CA"_s}) &&
        run({u"req"_s, u"-newkey"_s, u"rsa:2048"_s, u"-nodes"_s, u"-keyout"_s, key, u"-out"_s, csr,
             u"-subj"_s, u"/CN=127.0.0.1"_s}) &&
        run({u"x509"_s, u"-req"_s, u"-in"_s, csr, u"-CA"_s, ca, u"-CAkey"_s, caKey,
             u"-CAcreateserial"_s, u"-out"_s, cert, u"-days"_s, u"825"_s, u"-extfile"_s, ext});
    QFile::remove(csr);
    QFile::remove(ext);
    QFile::setPermissions(key, QFile::ReadOwner | QFile::WriteOwner);
    QFile::setPermissions(caKey, QFile::ReadOwner | QFile::WriteOwner);
    return ok;
}
