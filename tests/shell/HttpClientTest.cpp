// The request settings the callers rely on, against a local server, with a proxy in the
// environment that is a second local server: what reaches which one shows each setting.
#include "shell/HttpClient.h"

#include "support/LocalHttpServer.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Sets the environment's proxy for http and no exceptions, and puts back what was there.
class ProxyEnvironment {
public:
    // All five names are cleared before one is set, because an exception list or a second proxy
    // variable from the machine running the tests could send requests to the wrong server.
    explicit ProxyEnvironment(const QByteArray& proxy) {
        for (const char* name : kNames) {
            // The flag is kept beside the value because qgetenv returns an empty array both for an
            // unset variable and for one set to nothing.
            m_saved.append({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
            qunsetenv(name);
        }
        qputenv("http_proxy", proxy);
    }
    ~ProxyEnvironment() {
        for (const auto& [name, value, set] : m_saved)
            set ? qputenv(name, value) : qunsetenv(name);
    }
    ProxyEnvironment(const ProxyEnvironment&) = delete;
    ProxyEnvironment& operator=(const ProxyEnvironment&) = delete;

private:
    static constexpr const char* kNames[] = {"http_proxy", "all_proxy", "ALL_PROXY", "no_proxy",
                                             "NO_PROXY"};
    struct Saved {
        const char* name;
        QByteArray value;
        bool set;
    };
    // Filled in the constructor and read back only by the destructor. The name pointers stay valid
    // because they point to string literals.
    QList<Saved> m_saved;
};

using Outcome = HttpClient::Outcome;

TEST(HttpClient, RequestSettingsDecideWhatIsFetched) {
    // Each route maps a path to a status, a body and extra headers. "/loop" redirects to itself,
    // so only the redirect bound ends it.
    LocalHttpServer server({
        {"/a", {200, "abc", {}}},
        {"/to-a", {302, {}, {{"Location", "/a"}}}},
        {"/loop", {302, {}, {{"Location", "/loop"}}}},
    });
    // It has no routes, so a request that lands here is answered 404 with an empty body, while the
    // same path on the other server gives 200 and "abc".
    LocalHttpServer proxy({});
    const ProxyEnvironment environment(proxy.url({}));

    struct Case {
        const char* what;
        const char* path;
        // A plain function pointer is enough, since the lambdas capture nothing.
        void (*set)(HttpClient::Request&);
        Outcome outcome;
        long status;
        QByteArray body;
        // How many requests this case adds, not totals. A followed "/to-a" costs 2, and "/loop"
        // with maxRedirects 2 costs 3: the first request and two redirects, after which the client
        // gives up.
        int serverRequests, proxyRequests;
        QByteArray agent; // as the server saw it
    };
    // Excluding the local address overrides the proxy of the environment; the case that leaves
    // noProxy alone is the one that reaches the proxy.
    const auto local = [](HttpClient::Request& r) { r.noProxy = "127.0.0.1"; };
    // clang-format off
    const Case cases[] = {
        {"plain", "/a", local, Outcome::Answered, 200, "abc", 1, 0, {}},
        {"proxy from the environment", "/a", [](HttpClient::Request&) {},
         Outcome::Answered, 404, {}, 0, 1, {}},
        {"user agent", "/a", [](HttpClient::Request& r) { r.noProxy = "127.0.0.1"; r.userAgent = "UA/1"; },
         Outcome::Answered, 200, "abc", 1, 0, "UA/1"},
        {"redirect is the answer", "/to-a", local, Outcome::Answered, 302, {}, 1, 0, {}},
        {"redirect followed", "/to-a", [](HttpClient::Request& r) { r.noProxy = "127.0.0.1"; r.maxRedirects = 1; },
         Outcome::Answered, 200, "abc", 2, 0, {}},
        {"redirects past the bound", "/loop", [](HttpClient::Request& r) { r.noProxy = "127.0.0.1"; r.maxRedirects = 2; },
         Outcome::Failed, 0, {}, 3, 0, {}},
        {"scheme not allowed", "/a", [](HttpClient::Request& r) { r.noProxy = "127.0.0.1"; r.protocols = "https"; },
         Outcome::Failed, 0, {}, 0, 0, {}},
        {"body at the bound", "/a", [](HttpClient::Request& r) { r.noProxy = "127.0.0.1"; r.maxBytes = 3; },
         Outcome::Answered, 200, "abc", 1, 0, {}},
        {"body past the bound", "/a", [](HttpClient::Request& r) { r.noProxy = "127.0.0.1"; r.maxBytes = 2; },
         Outcome::Failed, 0, {}, 1, 0, {}},
    };
    // clang-format on
    HttpClient client; // one handle for every case: nothing carries over
    for (const Case& c : cases) {
        // Both servers live through the whole table and their lists keep growing, so each case is
        // measured from the sizes found here.
        const qsizetype seenBefore = server.paths().size(), proxiedBefore = proxy.paths().size();
        HttpClient::Request request;
        request.url = server.url(c.path);
        request.protocols = "http";
        // Runs after the defaults so that a case can replace them, as "scheme not allowed" does
        // when it turns protocols from "http" to "https".
        c.set(request);
        const HttpClient::Response r = client.perform(request);
        EXPECT_EQ(r.outcome, c.outcome) << c.what << ": " << r.error.toStdString();
        EXPECT_EQ(r.status, c.status) << c.what;
        EXPECT_EQ(r.body, c.body) << c.what;
        // An error text goes with a failure only. A 404 or an unfollowed 302 is still an answer
        // and leaves it empty.
        EXPECT_EQ(r.error.isEmpty(), c.outcome == Outcome::Answered) << c.what;
        EXPECT_EQ(server.paths().size() - seenBefore, c.serverRequests) << c.what;
        EXPECT_EQ(proxy.paths().size() - proxiedBefore, c.proxyRequests) << c.what;
        // Without a request in this case, last() would give the agent of an earlier one.
        if (c.serverRequests > 0) {
            EXPECT_EQ(server.userAgents().last(), c.agent) << c.what;
        }
    }
}

} // namespace
