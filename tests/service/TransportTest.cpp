// libcurl transport against a TLS server on 127.0.0.1 with a CA made for this run.
#include "ServiceTestSupport.h"
#include "service/ServiceConnection.h"
#include "service/ServiceError.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QThread>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// The handler adds requests on the server's side while the test counts them on its own thread,
// hence the lock in both methods.
struct Seen {
    QMutex mutex;
    std::vector<HttpRequest> requests;
    void add(const HttpRequest& r) {
        QMutexLocker l(&mutex);
        requests.push_back(r);
    }
    size_t count() {
        QMutexLocker l(&mutex);
        return requests.size();
    }
};

QString url(quint16 port, const char* host = "127.0.0.1") {
    return u"https://%1:%2/LNetworkServer/LNetworkService.svc"_s.arg(QString::fromLatin1(host))
        .arg(port);
}

// Gives the text of the ServiceError, or an empty string if the post went through. An HTTP error
// status is not a failure in this sense: post() returns a 413 as an ordinary response, as the body
// limit test below shows.
QString failureOf(CurlTransport& t, const QString& u) {
    try {
        t.post(u, "urn:a", "<x/>");
    } catch (const ServiceError& e) {
        return e.text();
    }
    return {};
}

TEST(CurlTransport, PostsOverVerifiedTls) {
    Seen seen;
    ServerThread server([&](const HttpRequest& r) {
        seen.add(r);
        return HttpReply{200, "text/xml; charset=utf-8", "<ok/>", false};
    });
    const quint16 port = server.startServer();
    ASSERT_NE(port, 0);

    CurlTransport t(TestPki::get().caFile);
    // The server has one certificate, so it must be valid for the address as well as for the name.
    for (const char* host : {"127.0.0.1", "localhost"}) {
        const HttpResponse r =
            t.post(url(port, host), "http://ns/ILDataService/GetVariable", "<body>тест</body>");
        EXPECT_EQ(r.status, 200);
        EXPECT_EQ(r.body, "<ok/>");
    }
    ASSERT_EQ(seen.count(), 2u);
    // Both replies have arrived, and the handler stores a request before it answers, so nothing is
    // being added to the list while it is read here without the lock.
    const HttpRequest& req = seen.requests.front();
    EXPECT_EQ(req.method, "POST");
    EXPECT_EQ(req.path, "/LNetworkServer/LNetworkService.svc");
    EXPECT_EQ(req.headers.value("content-type"), "text/xml; charset=utf-8");
    // The test passes the action bare; the transport adds the quotes around it.
    EXPECT_EQ(req.headers.value("soapaction"), "\"http://ns/ILDataService/GetVariable\"");
    EXPECT_EQ(req.body, QByteArray("<body>тест</body>"));
}

// A post that changes something goes out on a connection of its own: with room for one
// connection only, the kept one serves the plain posts and the server turns a second one
// away at once, so the post sent once fails where a post on the kept connection would not.
TEST(CurlTransport, APostSentOnceTakesAConnectionOfItsOwn) {
    HttpsServer::Limits oneConnection;
    oneConnection.maxConnections = 1;
    oneConnection.evictableAfterMs = 60000;
    ServerThread server(
        [](const HttpRequest&) {
            return HttpReply{200, "text/xml; charset=utf-8", "<ok/>", false};
        },
        oneConnection);
    const quint16 port = server.startServer();
    ASSERT_NE(port, 0);

    CurlTransport t(TestPki::get().caFile);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(t.post(url(port), "urn:a", "<x/>").status, 200);
    EXPECT_THROW(t.postOnce(url(port), "urn:a", "<x/>"), ServiceTransportError);
}

TEST(CurlTransport, RefusesWhatCannotBeTrusted) {
    Seen seen;
    ServerThread server([&](const HttpRequest& r) {
        seen.add(r);
        return HttpReply{};
    });
    const quint16 port = server.startServer();
    ASSERT_NE(port, 0);

    CurlTransport systemStore; // the test CA is not in it
    EXPECT_FALSE(failureOf(systemStore, url(port)).isEmpty());
    CurlTransport trusting(TestPki::get().caFile);
    // The CA is the right one here, so the plain http scheme is the only thing left to refuse.
    const QString plain =
        failureOf(trusting, u"http://127.0.0.1:%1/LNetworkServer/LNetworkService.svc"_s.arg(port));
    EXPECT_TRUE(plain.startsWith(u"Only https://"_s)) << plain.toStdString();
    // An error text alone would not show that nothing was sent. The count proves that neither
    // attempt got a request as far as the handler.
    EXPECT_EQ(seen.count(), 0u);
}

TEST(CurlTransport, TimeoutsAndStoppedServer) {
    ServerThread server([](const HttpRequest&) { return HttpReply{200, {}, {}, true}; });
    const quint16 port = server.startServer();
    ASSERT_NE(port, 0);
    CurlTransport t(TestPki::get().caFile);
    t.setTimeouts(2000, 1000);
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(failureOf(t, url(port)).isEmpty());
    // The bound is far above the timeouts of 2000 and 1000 ms to allow for a slow machine, yet
    // still shows that the post gives up by itself.
    EXPECT_LT(timer.elapsed(), 10000);

    server.stop();
    // A new transport has no earlier connection to fall back on, so this failure comes from
    // connecting to the stopped server.
    CurlTransport fresh(TestPki::get().caFile);
    EXPECT_FALSE(failureOf(fresh, url(port)).isEmpty());
}

// The sandbox server closes what it will not serve: a body above its bound, a connection
// beyond its cap, a connection that stays idle.
TEST(HttpsServer, BoundsBodiesConnectionsAndIdleTime) {
    HttpsServer::Limits limits;
    limits.maxConnections = 1;
    limits.idleTimeoutMs = 300;
    limits.maxBody = 1000;
    ServerThread server([](const HttpRequest&) { return HttpReply{}; }, limits);
    const quint16 port = server.startServer();
    ASSERT_NE(port, 0);
    CurlTransport t(TestPki::get().caFile);
    // A body of exactly maxBody bytes is accepted, and one byte more gets 413.
    EXPECT_EQ(t.post(url(port), "a", QByteArray(1000, 'x')).status, 200);
    EXPECT_EQ(t.post(url(port), "a", QByteArray(1001, 'x')).status, 413);

    QSslSocket held; // takes the only place
    // This socket does its own TLS check, so it needs the test CA too, or the handshake would fail
    // before the connection could hold its place.
    QSslConfiguration tls = held.sslConfiguration();
    tls.setCaCertificates(QSslCertificate::fromPath(TestPki::get().caFile));
    held.setSslConfiguration(tls);
    held.connectToHostEncrypted(u"127.0.0.1"_s, port);
    ASSERT_TRUE(held.waitForEncrypted(5000));
    held.flush(); // the last handshake bytes; this thread runs no event loop
    held.waitForBytesWritten(100);
    QThread::msleep(100);
    // With maxConnections at 1 and the place held, this second connection must be turned away.
    CurlTransport other(TestPki::get().caFile);
    other.setTimeouts(2000, 1000);
    EXPECT_FALSE(failureOf(other, url(port)).isEmpty());
    QElapsedTimer timer;
    timer.start();
    EXPECT_TRUE(held.waitForDisconnected(5000)); // idle
    // The idle limit is 300 ms. The wait above allows 5000, so a server that closes late is caught
    // by this check and not by a failed wait.
    EXPECT_LT(timer.elapsed(), 3000);
}

// A TLS connection of the test's own that sends its request a byte at a time.
struct SlowClient {
    QSslSocket socket;
    // There is no blank line at the end, so the headers never finish and the server keeps waiting
    // for the rest of the request.
    QByteArray request = "POST /LNetworkServer/LNetworkService.svc HTTP/1.1\r\nHost: x\r\n";
    qsizetype sent = 0;
    explicit SlowClient(quint16 port) {
        QSslConfiguration tls = socket.sslConfiguration();
        tls.setCaCertificates(QSslCertificate::fromPath(TestPki::get().caFile));
        socket.setSslConfiguration(tls);
        socket.connectToHostEncrypted(u"127.0.0.1"_s, port);
        socket.waitForEncrypted(5000);
    }
    bool open() const { return socket.state() == QAbstractSocket::ConnectedState; }
    // One more byte, then up to `ms` for the server to close the connection.
    void trickle(int ms) {
        // The index wraps around: the text has 60 bytes, so the 61st byte sent is the P of POST
        // again. Even then no blank line appears, and the client can go on for as long as the test
        // needs.
        socket.write(request.mid(sent++ % request.size(), 1));
        socket.waitForBytesWritten(50);
        // The wait is the pause between bytes and also lets the socket notice a close, since no
        // event loop runs here. Without it open() would keep reporting a connection that the
        // server has ended.
        socket.waitForDisconnected(ms);
    }
};

// Bytes that trickle in do not buy time: a request gets a total budget. And slow clients
// that fill every place give way to a new one once they have waited past the grace time.
TEST(HttpsServer, SlowClientsNeitherStayNorLockOthersOut) {
    HttpsServer::Limits limits;
    limits.maxConnections = 2;
    // Set far above the other limits, so that the idle timeout cannot be what closes a client in
    // this test.
    limits.idleTimeoutMs = 10000;
    limits.requestBudgetMs = 800;
    limits.evictableAfterMs = 300;
    ServerThread server([](const HttpRequest&) { return HttpReply{}; }, limits);
    const quint16 port = server.startServer();
    ASSERT_NE(port, 0);

    SlowClient a(port), b(port);
    ASSERT_TRUE(a.open() && b.open());
    // Each round waits about 50 ms per client, so four rounds take some 400 ms. That is past the
    // grace time of 300 but within the request budget of 800, so the next client has to get in by
    // eviction.
    for (int i = 0; i < 4; ++i)
        a.trickle(50), b.trickle(50);
    CurlTransport good(TestPki::get().caFile);
    good.setTimeouts(2000, 2000);
    EXPECT_EQ(good.post(url(port), "a", "<x/>").status, 200) << "the cap locked a client out";

    QElapsedTimer timer;
    timer.start();
    while (b.open() && timer.elapsed() < 5000)
        b.trickle(100);
    EXPECT_FALSE(b.open());
    // Well under the idle limit of 10000 ms, so the steady trickle did not extend the connection's
    // life.
    EXPECT_LT(timer.elapsed(), 3000) << "a byte now and then kept the connection";
}

TEST(KXAPIGetVersion, OverTls) {
    // Answers with a version only if the quoted action ends in the expected operation. Any other
    // action gets a fault, which would turn the success text expected below into the error text.
    ServerThread server([](const HttpRequest& r) {
        if (!r.headers.value("soapaction").endsWith("/ILDataService/GetVariable\""))
            return HttpReply{500, "text/xml", soapFault("wrong action"), false};
        return HttpReply{
            200, "text/xml; charset=utf-8",
            soapResponse("<GetVariableResponse xmlns=\"http://kordonix.local/LNetworkServer\">"
                         "<GetVariableResult><Value>4.2</Value></GetVariableResult>"
                         "</GetVariableResponse>"),
            false};
    });
    const quint16 port = server.startServer();
    ASSERT_NE(port, 0);
    const ServiceSettings s{u"127.0.0.1:%1"_s.arg(port), u"admin"_s, u"pw"_s};

    ServiceConnection trusted;
    trusted.config.caFile = TestPki::get().caFile;
    EXPECT_EQ(KXAPIGetVersion(trusted, s), u"Версия БД4.2"_s);
    EXPECT_TRUE(trusted.isOpen());

    ServiceConnection untrusted; // system store only
    EXPECT_EQ(KXAPIGetVersion(untrusted, s), u"Ошибка подключения к серверу KX"_s);
    EXPECT_FALSE(untrusted.isOpen());
}

} // namespace
