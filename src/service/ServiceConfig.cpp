/*
 * Builds the service settings from one table that pairs each namespace role with its settings key
 * and default. The constructor fills in the defaults, and load() starts from such an object and
 * overlays what the settings file holds. NsRole values serve as indexes into both the table and
 * the ns array.
 */
#include "service/ServiceConfig.h"

#include "shell/IniFile.h"

using namespace Qt::Literals::StringLiterals;

namespace {
struct RoleInfo {
    const char16_t* key;
    const char16_t* def;
};
// Rows must stand in the order of NsRole, since lookups go by position alone.
constexpr RoleInfo kRoles[] = {
    {u"Namespace", u"http://kordonix.local/LNetworkServer"},
    {u"NsEntity", u"http://schemas.datacontract.org/2004/07/Kordonix.Entities"},
    {u"NsEmployee", u"http://schemas.datacontract.org/2004/07/Kordonix.Entities.Employees"},
    {u"NsPosition", u"http://schemas.datacontract.org/2004/07/Kordonix.Entities.Positions"},
    {u"NsKey", u"http://schemas.datacontract.org/2004/07/Kordonix.Entities.Keys"},
    {u"NsAccessLevel", u"http://schemas.datacontract.org/2004/07/Kordonix.Entities.AccessLevels"},
    {u"NsFolder", u"http://schemas.datacontract.org/2004/07/Kordonix.Entities.Folders"},
    {u"NsTimeTracking", u"http://schemas.datacontract.org/2004/07/Kordonix.Entities.TimeTracking"},
    {u"NsSystem", u"http://schemas.datacontract.org/2004/07/System"},
    {u"NsSerialization", u"http://schemas.microsoft.com/2003/10/Serialization/"},
    {u"NsArrays", u"http://schemas.microsoft.com/2003/10/Serialization/Arrays"},
};
// Catches a role added without a row, or the reverse, but not two rows in the wrong order.
static_assert(std::size(kRoles) == size_t(NsRole::Count));
} // namespace

ServiceConfig::ServiceConfig() {
    for (size_t i = 0; i < ns.size(); ++i)
        ns[i] = QString::fromUtf16(kRoles[i].def);
}

QString ServiceConfig::keyOf(NsRole r) {
    return QString::fromUtf16(kRoles[size_t(r)].key);
}
QString ServiceConfig::defaultOf(NsRole r) {
    return QString::fromUtf16(kRoles[size_t(r)].def);
}

ServiceConfig ServiceConfig::load(const IniFile& ini) {
    ServiceConfig c;
    const QString section = u"Service"_s;
    // An empty value counts as missing, so a key left blank keeps the default namespace.
    for (size_t i = 0; i < c.ns.size(); ++i)
        if (auto v = ini.read(section, QString::fromUtf16(kRoles[i].key)); v && !v->isEmpty())
            c.ns[i] = *v;
    c.caFile = ini.readString(section, u"CaFile"_s, QString());
    const auto millis = [&](const QString& key) {
        const int v = ini.readInteger(section, key, 0);
        // Out-of-range values are not clamped: 50 and 600001 both give 0, the same as a missing
        // key, while 100 and 600000 are kept.
        return v >= 100 && v <= 600000 ? v : 0;
    };
    c.connectMs = millis(u"ConnectTimeout"_s);
    c.receiveMs = millis(u"ReceiveTimeout"_s);
    return c;
}
