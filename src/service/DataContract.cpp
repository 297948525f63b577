/*
 * Stores the members of a contract in slots that run parallel to the member list of its spec, and
 * converts them to and from XML. Accessors find a slot by member name, check that the accessor
 * suits the kind of member, and keep the presence mark in step with the content. Writing walks the
 * slots in spec order and recurses into nested contracts; reading walks the XML children and fills
 * the slots they name. The spec is only pointed to, so it must outlive each contract bound to it.
 */
#include "service/DataContract.h"

#include "service/ContractMemberError.h"
#include "service/Envelope.h"
#include "service/ServiceError.h"

using namespace Qt::Literals::StringLiterals;

// A linear, case-sensitive search in which the first match wins. The result also indexes m_slots.
int ContractSpec::indexOf(const QString& name) const {
    for (size_t i = 0; i < members.size(); ++i)
        if (members[i].name == name)
            return int(i);
    return -1;
}

// Holds the state of one member. Only the field that suits the member's kind is used, and presence
// decides whether that content counts.
struct DataContract::Slot {
    Presence presence = Presence::Absent;
    QString text;
    std::unique_ptr<DataContract> nested;
    std::vector<std::unique_ptr<DataContract>> items;
    QStringList guids;

    Slot() = default;
    // Copies deeply, as the unique_ptr fields cannot be copied and two contracts must not share
    // nested objects. Entries of items are dereferenced unchecked, so none may be null.
    Slot(const Slot& o) : presence(o.presence), text(o.text), guids(o.guids) {
        if (o.nested)
            nested = std::make_unique<DataContract>(*o.nested);
        for (const auto& i : o.items)
            items.push_back(std::make_unique<DataContract>(*i));
    }
    Slot(Slot&&) noexcept = default;
    Slot& operator=(Slot&&) noexcept = default;
    // Builds the full copy before touching this slot, so an exception while copying leaves the old
    // content whole, and self-assignment works.
    Slot& operator=(const Slot& o) {
        Slot copy(o);
        return *this = std::move(copy);
    }
    ~Slot() = default;
};

// Creates one absent slot per member; the equal sizes are what let one index serve both vectors.
DataContract::DataContract(const ContractSpec& spec)
    : m_spec(&spec), m_slots(spec.members.size()) {}
DataContract::DataContract(const DataContract& other)
    : m_spec(other.m_spec), m_slots(other.m_slots) {}
DataContract& DataContract::operator=(const DataContract& other) {
    if (this != &other) {
        // The spec moves over with the slots, because slot positions mean nothing under another
        // spec.
        m_spec = other.m_spec;
        m_slots = other.m_slots;
    }
    return *this;
}
// Defaulted here rather than in the header, since destroying or moving the slot vector needs the
// complete Slot type.
DataContract::~DataContract() = default;
// The moved-from contract keeps its spec pointer but has no slots left, so it may only be
// destroyed or assigned to.
DataContract::DataContract(DataContract&&) noexcept = default;
DataContract& DataContract::operator=(DataContract&&) noexcept = default;

// Checks the name first, then whether the member is nested or scalar as the caller expects. The
// three nested kinds count as one group here, which is why contract() tests the kind again.
int DataContract::index(const QString& member, bool nestedKind) const {
    const int i = m_spec->indexOf(member);
    if (i < 0)
        throw ContractMemberError(u"unknown member "_s + member + u" of "_s + m_spec->typeName);
    const MemberKind k = m_spec->members[size_t(i)].kind;
    const bool isNested =
        k == MemberKind::Contract || k == MemberKind::ContractArray || k == MemberKind::GuidArray;
    if (isNested != nestedKind)
        throw ContractMemberError(u"wrong accessor for member "_s + member);
    return i;
}

Presence DataContract::presence(const QString& member) const {
    const int i = m_spec->indexOf(member);
    if (i < 0)
        throw ContractMemberError(u"unknown member "_s + member);
    return m_slots[size_t(i)].presence;
}

// Replaces the whole slot, which frees nested contracts and items; references obtained earlier
// from contract(), items() or guids() must not be used afterwards.
void DataContract::clear(const QString& member) {
    const int i = m_spec->indexOf(member);
    if (i < 0)
        throw ContractMemberError(u"unknown member "_s + member);
    m_slots[size_t(i)] = Slot();
}

void DataContract::setNil(const QString& member) {
    clear(member);
    // The second lookup cannot yield -1, because clear has already thrown for an unknown name.
    m_slots[size_t(m_spec->indexOf(member))].presence = Presence::Nil;
}

// Stores the text as given, without testing it against the member's kind, so callers must supply
// the wire form. It also turns a nil member back into a value.
void DataContract::set(const QString& member, const QString& wireText) {
    Slot& s = m_slots[size_t(index(member, false))];
    s.presence = Presence::Value;
    s.text = wireText;
}
void DataContract::setBool(const QString& member, bool v) {
    set(member, v ? u"true"_s : u"false"_s);
}
void DataContract::setInt(const QString& member, qint64 v) {
    set(member, QString::number(v));
}
// Base64 is pure ASCII, so the Latin-1 conversion loses nothing: the three bytes of "abc" become
// the text "YWJj".
void DataContract::setBytes(const QString& member, const QByteArray& v) {
    set(member, QString::fromLatin1(v.toBase64()));
}

// Absent and nil both give nullopt, while a member set to an empty string gives an empty string.
std::optional<QString> DataContract::value(const QString& member) const {
    const Slot& s = m_slots[size_t(index(member, false))];
    if (s.presence != Presence::Value)
        return std::nullopt;
    return s.text;
}

DataContract& DataContract::contract(const QString& member) {
    const int i = index(member, true);
    Slot& s = m_slots[size_t(i)];
    const MemberSpec& m = m_spec->members[size_t(i)];
    if (m.kind != MemberKind::Contract)
        throw ContractMemberError(u"not a contract member: "_s + member);
    // Later calls return the same object, so members can be filled in over several calls.
    if (!s.nested)
        s.nested = std::make_unique<DataContract>(*m.contract());
    s.presence = Presence::Value;
    return *s.nested;
}

const DataContract* DataContract::nested(const QString& member) const {
    const Slot& s = m_slots[size_t(index(member, true))];
    return s.presence == Presence::Value ? s.nested.get() : nullptr;
}

// Even a call that adds nothing marks the array as present, and it is then written as an empty
// element. Use itemList to look without changing anything.
std::vector<std::unique_ptr<DataContract>>& DataContract::items(const QString& member) {
    Slot& s = m_slots[size_t(index(member, true))];
    s.presence = Presence::Value;
    return s.items;
}

const std::vector<std::unique_ptr<DataContract>>*
DataContract::itemList(const QString& member) const {
    const Slot& s = m_slots[size_t(index(member, true))];
    return s.presence == Presence::Value ? &s.items : nullptr;
}

// The member must be a ContractArray, as its spec supplies the contract for the new item. The
// returned reference survives further additions because the list holds pointers, not the objects
// themselves.
DataContract& DataContract::addItem(const QString& member) {
    const MemberSpec& m = m_spec->members[size_t(index(member, true))];
    auto& list = items(member);
    list.push_back(std::make_unique<DataContract>(*m.contract()));
    return *list.back();
}

QStringList& DataContract::guids(const QString& member) {
    Slot& s = m_slots[size_t(index(member, true))];
    s.presence = Presence::Value;
    return s.guids;
}

const QStringList* DataContract::guidList(const QString& member) const {
    const Slot& s = m_slots[size_t(index(member, true))];
    return s.presence == Presence::Value ? &s.guids : nullptr;
}

void DataContract::writeMember(XmlWriter& w, const MemberSpec& m, const Slot& s) const {
    const NsRole role = m_spec->role;
    // Nil covers two cases: an explicit nil, and a required member never set. Required strings and
    // guids are excepted and fall through to be written as empty elements.
    if (s.presence == Presence::Nil ||
        (s.presence == Presence::Absent && m.required && m.kind != MemberKind::String &&
         m.kind != MemberKind::Guid)) {
        w.nilElement(role, m.name);
        return;
    }
    switch (m.kind) {
    case MemberKind::Contract:
        if (s.nested)
            s.nested->write(w, role, m.name);
        else
            w.nilElement(role, m.name);
        return;
    case MemberKind::ContractArray:
        w.start(role, m.name);
        // Declares the item namespace once on the array element, so that the items inherit it
        // instead of each repeating the declaration.
        w.ensureNs(m.itemRole);
        for (const auto& item : s.items)
            item->write(w, m.itemRole, m.itemName);
        w.end();
        return;
    case MemberKind::GuidArray:
        w.start(role, m.name);
        w.ensureNs(m.itemRole);
        for (const QString& g : s.guids)
            w.element(m.itemRole, m.itemName, g);
        w.end();
        return;
    default:
        w.element(role, m.name, s.text);
    }
}

// The element takes the caller's role but its members take the contract's own. For Position inside
// an employee, the element is in the Employee namespace while its Code is in the Position
// namespace.
void DataContract::write(XmlWriter& w, NsRole elementRole, const QString& elementName) const {
    w.start(elementRole, elementName);
    w.ensureNs(m_spec->role);
    for (size_t i = 0; i < m_slots.size(); ++i) {
        const MemberSpec& m = m_spec->members[i];
        if (m_slots[i].presence != Presence::Absent || m.required)
            writeMember(w, m, m_slots[i]);
    }
    w.end();
}

// Merges into the current state: members that e does not mention keep what they had. Names are
// compared without namespaces, and if an element occurs twice the later one wins.
void DataContract::read(const XmlElement& e) {
    for (const XmlElement& c : e.children()) {
        const int i = m_spec->indexOf(c.localName());
        if (i < 0)
            continue; // a member this system does not know
        const MemberSpec& m = m_spec->members[size_t(i)];
        // Starting from a fresh slot ensures that nothing of an earlier value remains once it is
        // moved in below.
        Slot s;
        if (c.isNil()) {
            s.presence = Presence::Nil;
        } else {
            s.presence = Presence::Value;
            switch (m.kind) {
            case MemberKind::Contract:
                s.nested = std::make_unique<DataContract>(*m.contract());
                s.nested->read(c);
                break;
            case MemberKind::ContractArray:
                for (const XmlElement& item : c.children()) {
                    if (item.localName() != m.itemName)
                        continue;
                    auto d = std::make_unique<DataContract>(*m.contract());
                    d->read(item);
                    s.items.push_back(std::move(d));
                }
                break;
            case MemberKind::GuidArray:
                for (const XmlElement& item : c.children())
                    if (item.localName() == m.itemName)
                        s.guids.append(item.text().trimmed());
                break;
            // Strings keep their surrounding spaces, since these may be data; the other scalars
            // are trimmed, so " 42 " is stored as "42".
            case MemberKind::String:
                s.text = c.text();
                break;
            default:
                s.text = c.text().trimmed();
            }
        }
        m_slots[size_t(i)] = std::move(s);
    }
}
