#include "service/ServiceConnection.h"

#include "service/ServiceError.h"
#include "shell/ErrorReport.h"
#include "shell/KxError.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

QString ServiceEndpoint(const QString& serverUrl) {
    return u"https://"_s + serverUrl + u"/LNetworkServer/LNetworkService.svc"_s;
}

TransportFactory curlTransportFactory() {
    return [] { return std::make_unique<CurlTransport>(); };
}

ServiceConnection::ServiceConnection(TransportFactory factory)
    : m_first(std::make_shared<ServiceChannel>(factory())),
      m_second(std::make_shared<ServiceChannel>(factory())) {
    shareOutage();
}

// One new record goes to both channels, so an outage noted by either is seen by both.
void ServiceConnection::shareOutage() {
    const auto outage = std::make_shared<ServiceChannel::Outage>();
    m_first->shareOutage(outage);
    m_second->shareOutage(outage);
}

ServiceConnection ServiceConnection::onChannelsOf(ServiceConnection& owner) {
    // The factory yields null transports because these two channels are replaced by the owner's
    // just below, which bring their transports and outage record along.
    ServiceConnection c([] { return std::unique_ptr<HttpTransport>(); });
    c.config = owner.config;
    c.m_first = owner.m_first;
    c.m_second = owner.m_second;
    // Returned unopened, so no proxy yet holds a reference to the config of the local object.
    return c;
}

void ServiceConnection::resetChannels(const TransportFactory& factory) {
    // The proxies hold plain references to the old channels and must go first.
    drop();
    m_first = std::make_shared<ServiceChannel>(factory());
    m_second = std::make_shared<ServiceChannel>(factory());
    shareOutage();
}

void ServiceConnection::open(const ServiceSettings& settings) {
    drop();
    clearOutage();
    m_header = BuildSecurityHeader(settings.login, settings.password);
    const QString endpoint = ServiceEndpoint(settings.serverUrl);
    m_first->transport().setCaFile(config.caFile);
    m_second->transport().setCaFile(config.caFile);
    m_network = std::make_unique<NetworkService>(*m_first, endpoint, config);
    m_configuration = std::make_unique<ConfigurationService>(*m_second, endpoint, config);
}

// The header and the channels stay; isOpen() turns false because it looks at the proxies.
void ServiceConnection::drop() {
    m_network.reset();
    m_configuration.reset();
}

QString ServiceConnection::probeVersion() {
    if (!isOpen())
        throw ServiceError(u"The service connection is not open"_s);
    // Needed before every call that should carry the header, since a call empties the channel's
    // pending list.
    attachToNetwork();
    const std::unique_ptr<VariableInfo> v = m_network->GetVariable(u"Version"_s);
    if (!v || !v->hasValue(u"Value"_s))
        throw ServiceError(u"The service returned no version"_s);
    return v->text(u"Value"_s);
}

void ServiceConnection::setTimeouts(int connectMs, int receiveMs) {
    m_first->transport().setTimeouts(connectMs, receiveMs);
    m_second->transport().setTimeouts(connectMs, receiveMs);
}

QString failureReason(const std::exception& e, const ServiceSettings& settings) {
    QString text = KxError::textOf(e).simplified();
    if (!settings.password.isEmpty())
        text.replace(settings.password, u"***"_s);
    // The transport's and the server's texts are English: the operator reads what happened
    // in Russian, the technical text after it.
    const bool russian = std::any_of(text.cbegin(), text.cend(),
                                     [](QChar c) { return c.script() == QChar::Script_Cyrillic; });
    if (russian)
        return text;
    if (dynamic_cast<const ServiceTransportError*>(&e))
        return u"Нет связи с сервером KX ("_s + settings.serverUrl + u"): "_s + text;
    if (dynamic_cast<const ServiceFaultError*>(&e))
        return u"Сервер KX отклонил запрос: "_s + text;
    if (dynamic_cast<const ServiceError*>(&e))
        return u"Ошибка обмена с сервером KX: "_s + text;
    return text;
}

QString KXAPIGetVersion(ServiceConnection& main, const ServiceSettings& settings, QString* reason) {
    main.drop();
    try {
        main.open(settings);
        return u"Версия БД"_s + main.probeVersion();
    } catch (const std::exception& e) {
        ErrorReport::toStderr(u"service"_s, e);
        if (reason)
            *reason = failureReason(e, settings);
        // A failed probe leaves the proxies bound, so they are dropped here to make isOpen()
        // report the failure.
        main.drop();
        return kServiceFailureText;
    }
}
