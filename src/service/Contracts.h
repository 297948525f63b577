#pragma once

#include "service/DataContract.h"

// The data contracts of the operations in use. Each class is a DataContract bound to
// its spec; members are named by their wire names.
namespace Contracts {
const ContractSpec* variableInfo();
const ContractSpec* acsEmployeeFull();
const ContractSpec* acsEmployeeSaveData();
const ContractSpec* acsEmployeeSlim();
const ContractSpec* employeePositionInfo();
const ContractSpec* acsKeySaveData();
const ContractSpec* acsKeyInfo();
const ContractSpec* accessLevelsData();
const ContractSpec* accessLevelSlimInfo();
const ContractSpec* folderInfo();
const ContractSpec* workScheduleSlimInfo();
const ContractSpec* workZoneSlimInfo();
const ContractSpec* accessLevelPeriod(); // TupleOfguidNullableOfdateTimeGOBf0pnW
} // namespace Contracts

#define KX_CONTRACT(Class, spec)                                                                   \
    class Class : public DataContract {                                                            \
    public:                                                                                        \
        Class() : DataContract(*Contracts::spec()) {}                                              \
    };

KX_CONTRACT(VariableInfo, variableInfo)
KX_CONTRACT(AcsEmployeeFull, acsEmployeeFull)
KX_CONTRACT(AcsEmployeeSaveData, acsEmployeeSaveData)
KX_CONTRACT(AcsEmployeeSlim, acsEmployeeSlim)
KX_CONTRACT(LEmployeePositionInfo, employeePositionInfo)
KX_CONTRACT(AcsKeySaveData, acsKeySaveData)
KX_CONTRACT(AcsKeyInfo, acsKeyInfo)
KX_CONTRACT(LAccessLevelsData, accessLevelsData)
KX_CONTRACT(AcsAccessLevelSlimInfo, accessLevelSlimInfo)
#undef KX_CONTRACT

// An access level with the end of its validity for the employee; both members are
// always written, a missing end date as nil.
class AccessLevelPeriod : public DataContract {
public:
    AccessLevelPeriod(const QString& accessLevelId = {},
                      std::optional<QString> endDate = std::nullopt);
};

// Enumerations, by wire name.
namespace AccessLevelSortedColumn {
inline const QString None = QStringLiteral("None"), Name = QStringLiteral("Name"),
                     Description = QStringLiteral("Description");
}
namespace SortOrder {
inline const QString None = QStringLiteral("None"), Ascending = QStringLiteral("Ascending"),
                     Descending = QStringLiteral("Descending");
}
namespace AccessLevelsOwner {
inline const QString Parent = QStringLiteral("Parent"), Self = QStringLiteral("Self");
}
