#pragma once

// The sandbox service in the test's own process, over a transport that can fail the way a
// network does: no answer at all from a call on, or an answer lost after the service did
// the work.
#include "SandboxService.h"
#include "service/ServiceError.h"
#include "service/Transport.h"

#include <QUrl>

// What the transport does with each call, by the operation's name in the SOAP action.
struct Faults {
    int downFromCall = -1;  // this call (counted from 0) and every later one get no answer
    QString dropReplyOf;    // the service runs this operation, then the reply is lost
    int dropReplyCount = 0; // how many of those replies are lost
    // How a lost reply is lost: the connection reset, the body cut in the middle, or the
    // request sent again on a new connection and the service's refusal of the repeat as
    // the only answer.
    enum class Lost { Reset, Cut, Repeated } lostAs = Lost::Reset;
    // The service runs this operation, then the process is killed (Killed is thrown past
    // the run, which catches no such thing).
    QString killAfter;
    // This operation gets no answer, and the service does not run it.
    QString unreachable;
    int calls = 0;
};

struct Killed {};

class InProcessTransport : public HttpTransport {
public:
    InProcessTransport(SandboxService& service, Faults& faults)
        : m_service(service), m_faults(faults) {}
    HttpResponse post(const QString& url, const QByteArray& action,
                      const QByteArray& body) override {
        const int call = m_faults.calls++;
        if (m_faults.downFromCall >= 0 && call >= m_faults.downFromCall)
            throw ServiceTransportError(
                QStringLiteral("Failed to connect to 127.0.0.1: Connection refused"));
        if (!m_faults.unreachable.isEmpty() && action.endsWith('/' + m_faults.unreachable.toUtf8()))
            throw ServiceTransportError(QStringLiteral("Operation timed out"));
        HttpRequest request;
        request.method = "POST";
        request.path = QUrl(url).path().toUtf8();
        request.headers.insert("soapaction", '"' + action + '"');
        request.body = body;
        const HttpReply reply = m_service.handle(request);
        if (!m_faults.killAfter.isEmpty() && action.endsWith('/' + m_faults.killAfter.toUtf8())) {
            m_faults.killAfter.clear();
            throw Killed{};
        }
        if (!m_faults.dropReplyOf.isEmpty() && m_faults.dropReplyCount > 0 &&
            action.endsWith('/' + m_faults.dropReplyOf.toUtf8())) {
            --m_faults.dropReplyCount;
            switch (m_faults.lostAs) {
            case Faults::Lost::Cut:
                return {reply.status, reply.body.left(reply.body.size() / 2)};
            case Faults::Lost::Repeated: {
                const HttpReply refusal = m_service.handle(request);
                return {refusal.status, refusal.body};
            }
            case Faults::Lost::Reset:
                break;
            }
            throw ServiceTransportError(QStringLiteral("Recv failure: Connection reset by peer"));
        }
        return {reply.status, reply.body};
    }
    void setTimeouts(int, int) override {}
    void setCaFile(const QString&) override {}

private:
    SandboxService& m_service;
    Faults& m_faults;
};
