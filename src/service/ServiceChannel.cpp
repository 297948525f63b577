#include "service/ServiceChannel.h"

#include "service/ServiceError.h"

using namespace Qt::Literals::StringLiterals;

ServiceChannel::ServiceChannel(std::unique_ptr<HttpTransport> transport)
    : m_transport(std::move(transport)) {}

SoapResponse ServiceChannel::call(const ServiceConfig& config, const QString& url,
                                  const QString& soapAction,
                                  const std::function<void(XmlWriter&)>& body, bool changing) {
    std::vector<std::shared_ptr<const SecurityHeader>> headers;
    headers.swap(m_pending); // consumed by this call whatever its outcome
    if (unreachable())
        throw ServiceTransportError(m_outage->text);
    const QByteArray request = writeEnvelope(config, headers, body);
    HttpResponse response;
    try {
        response = changing ? m_transport->postOnce(url, soapAction.toUtf8(), request)
                            : m_transport->post(url, soapAction.toUtf8(), request);
    } catch (const ServiceTransportError& e) {
        if (m_outage)
            *m_outage = {true, e.text()};
        throw;
    }
    if (response.status == 200)
        return readEnvelope(response.body);
    // Non-success: a fault's text when the body carries one, the status otherwise.
    try {
        readEnvelope(response.body);
    } catch (const ServiceError& e) {
        if (!e.text().startsWith(u"The response"_s))
            throw;
    }
    throw ServiceError(u"HTTP status %1"_s.arg(response.status));
}

ServiceProxy::ServiceProxy(ServiceChannel& channel, QString endpoint, const ServiceConfig& config,
                           QString interfaceName)
    : m_config(config), m_channel(channel), m_endpoint(std::move(endpoint)),
      m_interface(std::move(interfaceName)) {}

QString ServiceProxy::soapAction(const QString& operation) const {
    return m_config[NsRole::Service] + u'/' + m_interface + u'/' + operation;
}

ServiceProxy::Result ServiceProxy::invoke(const QString& operation,
                                          const std::function<void(XmlWriter&)>& parameters) {
    Result r;
    // Every operation of the configuration interface but its reads changes something.
    const bool changing =
        m_interface == u"ILNetworkConfigurationService"_s && !operation.startsWith(u"Get"_s);
    if (m_channel.changeRecorder() && changing) {
        const QString result = m_channel.changeRecorder()(operation);
        r.response = readEnvelope((u"<s:Envelope xmlns:s=\""_s + Soap::kEnvelopeNs +
                                   u"\"><s:Body><"_s + operation + u"Response><"_s + operation +
                                   u"Result>"_s + result + u"</"_s + operation + u"Result></"_s +
                                   operation + u"Response></s:Body></s:Envelope>"_s)
                                      .toUtf8());
        const XmlElement stood = r.response.bodyElement.child(operation + u"Result"_s);
        if (!result.isEmpty())
            r.element = stood;
        return r;
    }
    const auto body = [&](XmlWriter& w) {
        w.start(NsRole::Service, operation);
        parameters(w);
        w.end();
    };
    ServiceCallJournal* journal = changing ? m_channel.callJournal() : nullptr;
    qint64 call = 0;
    if (journal) {
        XmlWriter w(m_config);
        w.startNs(u"j"_s, u"urn:kximport:journal"_s, u"Call"_s);
        w.declareNs(u"i"_s, Soap::kXsiNs);
        body(w);
        w.end();
        call = journal->calling(operation, redactPasswords(w.finish()));
    }
    try {
        r.response = m_channel.call(m_config, m_endpoint, soapAction(operation), body, changing);
    } catch (const ServiceTransportError& e) {
        if (journal)
            journal->answered(call, {}, e.text(), true);
        throw;
    } catch (const ServiceError& e) {
        if (journal)
            journal->answered(call, {}, e.text(), false);
        throw;
    }
    if (journal)
        journal->answered(call, r.response.doc ? r.response.doc->canonical() : QByteArray(), {},
                          false);
    const XmlElement wrapper = r.response.bodyElement;
    if (wrapper.localName() != operation + u"Response"_s)
        throw ServiceError(u"Unexpected response to "_s + operation);
    const XmlElement result = wrapper.child(operation + u"Result"_s);
    if (!result.isNull() && !result.isNil())
        r.element = result;
    return r;
}
