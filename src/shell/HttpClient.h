#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>

// One libcurl easy handle making blocking HTTP requests. The handle is made at the first
// request and kept, so a client that is kept reuses its connections; every request clears
// and sets every option afresh. The server certificate is always verified (chain, host
// name, validity). Nothing a request carries is put into the error text.
class HttpClient {
public:
    enum class Method { Get, Post };

    struct Request {
        QByteArray url; // encoded
        Method method = Method::Get;
        QList<QByteArray> headers; // "Name: value" lines; "Name:" drops one of libcurl's
        QByteArray body;           // sent with Post
        QByteArray userAgent;      // empty: none sent
        // Schemes fetched and followed, libcurl's list form: "https", "http,https".
        QByteArray protocols = "https";
        long maxRedirects = 0; // 0: a redirect is the answer, not followed
        bool tls12OrNewer = false;
        QString caFile;     // PEM bundle trusted instead of the system store; empty = system
        QByteArray noProxy; // hosts never reached through a proxy from the environment
        long connectTimeoutMs = 10000;
        long totalTimeoutMs = 60000;
        long stallTimeoutS = 0;  // longest stall without incoming data; 0 = no such bound
        qsizetype maxBytes = -1; // the body is cut off past it; -1 = unbounded
        // On a connection of its own, never a kept one: libcurl sends a request again by
        // itself when a kept connection closes before any answer, which a request that
        // changes something must not be.
        bool freshConnection = false;
    };

    enum class Outcome {
        NotSent,  // libcurl could not be set up; `error` says why
        Failed,   // no complete answer: connection, TLS, time-out, body past the limit
        Answered, // an HTTP answer of any status
    };

    struct Response {
        Outcome outcome = Outcome::NotSent;
        long status = 0;
        QByteArray body; // empty unless Answered
        QString error;   // libcurl's text for NotSent and Failed
    };

    HttpClient();
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    Response perform(const Request& request);

private:
    struct Handle;
    std::unique_ptr<Handle> m_handle;
};
