#pragma once

#include "service/ConfigurationService.h"
#include "service/NetworkService.h"
#include "service/SecurityHeader.h"
#include "service/ServiceConfig.h"

#include <functional>
#include <memory>

// What the connection settings fields hold at the moment a connection is opened.
struct ServiceSettings {
    QString serverUrl; // host[:port], used unchanged
    QString login;
    QString password;
};

// "https://" + address + "/LNetworkServer/LNetworkService.svc"; nothing trimmed or checked.
QString ServiceEndpoint(const QString& serverUrl);

using TransportFactory = std::function<std::unique_ptr<HttpTransport>()>;
TransportFactory curlTransportFactory();

// A pair of proxies on this object's two channels with one security header. The
// channels live as long as the object; proxies exist from open() until drop().
class ServiceConnection {
public:
    explicit ServiceConnection(TransportFactory factory = curlTransportFactory());
    // A connection with its own header and proxies on `owner`'s channels (the rights
    // window's); `owner` must outlive it.
    static ServiceConnection onChannelsOf(ServiceConnection& owner);
    // Drops the connection and puts both channels on new transports from `factory`.
    void resetChannels(const TransportFactory& factory);

    ServiceConfig config;

    // OpenServiceConnection: builds the header, composes the endpoint and binds both
    // proxies; no network call. Replaces an open connection.
    void open(const ServiceSettings& settings);
    void drop();
    bool isOpen() const { return m_network && m_configuration; }

    NetworkService& network() { return *m_network; }
    ConfigurationService& configuration() { return *m_configuration; }
    SecurityHeader& header() { return *m_header; }
    ServiceChannel& firstChannel() { return *m_first; }
    ServiceChannel& secondChannel() { return *m_second; }

    // Header onto the channel of the proxy about to call.
    void attachToNetwork() { m_first->attach(m_header); }
    void attachToConfiguration() { m_second->attach(m_header); }

    // Version probe: GetVariable("Version") on the first channel with the header
    // attached. Throws ServiceError, also when the result or its Value is missing.
    QString probeVersion();

    // Sets both channels' timeouts (they stay set for later calls).
    void setTimeouts(int connectMs, int receiveMs);

    // A call of either channel got no answer: later calls fail at once (ServiceChannel).
    // open() clears it, and so does an import run when it starts.
    bool unreachable() const { return m_first->unreachable(); }
    void clearOutage() { m_first->clearOutage(); }

private:
    void shareOutage();

    std::shared_ptr<ServiceChannel> m_first;
    std::shared_ptr<ServiceChannel> m_second;
    std::shared_ptr<SecurityHeader> m_header;
    std::unique_ptr<NetworkService> m_network;
    std::unique_ptr<ConfigurationService> m_configuration;
};

inline const QString kServiceFailureText = QStringLiteral("Ошибка подключения к серверу KX");

// KXAPIGetVersion: (re)opens `main` with `settings` and probes it. "Версия БД" + version,
// or "Ошибка подключения к серверу KX" with the connection dropped and, when `reason` is
// given, the transport's or the service's text of the failure in it (never the password).
QString KXAPIGetVersion(ServiceConnection& main, const ServiceSettings& settings,
                        QString* reason = nullptr);

// The operator's text of a failed call: what happened in Russian ("Нет связи с сервером KX
// (host): …" for no answer, a refusal, a bad answer), then the technical text; the
// password never appears in it.
QString failureReason(const std::exception& e, const ServiceSettings& settings);
