#include "KordonixDB/DatabaseVersion.h"

#include "KordonixDB/Conversions.h"
#include "KordonixDB/Statement.h"

using namespace Qt::Literals::StringLiterals;

namespace KordonixDB {

DatabaseVersion GetDatabaseVersion(Connection& c) {
    DatabaseVersion v;
    if (!c.isOpen())
        return v;
    Statement st(c);
    st.sql(u"SELECT name, value FROM variables\r\nWHERE name = 'version'"_s).open();
    const QString value = st.textAt(0, u"value"_s);
    v.line = u"Версия БД "_s + value;
    v.ok = true;
    const QStringList parts = value.split(u'.');
    bool wellFormed = parts.size() == 2 || parts.size() == 3;
    for (const QString& p : parts)
        wellFormed = wellFormed && ParseIntegerText(p).has_value();
    if (!wellFormed)
        v.line = u"Ошибка"_s;
    return v;
}

} // namespace KordonixDB
