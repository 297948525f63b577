/*
 * Declares a typed client with one method per operation of the remote interface, so callers pass
 * and receive contract objects instead of XML. The constructor hands the channel, endpoint and
 * configuration to ServiceProxy together with the interface name. Operations that yield data
 * return it in a unique_ptr which the caller then owns; the void ones report failure only by
 * throwing.
 */
#pragma once

#include "service/Contracts.h"
#include "service/ServiceChannel.h"

#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

// ILNetworkConfigurationService: the write operations. Contract and array parameters
// given as null / nullopt are sent as nil; an empty array is sent as an empty element.
// Failures throw ServiceError.
class ConfigurationService : public ServiceProxy {
public:
    // Passed to the ServiceProxy constructor below, so it has to match the service's own interface
    // name exactly.
    static inline const QString kInterface = QStringLiteral("ILNetworkConfigurationService");
    ConfigurationService(ServiceChannel& channel, QString endpoint, const ServiceConfig& config)
        : ServiceProxy(channel, std::move(endpoint), config, kInterface) {}

    // Optional keeps two requests apart: nullopt goes out as nil, while a vector of size 0 goes
    // out as an empty element.
    void AddAccessLevelsToEmployeeWithPeriod(
        const QString& employeeID,
        const std::optional<std::vector<AccessLevelPeriod>>& accessLevelInfo,
        bool partOfCreateOperation);
    std::unique_ptr<LAccessLevelsData>
    GetAccessLevelsByEmployeeID(const QString& employeeID, int pageNumber, int pageSize,
                                const QString& sortedColumn, const QString& sortOrder,
                                const QString& accessLevelsOwner);
    void SetUseEmployeeParentAccessLevel(const QString& employeeID, bool isUseParentAccessLevel,
                                         bool partOfCreateOperation);
    // The data comes by pointer rather than by reference so that a caller can pass null.
    std::unique_ptr<AcsEmployeeSlim> AddAcsEmployee(const QString& employeeGroupID,
                                                    const AcsEmployeeSaveData* data);
    void MoveEmployeesToGroup(const QString& groupId,
                              const std::optional<QStringList>& employeesIDs);
    void SaveAcsEmployee(const QString& id, const AcsEmployeeSaveData* data);
    void LockAcsEmployee(const std::optional<QStringList>& ids, bool isLocked);
    void RemoveAcsEmployee(const QString& id);
    std::unique_ptr<AcsKeyInfo> ForceAssignAcsKeyForEmployee(const QString& employeeId,
                                                             int indexNumber,
                                                             const AcsKeySaveData* keyData,
                                                             bool partOfCreateOperation);
};
