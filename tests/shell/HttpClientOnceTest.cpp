// A request on a connection of its own is sent once, also when a kept connection dies.
#include "shell/HttpClient.h"

#include <QAtomicInt>
#include <QSemaphore>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Answers the first request of its first connection with a kept-alive reply, then drops
// that connection at its next request without answering, as a peer that acted and then
// lost the line does; a request on any later connection gets its answer. Counts requests.
class DroppingServer : public QThread {
public:
    DroppingServer() {
        start();
        m_ready.acquire();
    }
    ~DroppingServer() override {
        m_stop.storeRelease(1);
        wait();
    }
    QByteArray url() const { return "http://127.0.0.1:" + QByteArray::number(m_port) + "/s"; }
    int requests() const { return m_requests.loadAcquire(); }

protected:
    void run() override {
        QTcpServer server;
        server.listen(QHostAddress::LocalHost);
        m_port = server.serverPort();
        m_ready.release();
        int connections = 0;
        while (!m_stop.loadAcquire()) {
            if (!server.waitForNewConnection(50))
                continue;
            const std::unique_ptr<QTcpSocket> s(server.nextPendingConnection());
            const bool first = connections++ == 0;
            if (!readRequest(*s))
                continue;
            reply(*s, first);
            if (first && readRequest(*s))
                s->abort(); // the second request of the kept connection: no answer
        }
    }

private:
    bool readRequest(QTcpSocket& s) {
        QByteArray buffer;
        while (!buffer.contains("\r\n\r\n"))
            if (!s.waitForReadyRead(500) || (buffer += s.readAll(), false))
                return false;
        m_requests.fetchAndAddOrdered(1);
        return true;
    }
    static void reply(QTcpSocket& s, bool keepAlive) {
        s.write(keepAlive ? "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"
                          : "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok");
        s.waitForBytesWritten(1000);
        if (!keepAlive)
            s.disconnectFromHost();
    }

    quint16 m_port = 0;
    QSemaphore m_ready;
    QAtomicInt m_stop{0};
    QAtomicInt m_requests{0};
};

HttpClient::Request get(const QByteArray& url, bool fresh) {
    HttpClient::Request r;
    r.url = url;
    r.protocols = "http";
    r.freshConnection = fresh;
    r.connectTimeoutMs = 2000;
    r.totalTimeoutMs = 5000;
    return r;
}

TEST(HttpClient, ARequestOnAFreshConnectionIsSentOnce) {
    DroppingServer server;
    HttpClient client;
    ASSERT_EQ(client.perform(get(server.url(), false)).outcome, HttpClient::Outcome::Answered);
    // On the kept connection libcurl would send it again on a new one by itself.
    EXPECT_EQ(client.perform(get(server.url(), true)).outcome, HttpClient::Outcome::Answered);
    EXPECT_EQ(server.requests(), 2);
}

} // namespace
