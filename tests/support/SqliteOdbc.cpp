#include "support/SqliteOdbc.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

using namespace Qt::Literals::StringLiterals;

namespace SqliteOdbc {

namespace {

QString findDriver() {
    const QStringList dirs{u"/usr/lib/x86_64-linux-gnu/odbc"_s,
                           u"/usr/lib/aarch64-linux-gnu/odbc"_s, u"/usr/lib/odbc"_s,
                           u"/usr/local/lib"_s, u"/usr/lib64"_s};
    for (const QString& d : dirs) {
        const QString f = d + u"/libsqlite3odbc.so"_s;
        if (QFile::exists(f))
            return f;
    }
    return {};
}

QString& traceFile() {
    static QString file;
    return file;
}

bool& registered() {
    static bool done = false;
    return done;
}

} // namespace

bool traceTo(const QString& file) {
    if (registered())
        return false;
    traceFile() = file;
    return true;
}

QString driverName() {
    static const QString name = [] {
        static QTemporaryDir dir;
        const QString driver = findDriver();
        QFile ini(dir.filePath(u"odbcinst.ini"_s));
        registered() = true;
        if (driver.isEmpty() || !ini.open(QIODevice::WriteOnly))
            return QString();
        if (!traceFile().isEmpty())
            ini.write("[ODBC]\nTrace=Yes\nTraceFile=" + traceFile().toLocal8Bit() + "\n\n");
        ini.write("[KXSQLite3]\nDescription=SQLite3 ODBC driver for the sandbox\nDriver=");
        ini.write(driver.toLocal8Bit());
        ini.write("\n");
        ini.close();
        qputenv("ODBCSYSINI", dir.path().toLocal8Bit());
        qputenv("ODBCINSTINI", "odbcinst.ini");
        return u"KXSQLite3"_s;
    }();
    return name;
}

QString connectionString(const QString& file) {
    const QString name = driverName();
    return name.isEmpty() ? QString()
                          : u"Driver={"_s + name + u"};Database="_s + file + u";Timeout=5000"_s;
}

} // namespace SqliteOdbc
