/*
 * Holds the member tables that tell DataContract how each contract looks on the wire: its name,
 * its namespace role and its members with their kinds. Small helpers build single members and
 * shared member lists, and the functions in Contracts wrap the results in static specs that live
 * until the program ends. Contract classes keep a pointer to their spec and use it for every
 * lookup, write and read. The order of members in a table is the order in which they are written,
 * so entries must not be rearranged for tidiness.
 */
#include "service/Contracts.h"

using namespace Qt::Literals::StringLiterals;

namespace {

using K = MemberKind;

// Makes an optional scalar member: it is left out of the output until something sets it. The
// Arrays role only fills the field, as scalars have no items.
MemberSpec m(const QString& name, K kind) {
    return MemberSpec{name, kind, false, nullptr, {}, NsRole::Arrays};
}
// Takes the function that returns the nested spec, not the spec itself. The nested table is
// therefore built only when a nested contract is first created, and no table depends on another
// being ready.
MemberSpec c(const QString& name, const ContractSpec* (*spec)()) {
    return MemberSpec{name, K::Contract, false, spec, {}, NsRole::Arrays};
}
// The item name and role give the element written for each entry. Reading compares the item name
// too, and skips children called anything else.
MemberSpec a(const QString& name, const ContractSpec* (*spec)(), const QString& item, NsRole role) {
    return MemberSpec{name, K::ContractArray, false, spec, item, role};
}

// Appends y after x, which keeps base members in front of those a contract adds. Code inside
// namespace Contracts finds this operator by ordinary scope lookup; declaring another operator+
// there would hide it.
std::vector<MemberSpec> operator+(std::vector<MemberSpec> x, const std::vector<MemberSpec>& y) {
    x.insert(x.end(), y.begin(), y.end());
    return x;
}

// The six members that open both the slim and the full employee contracts. A change here alters
// the wire form of AcsEmployeeSlim, AcsEmployeeFull and AcsEmployeeSaveData together.
std::vector<MemberSpec> employeeSlimBase() {
    return {m(u"Comment"_s, K::String), m(u"FirstName"_s, K::String),
            m(u"IsLocked"_s, K::Bool),  m(u"LastName"_s, K::String),
            m(u"Number"_s, K::Int),     m(u"SecondName"_s, K::String)};
}

// Six slim members plus ten more make 16. AcsEmployeeFull adds 7 for 23 in all, and
// AcsEmployeeSaveData adds 3 for 19.
std::vector<MemberSpec> employeeFullBase() {
    return employeeSlimBase() +
           std::vector<MemberSpec>{m(u"Authority"_s, K::String),
                                   m(u"DateOfIssue"_s, K::DateTime),
                                   m(u"PINCode"_s, K::Long),
                                   m(u"PINCodeDescription"_s, K::String),
                                   m(u"PINCodeUnderPressure"_s, K::Long),
                                   m(u"PINCodeUnderPressureDescription"_s, K::String),
                                   m(u"PassportIssue"_s, K::String),
                                   m(u"PassportNumber"_s, K::String),
                                   m(u"RegistrationAddress"_s, K::String),
                                   m(u"ResidentialAddress"_s, K::String)};
}

// Shared by AcsKeySaveData, which uses these 17 members alone, and AcsKeyInfo, which appends four
// more.
std::vector<MemberSpec> keySaveData() {
    std::vector<MemberSpec> v{m(u"CardTypeID"_s, K::Guid), m(u"CardTypeName"_s, K::String),
                              m(u"Description"_s, K::String), m(u"EndDate"_s, K::DateTime)};
    // Image and template alternate for each finger: Finger1_Image, Finger1_Template, Finger2_Image
    // and so on up to Finger5_Template, ten members in all.
    for (int f = 1; f <= 5; ++f) {
        v.push_back(m(u"Finger%1_Image"_s.arg(f), K::Bytes));
        v.push_back(m(u"Finger%1_Template"_s.arg(f), K::Bytes));
    }
    // These three must follow the finger members, so they are joined on after the loop.
    return v + std::vector<MemberSpec>{m(u"KeyNumber"_s, K::Long), m(u"Name"_s, K::String),
                                       m(u"StartDate"_s, K::DateTime)};
}

// Id stands last, out of alphabetical order; keep it there, since the position decides the output
// order.
std::vector<MemberSpec> slimInfo() {
    return {m(u"Description"_s, K::String), m(u"Name"_s, K::String), m(u"Id"_s, K::Guid)};
}

} // namespace

namespace Contracts {

// Defines a function around a static spec, built on the first call; C++ guarantees that concurrent
// first calls build it once. The returned address never changes, so contracts can hold it without
// owning it. The member list arrives through __VA_ARGS__ because the commas inside its braces
// would otherwise split it into several macro arguments. The adjacent literals around type join
// into one, so "VariableInfo" becomes a UTF-16 string literal.
#define KX_SPEC(fn, type, role, ...)                                                               \
    const ContractSpec* fn() {                                                                     \
        static const ContractSpec s{u"" type ""_s, NsRole::role, __VA_ARGS__};                     \
        return &s;                                                                                 \
    }

KX_SPEC(variableInfo, "VariableInfo", Entity, {m(u"Name"_s, K::String), m(u"Value"_s, K::String)})

KX_SPEC(employeePositionInfo, "LEmployeePositionInfo", Position,
        {m(u"Code"_s, K::String), m(u"Comment"_s, K::String), m(u"ID"_s, K::Guid),
         m(u"IsRemoved"_s, K::Bool), m(u"Name"_s, K::String)})

KX_SPEC(acsEmployeeFull, "AcsEmployeeFull", Employee,
        employeeFullBase() +
            std::vector<MemberSpec>{
                m(u"CreationDateTime"_s, K::DateTime), m(u"EmployeeGroupID"_s, K::Guid),
                m(u"EmployeeGroupPath"_s, K::String), m(u"ID"_s, K::Guid),
                m(u"IsRemoved"_s, K::Bool), m(u"ModificationDateTime"_s, K::DateTime),
                c(u"Position"_s, &employeePositionInfo)})

KX_SPEC(acsEmployeeSaveData, "AcsEmployeeSaveData", Employee,
        employeeFullBase() + std::vector<MemberSpec>{m(u"EmployeePositionID"_s, K::String),
                                                     m(u"IsChangeLocked"_s, K::Bool),
                                                     m(u"IsChangePin"_s, K::Bool)})

KX_SPEC(acsKeySaveData, "AcsKeySaveData", Key, keySaveData())

KX_SPEC(acsKeyInfo, "AcsKeyInfo", Key,
        keySaveData() + std::vector<MemberSpec>{m(u"AcsEmployeeId"_s, K::Guid),
                                                m(u"AssignmentModificationDateTime"_s, K::DateTime),
                                                m(u"IndexNumber"_s, K::Int),
                                                m(u"IsLost"_s, K::Bool)})

KX_SPEC(folderInfo, "FolderInfo", Folder,
        {m(u"Description"_s, K::String), m(u"Left"_s, K::Int), m(u"Name"_s, K::String),
         m(u"Owner"_s, K::Enum), m(u"ParentID"_s, K::Guid), m(u"ID"_s, K::Guid),
         m(u"Level"_s, K::Int), m(u"Right"_s, K::Int)})

KX_SPEC(workScheduleSlimInfo, "WorkScheduleSlimInfo", TimeTracking, slimInfo())
KX_SPEC(workZoneSlimInfo, "WorkZoneSlimInfo", TimeTracking, slimInfo())

KX_SPEC(accessLevelSlimInfo, "AcsAccessLevelSlimInfo", AccessLevel,
        {m(u"Name"_s, K::String), m(u"Description"_s, K::String), m(u"EndDate"_s, K::DateTime),
         c(u"Folder"_s, &folderInfo), m(u"Id"_s, K::Guid), m(u"IsFolder"_s, K::Bool),
         m(u"IsRemoved"_s, K::Bool), m(u"NumberOfAccessPoints"_s, K::Int),
         m(u"ReadRightDisabled"_s, K::Bool)})

KX_SPEC(acsEmployeeSlim, "AcsEmployeeSlim", Employee,
        employeeSlimBase() +
            std::vector<MemberSpec>{
                a(u"AccessLevels"_s, &accessLevelSlimInfo, u"AcsAccessLevelSlimInfo"_s,
                  NsRole::AccessLevel),
                m(u"CreationDateTime"_s, K::DateTime), m(u"EmployeeGroupID"_s, K::Guid),
                m(u"EmployeeGroupPath"_s, K::String), m(u"GroupCode"_s, K::String),
                m(u"ID"_s, K::Guid), m(u"IsAccessLevelsInherited"_s, K::Bool),
                m(u"IsPhotoAny"_s, K::Bool), m(u"IsRemoved"_s, K::Bool),
                m(u"IsWorkSchedulesInherited"_s, K::Bool), m(u"IsWorkZonesInherited"_s, K::Bool),
                a(u"Keys"_s, &acsKeyInfo, u"AcsKeyInfo"_s, NsRole::Key),
                m(u"ModificationDateTime"_s, K::DateTime), c(u"Position"_s, &employeePositionInfo),
                m(u"RowNumber"_s, K::Long),
                a(u"WorkSchedules"_s, &workScheduleSlimInfo, u"WorkScheduleSlimInfo"_s,
                  NsRole::TimeTracking),
                a(u"WorkZones"_s, &workZoneSlimInfo, u"WorkZoneSlimInfo"_s, NsRole::TimeTracking)})

KX_SPEC(accessLevelsData, "LAccessLevelsData", AccessLevel,
        {a(u"AccessLevelsSlimInfo"_s, &accessLevelSlimInfo, u"AcsAccessLevelSlimInfo"_s,
           NsRole::AccessLevel),
         m(u"Count"_s, K::Long), m(u"IsRootOwner"_s, K::Bool),
         m(u"UseParentAccessLevel"_s, K::Bool)})

const ContractSpec* accessLevelPeriod() {
    // Written out by hand because the helper m always makes optional members, while both of these
    // are required. Left unset, m_Item2 would go out as nil and m_Item1 as an empty element, as
    // writeMember treats guids differently from dates.
    static const ContractSpec s{
        u"TupleOfguidNullableOfdateTimeGOBf0pnW"_s,
        NsRole::System,
        {MemberSpec{u"m_Item1"_s, K::Guid, true, nullptr, {}, NsRole::Arrays},
         MemberSpec{u"m_Item2"_s, K::DateTime, true, nullptr, {}, NsRole::Arrays}}};
    return &s;
}

#undef KX_SPEC

} // namespace Contracts

// The base is bound to the spec first, as set and setNil look the names up in it and throw
// ContractMemberError if they differ from the table.
AccessLevelPeriod::AccessLevelPeriod(const QString& accessLevelId, std::optional<QString> endDate)
    : DataContract(*Contracts::accessLevelPeriod()) {
    set(u"m_Item1"_s, accessLevelId);
    // The explicit nil also makes presence() report Nil; leaving the member unset would give the
    // same XML but report Absent.
    if (endDate)
        set(u"m_Item2"_s, *endDate);
    else
        setNil(u"m_Item2"_s);
}
