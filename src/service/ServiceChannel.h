#pragma once

#include "service/Envelope.h"
#include "service/ServiceConfig.h"
#include "service/Transport.h"

#include <memory>
#include <vector>

class SecurityHeader;

// The change journal's side of the service: every operation that changes something is
// described before it is sent (`body`: the operation's element, in a <Call> wrapper that
// declares its prefixes) and settled with the answer's canonical text, or the failure's:
// `unknown` when no answer came, so the operation may have been carried out.
class ServiceCallJournal {
public:
    virtual ~ServiceCallJournal() = default;
    virtual qint64 calling(const QString& operation, const QByteArray& body) = 0;
    virtual void answered(qint64 call, const QByteArray& answer, const QString& failure,
                          bool unknown) = 0;
};

// One transport channel: an HTTP connection object and the headers to send with its
// next call. The pending list is emptied by every call, whether it succeeded or not.
class ServiceChannel {
public:
    explicit ServiceChannel(std::unique_ptr<HttpTransport> transport);

    void attach(std::shared_ptr<const SecurityHeader> header) {
        m_pending.push_back(std::move(header));
    }
    size_t pendingCount() const { return m_pending.size(); }
    HttpTransport& transport() { return *m_transport; }

    // The outage record this channel shares with the other channel of its connection:
    // after a call got no answer (ServiceTransportError) every later call of either
    // channel fails at once with the same text, without the network, until cleared.
    struct Outage {
        bool down = false;
        QString text;
    };
    void shareOutage(std::shared_ptr<Outage> outage) { m_outage = std::move(outage); }
    bool unreachable() const { return m_outage && m_outage->down; }
    void clearOutage() {
        if (m_outage)
            *m_outage = {};
    }

    // Posts the envelope and returns the response's body element. Throws ServiceError:
    // a SOAP fault's text, the transport's text, or the HTTP status. A `changing` call is
    // sent at most once (HttpTransport::postOnce).
    SoapResponse call(const ServiceConfig& config, const QString& url, const QString& soapAction,
                      const std::function<void(XmlWriter&)>& body, bool changing = false);

    // A preview: the operations that change something are not sent. The recorder gets
    // each one's name and returns the XML that stands for its Result element's content
    // (an id for a created employee, say; empty for none).
    using ChangeRecorder = std::function<QString(const QString& operation)>;
    void setChangeRecorder(ChangeRecorder recorder) { m_changeRecorder = std::move(recorder); }
    const ChangeRecorder& changeRecorder() const { return m_changeRecorder; }

    // Not owned; null journals nothing.
    void setCallJournal(ServiceCallJournal* journal) { m_callJournal = journal; }
    ServiceCallJournal* callJournal() const { return m_callJournal; }

private:
    std::unique_ptr<HttpTransport> m_transport;
    std::vector<std::shared_ptr<const SecurityHeader>> m_pending;
    std::shared_ptr<Outage> m_outage;
    ChangeRecorder m_changeRecorder;
    ServiceCallJournal* m_callJournal = nullptr;
};

// Common part of the two proxies: endpoint, action prefix, wrapper elements.
class ServiceProxy {
public:
    ServiceProxy(ServiceChannel& channel, QString endpoint, const ServiceConfig& config,
                 QString interfaceName);
    ServiceChannel& channel() { return m_channel; }
    const QString& endpoint() const { return m_endpoint; }
    QString soapAction(const QString& operation) const;

protected:
    // Calls `operation`; returns its Result element (null element when missing or nil).
    struct Result {
        SoapResponse response;
        XmlElement element;
    };
    Result invoke(const QString& operation, const std::function<void(XmlWriter&)>& parameters);

    const ServiceConfig& m_config;

private:
    ServiceChannel& m_channel;
    QString m_endpoint;
    QString m_interface;
};
