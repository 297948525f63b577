#pragma once

#include "service/ServiceError.h"
#include "workspace/Workspace.h"

// The service interfaces a base-station row calls, each with a fresh security header; a
// closed connection fails as the service's own failure text.
namespace BaseStation {

inline NetworkService& network(Workspace& ws) {
    if (!ws.service.isOpen())
        throw ServiceError(kServiceFailureText);
    ws.service.header().refresh();
    ws.service.attachToNetwork();
    return ws.service.network();
}

inline ConfigurationService& configuration(Workspace& ws) {
    if (!ws.service.isOpen())
        throw ServiceError(kServiceFailureText);
    ws.service.header().refresh();
    ws.service.attachToConfiguration();
    return ws.service.configuration();
}

} // namespace BaseStation
