#pragma once

#include "HttpsServer.h"
#include "service/Transport.h"

#include <QMutex>
#include <QSemaphore>
#include <QThread>
#include <deque>
#include <functional>

// Records every post and answers from a queue (an empty queue answers HTTP 500 with no body).
class RecordingTransport : public HttpTransport {
public:
    struct Post {
        QString url;
        QByteArray soapAction;
        QByteArray body;
        bool once = false; // sent through postOnce
    };
    std::shared_ptr<std::vector<Post>> posts = std::make_shared<std::vector<Post>>();
    std::shared_ptr<std::deque<HttpResponse>> replies =
        std::make_shared<std::deque<HttpResponse>>();
    std::shared_ptr<std::pair<int, int>> timeouts = std::make_shared<std::pair<int, int>>();
    std::function<void(const Post&)> onPost;

    HttpResponse post(const QString& url, const QByteArray& action,
                      const QByteArray& body) override;
    HttpResponse postOnce(const QString& url, const QByteArray& action,
                          const QByteArray& body) override {
        m_once = true;
        const HttpResponse r = post(url, action, body);
        m_once = false;
        return r;
    }
    void setTimeouts(int c, int r) override { *timeouts = {c, r}; }
    void setCaFile(const QString&) override {}

private:
    bool m_once = false;
};

// Transports for a ServiceConnection that all record into and answer from one place.
struct Recorder {
    std::shared_ptr<std::vector<RecordingTransport::Post>> posts =
        std::make_shared<std::vector<RecordingTransport::Post>>();
    std::shared_ptr<std::deque<HttpResponse>> replies =
        std::make_shared<std::deque<HttpResponse>>();
    std::shared_ptr<std::pair<int, int>> timeouts = std::make_shared<std::pair<int, int>>();
    std::function<std::unique_ptr<HttpTransport>()> factory() const {
        return [p = posts, r = replies, t0 = timeouts] {
            auto t = std::make_unique<RecordingTransport>();
            t->posts = p;
            t->replies = r;
            t->timeouts = t0;
            return t;
        };
    }
    void reply(const QByteArray& envelope, long status = 200) {
        replies->push_back({status, envelope});
    }
};

// A SOAP response envelope around `bodyContent`.
QByteArray soapResponse(const QByteArray& bodyContent);
QByteArray soapFault(const QByteArray& text);

// A CA and server certificate made once per test process (openssl), in a temporary folder.
struct TestPki {
    QString dir, caFile, certFile, keyFile;
    static const TestPki& get();
};

// An HttpsServer on 127.0.0.1 (any free port) in a thread of its own.
class ServerThread : public QThread {
public:
    explicit ServerThread(HttpsServer::Handler handler, HttpsServer::Limits limits = {})
        : m_handler(std::move(handler)), m_limits(limits) {}
    ~ServerThread() override { stop(); }
    quint16 startServer(); // 0 when it could not listen
    void stop();

protected:
    void run() override;

private:
    HttpsServer::Handler m_handler;
    HttpsServer::Limits m_limits;
    QSemaphore m_ready;
    quint16 m_port = 0;
};
