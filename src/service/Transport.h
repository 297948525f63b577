#pragma once

#include <QByteArray>
#include <QString>
#include <memory>

class HttpClient;

struct HttpResponse {
    long status = 0;
    QByteArray body;
};

// One HTTP connection object. post() throws ServiceTransportError when no response
// arrived (ServiceError when the request was refused before it was sent).
class HttpTransport {
public:
    virtual ~HttpTransport() = default;
    virtual HttpResponse post(const QString& url, const QByteArray& soapAction,
                              const QByteArray& body) = 0;
    // A request that changes something: sent at most once, never again by the transport
    // on its own (the caller settles an unknown outcome by reading).
    virtual HttpResponse postOnce(const QString& url, const QByteArray& soapAction,
                                  const QByteArray& body) {
        return post(url, soapAction, body);
    }
    virtual void setTimeouts(int connectMs, int receiveMs) = 0;
    // PEM bundle trusted instead of the system store; empty = system store.
    virtual void setCaFile(const QString& caFile) = 0;
};

// libcurl over HTTPS. The server certificate is always verified (chain, host name,
// validity); `caFile` replaces the system trust store when set. Only https:// URLs are
// accepted and redirects are not followed.
class CurlTransport : public HttpTransport {
public:
    explicit CurlTransport(QString caFile = {});
    ~CurlTransport() override;
    CurlTransport(const CurlTransport&) = delete;
    CurlTransport& operator=(const CurlTransport&) = delete;

    HttpResponse post(const QString& url, const QByteArray& soapAction,
                      const QByteArray& body) override;
    HttpResponse postOnce(const QString& url, const QByteArray& soapAction,
                          const QByteArray& body) override;
    // Connect timeout (TCP and TLS); receive timeout = longest stall without incoming data
    // (1 s grain). A whole call never lasts longer than the two together, so that a server
    // that trickles bytes cannot hold a call forever.
    void setTimeouts(int connectMs, int receiveMs) override;
    void setCaFile(const QString& caFile) override { m_caFile = caFile; }

    static constexpr int kDefaultConnectMs = 15000;
    static constexpr int kDefaultReceiveMs = 120000;

private:
    HttpResponse send(const QString& url, const QByteArray& soapAction, const QByteArray& body,
                      bool fresh);
    std::unique_ptr<HttpClient> m_client; // kept: its connections are reused
    QString m_caFile;
    int m_connectMs = kDefaultConnectMs;
    int m_receiveMs = kDefaultReceiveMs;
};
