// Security header times and refresh rules, pending headers, the check command and the
// rights-window connection, over a recording transport.
#include "ServiceTestSupport.h"
#include "commands/ServiceCommands.h"
#include "service/ServiceConnection.h"
#include "service/ServiceError.h"
#include "shell/Clock.h"
#include "support/ScriptedPorts.h"
#include "workspace/Workspace.h"

#include <QTimeZone>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// A settable clock; tests move it forward instead of waiting.
struct SimulatedClock {
    // The installed source reads this on each call, so assigning it between steps changes the time
    // for the code under test at once.
    QDateTime now;
    explicit SimulatedClock(QDateTime start) : now(std::move(start)) {
        // The source captures this, so the object must stay at one address for as long as the
        // source is installed; a copied or moved clock would leave Clock reading the first object.
        Clock::setSource([this] { return now; });
    }
    // Replaces the source before the object goes away. Otherwise the captured pointer would dangle
    // and later tests in the same process would call through it.
    ~SimulatedClock() { Clock::setSource({}); }
};

// The date is fixed at 1 May 2024, and the offset is in seconds east of UTC, so 3 * 3600 gives
// +03:00 and a negative value gives a western offset.
QDateTime at(int h, int m, int s, int ms, int offsetSecs) {
    return QDateTime(QDate(2024, 5, 1), QTime(h, m, s, ms), QTimeZone(offsetSecs));
}

// The value is spliced in without escaping, so it must already be valid XML text. Name and Value
// sit in a different namespace from the wrapper, so a reader that finds them cannot depend on the
// wrapper's namespace.
QByteArray versionReply(const QByteArray& value) {
    return soapResponse(
        "<GetVariableResponse xmlns=\"http://kordonix.local/LNetworkServer\"><GetVariableResult "
        "xmlns:a=\"urn:e\"><a:Name>Version</a:Name><a:Value>" +
        value + "</a:Value></GetVariableResult></GetVariableResponse>");
}

// The rows pin three details: milliseconds take three digits even when zero, a zero offset is
// written as Z and not +00:00, and -(5 * 3600 + 30 * 60) = -19800 seconds becomes -05:30.
TEST(SecurityHeader, TimesInLocalOffsetForm) {
    const struct {
        QDateTime t;
        const char* text;
    } cases[] = {
        {at(10, 15, 30, 250, 3 * 3600), "2024-05-01T10:15:30.250+03:00"},
        {at(0, 0, 0, 0, 0), "2024-05-01T00:00:00.000Z"},
        {at(23, 59, 59, 999, -(5 * 3600 + 30 * 60)), "2024-05-01T23:59:59.999-05:30"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(serviceDateTime(c.t), QString::fromLatin1(c.text));
}

TEST(SecurityHeader, BuildRefreshAndExtend) {
    // The clock must be set before the header is built, because Created comes from it. Expires is
    // five minutes later: 10:15:30.250 gives 10:20:30.250.
    SimulatedClock clock(at(10, 15, 30, 250, 3 * 3600));
    const auto h = BuildSecurityHeader(u"admin"_s, u"pw"_s);
    EXPECT_EQ(serviceDateTime(h->created), u"2024-05-01T10:15:30.250+03:00"_s);
    EXPECT_EQ(serviceDateTime(h->expires), u"2024-05-01T10:20:30.250+03:00"_s);
    EXPECT_FALSE(h->mustUnderstand);

    // 10:22:00 is already past the first expiry of 10:20:30.250. The new expiry counts from the
    // current time and not from the old expiry, so it is 10:27:00.000 and not 10:25:30.250.
    clock.now = at(10, 22, 0, 0, 3 * 3600);
    h->extend(); // rights window: Created kept
    EXPECT_EQ(serviceDateTime(h->created), u"2024-05-01T10:15:30.250+03:00"_s);
    EXPECT_EQ(serviceDateTime(h->expires), u"2024-05-01T10:27:00.000+03:00"_s);

    // Unlike extend, refresh starts a new window: Created becomes 10:40 and Expires 10:45, with
    // nothing left of the earlier times.
    clock.now = at(10, 40, 0, 0, 3 * 3600);
    h->refresh(); // import and candidate passes: both moved
    EXPECT_EQ(serviceDateTime(h->created), u"2024-05-01T10:40:00.000+03:00"_s);
    EXPECT_EQ(serviceDateTime(h->expires), u"2024-05-01T10:45:00.000+03:00"_s);
}

TEST(Channel, HeaderIsConsumedByTheNextCallEvenWhenItFails) {
    Recorder rec;
    ServiceConnection c(rec.factory());
    c.open({u"h"_s, u"u"_s, u"p"_s});
    // Replies are handed out in the order they are queued, so the first call meets the fault and
    // the second the version.
    rec.reply(soapFault("nope"), 500);
    rec.reply(versionReply("1"));
    c.attachToNetwork();
    // Attaching only queues the header; nothing has been posted yet. The count falls to zero once
    // a call takes the header, even though that call throws.
    EXPECT_EQ(c.firstChannel().pendingCount(), 1u);
    EXPECT_THROW(c.network().GetVariable(u"Version"_s), ServiceError);
    EXPECT_EQ(c.firstChannel().pendingCount(), 0u);
    c.network().GetVariable(u"Version"_s); // not attached: goes out without a header
    ASSERT_EQ(rec.posts->size(), 2u);
    EXPECT_TRUE((*rec.posts)[0].body.contains("<o:Security"));
    EXPECT_FALSE((*rec.posts)[1].body.contains("<s:Header"));
    // The second channel never saw the first channel's header.
    EXPECT_EQ(c.secondChannel().pendingCount(), 0u);
}

// A changing operation goes out at most once (the transport never sends it again on its
// own); reads may be sent on a kept connection.
TEST(Channel, ChangingOperationsAreSentOnce) {
    Recorder rec;
    ServiceConnection c(rec.factory());
    c.open({u"h"_s, u"u"_s, u"p"_s});
    rec.reply(versionReply("1"));
    c.network().GetVariable(u"Version"_s);
    try {
        c.configuration().RemoveAcsEmployee(u"{70000000-0000-0000-0000-000000000001}"_s);
    } catch (const ServiceError&) {
        // answered with HTTP 500: the answer is not what this case looks at
    }
    ASSERT_EQ(rec.posts->size(), 2u);
    EXPECT_FALSE((*rec.posts)[0].once);
    EXPECT_TRUE((*rec.posts)[1].once);
}

// After a call that got no answer neither channel calls again until the connection is
// opened anew; a SOAP fault is an answer and stops nothing.
TEST(Channel, NoAnswerStopsLaterCallsOfBothChannels) {
    Recorder rec;
    ServiceConnection c(rec.factory());
    c.open({u"h"_s, u"u"_s, u"p"_s});
    rec.reply(soapFault("nope"), 500);
    EXPECT_THROW(c.network().GetVariable(u"Version"_s), ServiceError);
    EXPECT_FALSE(c.unreachable());

    bool down = true;
    // The hook below exists only on the recording transport, so the channel's transport is cast
    // back to it. A null result would mean that the channel was not built by the recorder's
    // factory.
    auto* first = dynamic_cast<RecordingTransport*>(&c.firstChannel().transport());
    ASSERT_NE(first, nullptr);
    // The hook holds a reference to down, so the same hook can fail now and let posts through
    // later, once the flag is cleared.
    first->onPost = [&down](const RecordingTransport::Post&) {
        if (down)
            throw ServiceTransportError(u"Operation timed out"_s);
    };
    EXPECT_THROW(c.network().GetVariable(u"Version"_s), ServiceTransportError);
    EXPECT_TRUE(c.unreachable());
    // Counted after the failed call, so the later comparison covers just the call on the second
    // channel.
    const size_t posted = rec.posts->size();
    try {
        // The second channel has had no failure of its own. It throws the first channel's error
        // text again, which shows that the two share the unreachable state.
        c.configuration().RemoveAcsEmployee(u"{70000000-0000-0000-0000-000000000001}"_s);
        ADD_FAILURE() << "no failure";
    } catch (const ServiceTransportError& e) {
        EXPECT_EQ(e.text(), u"Operation timed out"_s);
    }
    EXPECT_EQ(rec.posts->size(), posted); // not sent
    EXPECT_EQ(c.secondChannel().pendingCount(), 0u);

    down = false;
    // Opening again is what clears the state; a server that has come back is not noticed by
    // itself. The probe then posts normally and returns the text of Value.
    c.open({u"h"_s, u"u"_s, u"p"_s});
    EXPECT_FALSE(c.unreachable());
    rec.reply(versionReply("7"));
    EXPECT_EQ(c.probeVersion(), u"7"_s);
}

// The address is put between a fixed scheme and path with no validation, so an empty one yields a
// URL with three slashes. Callers that need an address have to check for it themselves.
TEST(Endpoint, ComposedUnchanged) {
    EXPECT_EQ(ServiceEndpoint(u"kx.local:8443"_s),
              u"https://kx.local:8443/LNetworkServer/LNetworkService.svc"_s);
    EXPECT_EQ(ServiceEndpoint(QString()), u"https:///LNetworkServer/LNetworkService.svc"_s);
}

// ports is declared before ws because the workspace is given raw pointers to its members; members
// are destroyed in reverse order, so the ports outlive the workspace.
struct CheckFixture {
    Recorder rec;
    ScriptedPorts ports;
    Workspace ws;
    CheckFixture() {
        ws.service.resetChannels(rec.factory());
        ws.setPorts(&ports.pump, &ports.progress, &ports.dialogs, &ports.window);
        ws.options.ServerURL = u"kx:8443"_s;
        ws.options.Login = u"admin"_s;
        // A distinctive value, so that searching the log for it cannot match ordinary text by
        // chance.
        ws.options.Pass = u"Secret-Pw-42"_s;
    }
};

TEST(CheckService, OutcomesAndConnectionLifecycle) {
    const struct {
        const char* name;
        HttpResponse reply;
        QString status;
        bool open;
    } cases[] = {
        {"version", {200, versionReply("3.9.1")}, u"Версия БД3.9.1"_s, true},
        {"fault", {500, soapFault("Неверный пароль")}, u"Ошибка подключения к серверу KX"_s, false},
        {"no result",
         {200, soapResponse("<GetVariableResponse/>")},
         u"Ошибка подключения к серверу KX"_s,
         false},
        {"no value",
         {200,
          soapResponse(
              "<GetVariableResponse><GetVariableResult><Name>Version</Name></GetVariableResult>"
              "</GetVariableResponse>")},
         u"Ошибка подключения к серверу KX"_s,
         false},
        {"transport", {0, {}}, u"Ошибка подключения к серверу KX"_s, false},
    };
    for (const auto& c : cases) {
        // A new fixture for each row keeps queued replies, log lines and connection state from
        // leaking into the next one.
        CheckFixture f;
        // Starting from an open connection makes the failing rows show that a failed check closes
        // it, and not merely that it never opened.
        f.rec.reply(versionReply("1.0")); // an earlier successful check
        ServiceCommands::checkService(f.ws);
        ASSERT_TRUE(f.ws.service.isOpen());
        if (c.reply.status)
            f.rec.replies->push_back(c.reply); // status 0: empty queue, HTTP 500 without body
        ServiceCommands::checkService(f.ws);
        EXPECT_EQ(f.ws.options.ServiceStatusText, c.status) << c.name;
        // A failure adds the transport's or the service's reason.
        const QStringList& log = f.ws.log.lines();
        // The earlier check has logged a status line too, so the search runs from the end to find
        // the one written by the second check.
        const qsizetype statusLine = log.lastIndexOf(u"Подключение к серверу KX: "_s + c.status);
        ASSERT_GE(statusLine, 0) << c.name;
        // A difference of 1 means that the status line is the last one, as on success. A failure
        // gives 2, because exactly one reason line follows it.
        EXPECT_EQ(log.size() - statusLine, c.open ? 1 : 2) << c.name;
        if (!c.open) {
            EXPECT_TRUE(log.last().startsWith(u"Причина: "_s)) << c.name;
        }
        EXPECT_EQ(f.ws.service.isOpen(), c.open) << c.name;
        // One post for each of the two checks; a failed check is not retried.
        ASSERT_EQ(f.rec.posts->size(), 2u);
        EXPECT_EQ(f.rec.posts->back().url, u"https://kx:8443/LNetworkServer/LNetworkService.svc"_s);
        for (const QString& line : f.ws.log.lines())
            EXPECT_FALSE(line.contains(u"Secret-Pw-42"_s));
    }
}

TEST(CheckService, ReleaseDropsTheConnection) {
    CheckFixture f;
    ServiceCommands::wire(f.ws);
    f.rec.reply(versionReply("2"));
    ServiceCommands::checkService(f.ws);
    // Confirms that the connection is open first, so that the final check shows a change made by
    // releaseService.
    ASSERT_TRUE(f.ws.service.isOpen());
    f.ws.commands.releaseService();
    EXPECT_FALSE(f.ws.service.isOpen());
}

TEST(RightsConnection, DialogsTimeoutsAndStatus) {
    struct Case {
        const char* name;
        QString url, login;
        // No value means that nothing is queued. The two rows with an empty field never get as far
        // as needing a reply; the probe row does and fails for lack of one.
        std::optional<QByteArray> reply;
        bool ok;
        // The status here has a space before the number, "Версия БД 7.1", while the check command
        // writes "Версия БД3.9.1" without one. A row that fails leaves the status empty.
        QString error, status;
    };
    const std::vector<Case> cases = {
        {"empty address",
         {},
         u"admin"_s,
         {},
         false,
         u"Адрес сервера KX не может быть пустым"_s,
         {}},
        {"empty login",
         u"kx"_s,
         {},
         {},
         false,
         u"Логин пользователя KX не может быть пустым"_s,
         {}},
        {"probe fails",
         u"kx"_s,
         u"admin"_s,
         std::nullopt,
         false,
         u"Ошибка подключения к серверу KX\r\nПроверьте правильность данных для подключения"_s,
         {}},
        {"connected", u"kx"_s, u"admin"_s, versionReply("7.1"), true, {}, u"Версия БД 7.1"_s},
    };
    for (const Case& c : cases) {
        CheckFixture f;
        f.ws.options.ServerURL = c.url;
        f.ws.options.Login = c.login;
        if (c.reply)
            f.rec.reply(*c.reply);
        // Built on the channels of the main connection but opened separately, so its open state
        // has to be checked apart from that of ws.service.
        ServiceConnection rights = ServiceConnection::onChannelsOf(f.ws.service);
        EXPECT_EQ(ServiceCommands::openRightsConnection(f.ws, rights), c.ok) << c.name;
        EXPECT_EQ(rights.isOpen(), c.ok) << c.name;
        // value(0) gives an empty string when no error dialog was shown, so the connected row
        // needs no size check first.
        EXPECT_TRUE(f.ports.dialogs.errors.value(0).startsWith(c.error)) << c.name;
        // A reason is expected for the failed probe alone. Both messages about an empty field
        // contain "пуст", which excludes them, and the connected row has a reply.
        EXPECT_EQ(f.ports.dialogs.errors.value(0).contains(u"\r\nПричина: "_s),
                  c.reply == std::nullopt && !c.error.contains(u"пуст"_s))
            << c.name;
        EXPECT_EQ(f.ws.options.ServiceStatusText, c.status) << c.name;
        // The pump waits 500 ms in all after a successful connection and not at all after a
        // failure.
        EXPECT_EQ(f.ports.pump.waitedMs, c.ok ? 500 : 0) << c.name;
        // Empty input is refused before the transport's timeouts are set, so they stay 0 and 0.
        // The failed probe does get as far as setting 5000 and 300000.
        const bool reached = !c.url.isEmpty() && !c.login.isEmpty();
        EXPECT_EQ(*f.rec.timeouts, (std::pair<int, int>{reached ? 5000 : 0, reached ? 300000 : 0}))
            << c.name;
        EXPECT_FALSE(f.ws.service.isOpen()) << c.name; // the main connection is not touched
    }
}

} // namespace
