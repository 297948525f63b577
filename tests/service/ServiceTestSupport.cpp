#include "ServiceTestSupport.h"

#include <QTemporaryDir>
#include <cstdlib>

HttpResponse RecordingTransport::post(const QString& url, const QByteArray& action,
                                      const QByteArray& body) {
    posts->push_back({url, action, body, m_once});
    if (onPost)
        onPost(posts->back());
    if (replies->empty())
        return {500, {}};
    HttpResponse r = replies->front();
    replies->pop_front();
    return r;
}

QByteArray soapResponse(const QByteArray& bodyContent) {
    return "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>" +
           bodyContent + "</s:Body></s:Envelope>";
}

QByteArray soapFault(const QByteArray& text) {
    return soapResponse("<s:Fault><faultcode>s:Client</faultcode><faultstring xml:lang=\"ru-RU\">" +
                        text + "</faultstring></s:Fault>");
}

const TestPki& TestPki::get() {
    static QTemporaryDir dir;
    static const TestPki pki = [] {
        QString error;
        if (!makeTlsDir(dir.path(), &error)) {
            std::fprintf(stderr, "%s\n", error.toLocal8Bit().constData());
            std::abort();
        }
        TestPki p;
        p.dir = dir.path();
        p.caFile = dir.filePath(QStringLiteral("ca.pem"));
        p.certFile = dir.filePath(QStringLiteral("server.pem"));
        p.keyFile = dir.filePath(QStringLiteral("server.key"));
        return p;
    }();
    return pki;
}

quint16 ServerThread::startServer() {
    TestPki::get();
    start();
    // Blocks until run() has set m_port and released the semaphore, so the port returned is final,
    // and 0 if listening failed.
    m_ready.acquire();
    return m_port;
}

void ServerThread::stop() {
    if (isRunning()) {
        quit();
        wait();
    }
}

void ServerThread::run() {
    const TestPki& pki = TestPki::get();
    QString error;
    HttpsServer server(HttpsServer::loadTls(pki.certFile, pki.keyFile, &error), m_handler);
    server.setLimits(m_limits);
    m_port = server.listen(QHostAddress::LocalHost, 0) ? server.port() : 0;
    m_ready.release();
    if (m_port)
        exec();
}
