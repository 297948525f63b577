#include "service/ServiceConnection.h"

#include "service/ServiceError.h"
#include "shell/AppPaths.h"
#include "shell/IniFile.h"
#include "ui/Workspace.h"

using namespace Qt::Literals::StringLiterals;

QString ServiceEndpoint(const QString& serverUrl) {
    return u"https://"_s + serverUrl + u"/LNetworkServer/LNetworkService.svc"_s;
}

TransportFactory curlTransportFactory() {
    return [] { return std::make_unique<CurlTransport>(); };
}

ServiceConnection::ServiceConnection(TransportFactory factory)
    : m_first(std::make_shared<ServiceChannel>(factory())),
      m_second(std::make_shared<ServiceChannel>(factory())) {}

ServiceConnection ServiceConnection::onChannelsOf(ServiceConnection& owner) {
    ServiceConnection c([] { return std::unique_ptr<HttpTransport>(); });
    c.config = owner.config;
    c.m_first = owner.m_first;
    c.m_second = owner.m_second;
    return c;
}

void ServiceConnection::resetChannels(const TransportFactory& factory) {
    drop();
    m_first = std::make_shared<ServiceChannel>(factory());
    m_second = std::make_shared<ServiceChannel>(factory());
}

void ServiceConnection::open(const ServiceSettings& settings) {
    drop();
    m_header = BuildSecurityHeader(settings.login, settings.password);
    const QString endpoint = ServiceEndpoint(settings.serverUrl);
    m_first->transport().setCaFile(config.caFile);
    m_second->transport().setCaFile(config.caFile);
    m_network = std::make_unique<NetworkService>(*m_first, endpoint, config);
    m_configuration = std::make_unique<ConfigurationService>(*m_second, endpoint, config);
}

void ServiceConnection::drop() {
    m_network.reset();
    m_configuration.reset();
}

QString ServiceConnection::probeVersion() {
    if (!isOpen())
        throw ServiceError(u"The service connection is not open"_s);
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

QString KXAPIGetVersion(ServiceConnection& main, const ServiceSettings& settings) {
    main.drop();
    try {
        main.open(settings);
        return u"Версия БД"_s + main.probeVersion();
    } catch (const std::exception&) {
        main.drop();
        return kServiceFailureText;
    }
}

namespace ServiceCommands {

ServiceSettings settingsOf(const Workspace& ws) {
    return {ws.options.ServerURL, ws.options.Login, ws.options.Pass};
}

void checkService(Workspace& ws) {
    ws.options.ServiceStatusText = KXAPIGetVersion(ws.service, settingsOf(ws));
    ws.log.add(u"Подключение к серверу KX: "_s + ws.options.ServiceStatusText);
    ws.window().refreshFromCore();
}

void releaseService(Workspace& ws) {
    ws.service.drop();
}

void wire(Workspace& ws) {
    auto load = [] { return ServiceConfig::load(IniFile::load(AppPaths::settingsFile())); };
    ws.commands.checkService = [&ws, load] {
        ws.service.config = load();
        checkService(ws);
    };
    ws.commands.releaseService = [&ws] { releaseService(ws); };
    // The candidate window may be used without a check first (unattended imports).
    ws.candidates.configSource = load;
}

bool openRightsConnection(Workspace& ws, ServiceConnection& rights) {
    const ServiceSettings s = settingsOf(ws);
    if (s.serverUrl.isEmpty()) {
        ws.dialogs().showError(u"Адрес сервера KX не может быть пустым"_s);
        return false;
    }
    if (s.login.isEmpty()) {
        ws.dialogs().showError(u"Логин пользователя KX не может быть пустым"_s);
        return false;
    }
    try {
        rights.setTimeouts(5000, 300000);
        rights.open(s);
        const QString version = rights.probeVersion();
        ws.options.ServiceStatusText = u"Версия БД "_s + version;
        ws.window().refreshFromCore();
    } catch (const std::exception&) {
        ws.dialogs().showError(kServiceFailureText +
                               u"\r\nПроверьте правильность данных для подключения"_s);
        rights.drop();
        return false;
    }
    ws.pump().processEvents();
    ws.pump().wait(500);
    return true;
}

} // namespace ServiceCommands
