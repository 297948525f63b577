#pragma once

#include "service/ServiceConfig.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

class XmlWriter;
class XmlElement;

// Wire types of contract members. Scalars are held as their wire text.
enum class MemberKind {
    String,
    Guid,
    Int,
    Long,
    Bool,
    DateTime,
    Enum,
    Bytes,
    Contract,
    ContractArray,
    GuidArray
};

struct ContractSpec;

struct MemberSpec {
    QString name;
    MemberKind kind = MemberKind::String;
    bool required = false;                       // written even when never set
    const ContractSpec* (*contract)() = nullptr; // nested contract or array item type
    QString itemName;                            // array item element
    NsRole itemRole = NsRole::Arrays;
};

// A contract's wire name, namespace and members (base members first).
struct ContractSpec {
    QString typeName;
    NsRole role;
    std::vector<MemberSpec> members;
    int indexOf(const QString& name) const; // -1 when unknown
};

// A member is absent (never set: not written), present with a value, or present and nil.
enum class Presence { Absent, Value, Nil };

// A data contract: only what was set is written; a contract read from a response marks
// exactly the members the response carried. It owns its nested contracts and arrays.
// Naming a member the contract does not declare is a programming error
// (ContractMemberError).
class DataContract {
public:
    explicit DataContract(const ContractSpec& spec);
    DataContract(const DataContract& other);
    DataContract& operator=(const DataContract& other);
    DataContract(DataContract&&) noexcept;
    DataContract& operator=(DataContract&&) noexcept;
    virtual ~DataContract();

    const ContractSpec& spec() const { return *m_spec; }

    Presence presence(const QString& member) const;
    bool isPresent(const QString& member) const { return presence(member) != Presence::Absent; }
    bool hasValue(const QString& member) const { return presence(member) == Presence::Value; }
    void clear(const QString& member);
    void setNil(const QString& member);

    // Scalars.
    void set(const QString& member, const QString& wireText);
    void setBool(const QString& member, bool v);
    void setInt(const QString& member, qint64 v);
    void setBytes(const QString& member, const QByteArray& v);
    std::optional<QString> value(const QString& member) const; // nullopt unless Value
    QString text(const QString& member) const { return value(member).value_or(QString()); }
    bool boolValue(const QString& member) const { return text(member) == QStringLiteral("true"); }

    // Nested contract: created (present) on first use.
    DataContract& contract(const QString& member);
    const DataContract* nested(const QString& member) const; // null unless Value

    // Arrays of contracts or of guids: marking present happens on first mutable access.
    std::vector<std::unique_ptr<DataContract>>& items(const QString& member);
    const std::vector<std::unique_ptr<DataContract>>*
    itemList(const QString& member) const; // null unless Value
    DataContract& addItem(const QString& member);
    QStringList& guids(const QString& member);
    const QStringList* guidList(const QString& member) const; // null unless Value

    // Writes <name> in `elementRole` holding the present members; nil contracts are
    // written by the caller.
    void write(XmlWriter& w, NsRole elementRole, const QString& elementName) const;
    // Reads the members of `e` by local name; unknown elements are skipped. Throws
    // ServiceError on a value that cannot be read.
    void read(const XmlElement& e);

private:
    struct Slot;
    int index(const QString& member, bool nestedKind) const;
    void writeMember(XmlWriter& w, const MemberSpec& m, const Slot& s) const;
    const ContractSpec* m_spec;
    std::vector<Slot> m_slots;
};
