/*
 * Checks the KX service, releases its connection and opens a separate one for the rights window,
 * with address and login taken from ws.options. wire puts the check and the release into
 * ws.commands as lambdas holding a reference to ws, so the workspace must outlive them.
 */
#include "commands/ServiceCommands.h"

#include "shell/AppPaths.h"
#include "shell/ErrorReport.h"
#include "shell/IniFile.h"
#include "workspace/Workspace.h"

using namespace Qt::Literals::StringLiterals;

namespace ServiceCommands {

ServiceSettings settingsOf(const Workspace& ws) {
    return {ws.options.ServerURL, ws.options.Login, ws.options.Pass};
}

void checkService(Workspace& ws) {
    QString reason;
    ws.options.ServiceStatusText = KXAPIGetVersion(ws.service, settingsOf(ws), &reason);
    ws.log.add(u"Подключение к серверу KX: "_s + ws.options.ServiceStatusText);
    if (!reason.isEmpty())
        ws.log.add(u"Причина: "_s + reason);
    ws.window().refreshFromCore();
}

void releaseService(Workspace& ws) {
    ws.service.drop();
}

void wire(Workspace& ws) {
    auto load = [] { return ServiceConfig::load(IniFile::load(AppPaths::settingsFile())); };
    ws.commands.checkService = [&ws, load] {
        // Configuration and timeouts are put in place before checkService, which does not load
        // them itself.
        ws.service.config = load();
        const ServiceConfig& c = ws.service.config;
        // Each timeout falls back on its own: connectMs 0 with receiveMs 60000 gives
        // kDefaultConnectMs and 60000.
        ws.service.setTimeouts(c.connectMs > 0 ? c.connectMs : CurlTransport::kDefaultConnectMs,
                               c.receiveMs > 0 ? c.receiveMs : CurlTransport::kDefaultReceiveMs);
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
        // Written after the probe has returned, so a failed attempt leaves the earlier status text
        // in place.
        ws.options.ServiceStatusText = u"Версия БД "_s + version;
        ws.window().refreshFromCore();
    } catch (const std::exception& e) {
        ErrorReport::toStderr(u"rights service"_s, e);
        ws.dialogs().showError(kServiceFailureText +
                               u"\r\nПроверьте правильность данных для подключения"_s +
                               u"\r\nПричина: "_s + failureReason(e, s));
        // A failure may come after open, so the connection is dropped here rather than left half
        // set up for the caller.
        rights.drop();
        return false;
    }
    ws.pump().processEvents();
    ws.pump().wait(500);
    return true;
}

} // namespace ServiceCommands
