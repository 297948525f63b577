/*
 * Turns each service operation into one invoke call whose lambda writes the parameters as XML
 * elements, in the order in which they are to appear in the request. Plain values become text,
 * while contracts and identifier lists go through the helpers, which write a nil element for an
 * absent value. Operations with an answer pass the returned element to readResult; the others
 * ignore it.
 */
#include "service/ConfigurationService.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// XML booleans are written in lower case; a number from QString::number would give 1 or 0 instead.
QString boolText(bool b) {
    return b ? u"true"_s : u"false"_s;
}

// A null pointer is a permitted argument: the parameter is still written, marked as nil, rather
// than left out.
void contractParam(XmlWriter& w, const QString& name, const DataContract* c) {
    if (c)
        c->write(w, NsRole::Service, name);
    else
        w.nilElement(NsRole::Service, name);
}

// Distinguishes no list from an empty one: nullopt gives a nil element, an empty list an element
// without children. Two identifiers give two guid children in the arrays namespace, in list order.
void guidArrayParam(XmlWriter& w, const QString& name, const std::optional<QStringList>& ids) {
    if (!ids) {
        w.nilElement(NsRole::Service, name);
        return;
    }
    w.start(NsRole::Service, name);
    w.ensureNs(NsRole::Arrays);
    for (const QString& id : *ids)
        w.element(NsRole::Arrays, u"guid"_s, id);
    w.end();
}

// Creates the contract and lets it read itself from the answer, so T needs a default constructor
// and read. The caller owns the object and must check for null, which stands for a nil answer.
template <class T> std::unique_ptr<T> readResult(const XmlElement& e) {
    if (e.isNull())
        return nullptr;
    auto r = std::make_unique<T>();
    r->read(e);
    return r;
}

} // namespace

void ConfigurationService::AddAccessLevelsToEmployeeWithPeriod(
    const QString& employeeID, const std::optional<std::vector<AccessLevelPeriod>>& accessLevelInfo,
    bool partOfCreateOperation) {
    invoke(u"AddAccessLevelsToEmployeeWithPeriod"_s, [&](XmlWriter& w) {
        w.element(NsRole::Service, u"employeeID"_s, employeeID);
        // Absent and empty differ here too. The command removing all access levels passes an empty
        // vector, which has to arrive as an empty list and not as nil.
        if (!accessLevelInfo) {
            w.nilElement(NsRole::Service, u"accessLevelInfo"_s);
        } else {
            w.start(NsRole::Service, u"accessLevelInfo"_s);
            w.ensureNs(NsRole::System);
            // Each period is written under the type name from its own specification, so the
            // element name follows the contract and is not repeated here.
            for (const AccessLevelPeriod& p : *accessLevelInfo)
                p.write(w, NsRole::System, p.spec().typeName);
            w.end();
        }
        w.element(NsRole::Service, u"partOfCreateOperation"_s, boolText(partOfCreateOperation));
    });
}

// Column, order and owner are passed as ready text and written unchanged, so callers should use
// the named constants. A nil answer gives null, which the access-level commands treat as a
// failure.
std::unique_ptr<LAccessLevelsData> ConfigurationService::GetAccessLevelsByEmployeeID(
    const QString& employeeID, int pageNumber, int pageSize, const QString& sortedColumn,
    const QString& sortOrder, const QString& accessLevelsOwner) {
    const Result r = invoke(u"GetAccessLevelsByEmployeeID"_s, [&](XmlWriter& w) {
        w.element(NsRole::Service, u"employeeID"_s, employeeID);
        w.element(NsRole::Service, u"pageNumber"_s, QString::number(pageNumber));
        w.element(NsRole::Service, u"pageSize"_s, QString::number(pageSize));
        w.element(NsRole::Service, u"sortedColumn"_s, sortedColumn);
        w.element(NsRole::Service, u"sortOrder"_s, sortOrder);
        w.element(NsRole::Service, u"accessLevelsOwner"_s, accessLevelsOwner);
    });
    return readResult<LAccessLevelsData>(r.element);
}

void ConfigurationService::SetUseEmployeeParentAccessLevel(const QString& employeeID,
                                                           bool isUseParentAccessLevel,
                                                           bool partOfCreateOperation) {
    // Sends the flag as given: false switches the inheritance of the group's levels off, as the
    // access-level commands do before they write an employee's own list.
    invoke(u"SetUseEmployeeParentAccessLevel"_s, [&](XmlWriter& w) {
        w.element(NsRole::Service, u"employeeID"_s, employeeID);
        w.element(NsRole::Service, u"isUseParentAccessLevel"_s, boolText(isUseParentAccessLevel));
        w.element(NsRole::Service, u"partOfCreateOperation"_s, boolText(partOfCreateOperation));
    });
}

std::unique_ptr<AcsEmployeeSlim>
ConfigurationService::AddAcsEmployee(const QString& employeeGroupID,
                                     const AcsEmployeeSaveData* data) {
    // The group identifier is written even when data is null; the answer describes the employee as
    // a slim contract, or is null.
    const Result r = invoke(u"AddAcsEmployee"_s, [&](XmlWriter& w) {
        w.element(NsRole::Service, u"employeeGroupID"_s, employeeGroupID);
        contractParam(w, u"data"_s, data);
    });
    return readResult<AcsEmployeeSlim>(r.element);
}

void ConfigurationService::MoveEmployeesToGroup(const QString& groupId,
                                                const std::optional<QStringList>& ids) {
    // All identifiers travel in one request, so moving many employees costs a single call.
    invoke(u"MoveEmployeesToGroup"_s, [&](XmlWriter& w) {
        w.element(NsRole::Service, u"groupId"_s, groupId);
        guidArrayParam(w, u"employeesIDs"_s, ids);
    });
}

void ConfigurationService::SaveAcsEmployee(const QString& id, const AcsEmployeeSaveData* data) {
    invoke(u"SaveAcsEmployee"_s, [&](XmlWriter& w) {
        w.element(NsRole::Service, u"id"_s, id);
        contractParam(w, u"data"_s, data);
    });
}

// One operation serves both directions: true locks and false unlocks all the listed employees. The
// request is not split here; a caller with long lists divides them itself, as blockPass does.
void ConfigurationService::LockAcsEmployee(const std::optional<QStringList>& ids, bool isLocked) {
    invoke(u"LockAcsEmployee"_s, [&](XmlWriter& w) {
        guidArrayParam(w, u"ids"_s, ids);
        w.element(NsRole::Service, u"isLocked"_s, boolText(isLocked));
    });
}

// Takes a single identifier, so callers removing several employees call it once for each.
void ConfigurationService::RemoveAcsEmployee(const QString& id) {
    invoke(u"RemoveAcsEmployee"_s, [&](XmlWriter& w) { w.element(NsRole::Service, u"id"_s, id); });
}

std::unique_ptr<AcsKeyInfo>
ConfigurationService::ForceAssignAcsKeyForEmployee(const QString& employeeId, int indexNumber,
                                                   const AcsKeySaveData* keyData,
                                                   bool partOfCreateOperation) {
    // The index is written as decimal text, and a null keyData as nil. The resulting key
    // information belongs to the caller and is null for a nil answer.
    const Result r = invoke(u"ForceAssignAcsKeyForEmployee"_s, [&](XmlWriter& w) {
        w.element(NsRole::Service, u"employeeId"_s, employeeId);
        w.element(NsRole::Service, u"indexNumber"_s, QString::number(indexNumber));
        contractParam(w, u"keyData"_s, keyData);
        w.element(NsRole::Service, u"partOfCreateOperation"_s, boolText(partOfCreateOperation));
    });
    return readResult<AcsKeyInfo>(r.element);
}
