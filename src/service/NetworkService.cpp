/*
 * Turns each read operation into one call of the inherited invoke() and copies the returned
 * element into newly allocated contract objects. The lambdas write just the parameters, because
 * invoke() adds the operation element around them. A null result element ends the method before
 * any object is built.
 */
#include "service/NetworkService.h"

using namespace Qt::Literals::StringLiterals;

std::unique_ptr<VariableInfo> NetworkService::GetVariable(const std::optional<QString>& name) {
    const Result r = invoke(u"GetVariable"_s, [&](XmlWriter& w) {
        if (name)
            w.element(NsRole::Service, u"name"_s, *name);
        else
            w.nilElement(NsRole::Service, u"name"_s);
    });
    if (r.element.isNull())
        return nullptr;
    auto v = std::make_unique<VariableInfo>();
    // The element is a bare pointer into the document that r.response owns, so r has to outlive
    // read().
    v->read(r.element);
    return v;
}

std::unique_ptr<AcsEmployeeFull> NetworkService::GetAcsEmployee(const QString& id) {
    const Result r =
        invoke(u"GetAcsEmployee"_s, [&](XmlWriter& w) { w.element(NsRole::Service, u"id"_s, id); });
    if (r.element.isNull())
        return nullptr;
    auto e = std::make_unique<AcsEmployeeFull>();
    e->read(r.element);
    return e;
}

std::optional<std::vector<std::unique_ptr<AcsKeyInfo>>>
NetworkService::GetAcsKeysForEmployee(const QString& employeeId) {
    const Result r = invoke(u"GetAcsKeysForEmployee"_s, [&](XmlWriter& w) {
        w.element(NsRole::Service, u"employeeId"_s, employeeId);
    });
    if (r.element.isNull())
        return std::nullopt;
    std::vector<std::unique_ptr<AcsKeyInfo>> keys;
    for (const XmlElement& item : r.element.children()) {
        // Other children are skipped, so a result without a matching child gives an empty vector,
        // not nullopt.
        if (item.localName() != u"AcsKeyInfo"_s)
            continue;
        auto k = std::make_unique<AcsKeyInfo>();
        k->read(item);
        keys.push_back(std::move(k));
    }
    return keys;
}
