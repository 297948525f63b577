#pragma once

#include <QString>
#include <array>

class IniFile;

// Namespace roles of the service's messages.
enum class NsRole {
    Service,       // wrapper and parameter elements, SOAP action prefix
    Entity,        // VariableInfo, SortOrder
    Employee,      // AcsEmployee* contracts
    Position,      // LEmployeePositionInfo
    Key,           // AcsKey* contracts
    AccessLevel,   // access-level contracts and enumerations
    Folder,        // FolderInfo, OwnerType
    TimeTracking,  // work schedules and zones
    System,        // the guid/nullable date-time tuple
    Serialization, // the serializer's own types
    Arrays,        // items of arrays of primitive values
    Count
};

// Section "Service" of the settings file: namespaces, the CA file and the time-outs. Keys missing
// from the file keep their defaults; nothing here is ever written back, so the file only holds what
// an operator put there.
struct ServiceConfig {
    std::array<QString, size_t(NsRole::Count)> ns;
    QString caFile; // PEM bundle trusted instead of the system store; empty = system store
    // How long a call of the main connection may take to connect and to answer
    // ("ConnectTimeout", "ReceiveTimeout", in ms, 100..600000; else the transport's own).
    int connectMs = 0;
    int receiveMs = 0;

    ServiceConfig();
    const QString& operator[](NsRole r) const { return ns[size_t(r)]; }
    QString& operator[](NsRole r) { return ns[size_t(r)]; }

    static ServiceConfig load(const IniFile& ini);
    static QString keyOf(NsRole r); // "Namespace", "NsEntity", ...
    static QString defaultOf(NsRole r);
};
