#pragma once

#include "service/Contracts.h"
#include "service/ServiceChannel.h"

#include <memory>
#include <optional>
#include <vector>

// ILNetworkService: the read operations. Results are null when the service returned
// none; failures throw ServiceError.
class NetworkService : public ServiceProxy {
public:
    static inline const QString kInterface = QStringLiteral("ILDataService");
    NetworkService(ServiceChannel& channel, QString endpoint, const ServiceConfig& config)
        : ServiceProxy(channel, std::move(endpoint), config, kInterface) {}

    // `name` nullopt is sent as nil.
    std::unique_ptr<VariableInfo> GetVariable(const std::optional<QString>& name);
    std::unique_ptr<AcsEmployeeFull> GetAcsEmployee(const QString& id);
    // nullopt when the result was nil or missing.
    std::optional<std::vector<std::unique_ptr<AcsKeyInfo>>>
    GetAcsKeysForEmployee(const QString& employeeId);
};
