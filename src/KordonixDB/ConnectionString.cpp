#include "KordonixDB/ConnectionString.h"

#include "shell/AppPaths.h"

#include <QDir>
#include <cstring>
#include <iterator>

#ifdef Q_OS_WIN
// The ODBC headers take their types from windows.h there.
#include <windows.h>
#endif
#include <odbcinst.h>

using namespace Qt::Literals::StringLiterals;

namespace KordonixDB::ConnectionString {

namespace {

// The order of the pairs decides, not the order of `keys`: with "Server=a;Data Source=b" the
// result is "a" even when "data source" is listed first. The first of duplicate keys wins too.
// Keys must be given in lower case, as parsePairs stores them. An absent key and an empty value
// both give an empty string; hasKey tells them apart.
QString valueOf(const QList<std::pair<QString, QString>>& pairs,
                std::initializer_list<QString> keys) {
    for (const auto& [k, v] : pairs)
        for (const QString& want : keys)
            if (k == want)
                return v;
    return {};
}

bool hasKey(const QList<std::pair<QString, QString>>& pairs, const QString& key) {
    for (const auto& p : pairs)
        if (p.first == key)
            return true;
    return false;
}

// Matches by prefix, so that a versioned name such as "SQLOLEDB.1", which fromDataSource writes,
// is accepted.
bool isSqlServerProvider(const QString& provider) {
    const QString p = provider.trimmed().toUpper();
    return p.startsWith(u"SQLOLEDB"_s) || p.startsWith(u"SQLNCLI"_s) ||
           p.startsWith(u"MSOLEDBSQL"_s);
}

bool isFreeTds(const QString& driver) {
    return driver.contains(u"FreeTDS"_s, Qt::CaseInsensitive);
}

// Anything but true, yes or 1 counts as false, including an empty or absent value.
bool isTrue(const QString& value) {
    const QString v = value.trimmed();
    return v.compare(u"true"_s, Qt::CaseInsensitive) == 0 ||
           v.compare(u"yes"_s, Qt::CaseInsensitive) == 0 || v == u"1"_s;
}

// The encryption keys of the ODBC string, from the stored string's own keys. Without an
// encryption key the OLE DB providers did not encrypt: Driver 18, which would, is told
// Encrypt=Optional. The server certificate is trusted only when the stored string says so.
QStringList encryptionKeys(const QList<std::pair<QString, QString>>& pairs, const QString& driver) {
    QStringList out;
    const bool driver18 =
        driver.compare(u"ODBC Driver 18 for SQL Server"_s, Qt::CaseInsensitive) == 0;
    // Presence is tested apart from the value, because a key with an empty value still counts as a
    // stated choice and ends in the unencrypted branch below. "Strict" is passed on only to Driver
    // 18; with Driver 17 "Encrypt=Strict" becomes "Encrypt=yes", so the connection stays
    // encrypted.
    if (hasKey(pairs, u"use encryption for data"_s) || hasKey(pairs, u"encrypt"_s)) {
        const QString v = valueOf(pairs, {u"use encryption for data"_s, u"encrypt"_s}).trimmed();
        if (isTrue(v) || v.compare(u"mandatory"_s, Qt::CaseInsensitive) == 0)
            out << u"Encrypt=yes"_s;
        else if (driver18 && v.compare(u"strict"_s, Qt::CaseInsensitive) == 0)
            out << u"Encrypt=Strict"_s;
        else if (v.compare(u"strict"_s, Qt::CaseInsensitive) == 0)
            out << u"Encrypt=yes"_s;
        else
            out << (driver18 ? u"Encrypt=Optional"_s : u"Encrypt=no"_s);
    } else if (driver18) {
        out << u"Encrypt=Optional"_s;
    }
    if (isTrue(valueOf(pairs, {u"trust server certificate"_s, u"trustservercertificate"_s})))
        out << u"TrustServerCertificate=yes"_s;
    return out;
}

} // namespace

// One pass with `i` moving past each "=" and its value, so the loop ends on malformed text as
// well. Pairs keep their order and duplicates, on which valueOf relies.
QList<std::pair<QString, QString>> parsePairs(const QString& text) {
    QList<std::pair<QString, QString>> out;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        while (i < n && (text.at(i) == u';' || text.at(i).isSpace()))
            ++i;
        // Trailing text without "=" is dropped, and the pairs read so far are kept.
        const qsizetype eq = text.indexOf(u'=', i);
        if (i >= n || eq < 0)
            break;
        const QString key = text.mid(i, eq - i).trimmed().toLower();
        i = eq + 1;
        // Spaces are skipped first so that a quote after them is still seen as the opening one.
        while (i < n && text.at(i) == u' ')
            ++i;
        QString value;
        // When the text ends right after "=", the null character matches no quote and the plain
        // branch yields an empty value.
        const QChar open = i < n ? text.at(i) : QChar();
        if (open == u'"' || open == u'\'' || open == u'{') {
            const QChar close = open == u'{' ? QChar(u'}') : open;
            ++i;
            // A doubled closing character stands for itself.
            while (i < n) {
                // For 'it''s' the pair of quotes adds one and the scan goes on, giving it's; the
                // single quote at the end closes the value. A value that is never closed runs to
                // the end of the text. Semicolons inside the quotes are ordinary characters.
                if (text.at(i) == close) {
                    if (i + 1 < n && text.at(i + 1) == close) {
                        value.append(close);
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                value.append(text.at(i++));
            }
            // Whatever stands between the closing quote and the next semicolon is ignored.
            while (i < n && text.at(i) != u';')
                ++i;
        } else {
            const qsizetype semi = text.indexOf(u';', i);
            const qsizetype end = semi < 0 ? n : semi;
            value = text.mid(i, end - i).trimmed();
            i = end;
        }
        if (!key.isEmpty())
            out.append({key, value});
    }
    return out;
}

QString pickSqlServerDriver(const QStringList& installed) {
#ifdef Q_OS_WIN
    // "SQL Server" comes with every Windows; the others are installed on purpose.
    const QStringList preferred{u"ODBC Driver 18 for SQL Server"_s,
                                u"ODBC Driver 17 for SQL Server"_s,
                                u"SQL Server Native Client 11.0"_s, u"SQL Server"_s};
#else
    const QStringList preferred{u"ODBC Driver 18 for SQL Server"_s,
                                u"ODBC Driver 17 for SQL Server"_s};
#endif
    // The outer loop runs over the preferences, so the order of the installed names does not
    // matter. The installed spelling is returned, since that is the name the driver manager has
    // registered.
    for (const QString& want : preferred)
        for (const QString& d : installed)
            if (d.compare(want, Qt::CaseInsensitive) == 0)
                return d;
#ifndef Q_OS_WIN
    for (const QString& d : installed)
        if (isFreeTds(d))
            return d;
#endif
    return {};
}

QStringList installedOdbcDrivers() {
    QStringList out;
#ifdef Q_OS_WIN
    // Zero-filled and offered one character short, so the list is still terminated when it fills
    // the buffer.
    wchar_t buf[16384] = {};
    WORD used = 0;
    if (!SQLGetInstalledDriversW(buf, WORD(std::size(buf) - 1), &used))
        return out;
    for (const wchar_t* p = buf; *p && p < buf + std::size(buf); p += std::wcslen(p) + 1)
        out.append(QString::fromWCharArray(p));
#else
    char buf[16384] = {};
    WORD used = 0;
    if (!SQLGetInstalledDrivers(buf, sizeof buf - 1, &used))
        return out;
    // Names separated by NULs, ended by an empty name.
    for (const char* p = buf; *p && p < buf + sizeof buf; p += std::strlen(p) + 1)
        out.append(QString::fromLocal8Bit(p));
#endif
    return out;
}

// For example, "a}b;c" becomes "{a}}b;c}": only the closing brace is doubled, as only it could end
// the value early. Outer spaces also force braces, to keep them part of the value.
QString odbcValue(const QString& value) {
    if (!value.contains(u';') && !value.contains(u'{') && !value.contains(u'}') &&
        !value.contains(u'=') && value.trimmed() == value)
        return value;
    QString escaped = value;
    escaped.replace(u"}"_s, u"}}"_s);
    return u"{"_s + escaped + u"}"_s;
}

Target resolve(const QString& text, const QString& baseDir, const QStringList& installedDrivers) {
    Target t;
    const auto pairs = parsePairs(text);
    if (pairs.isEmpty()) {
        t.problem = u"пустая строка подключения"_s;
        return t;
    }
    const QString provider = valueOf(pairs, {u"provider"_s});

    if (provider.trimmed().compare(u"SQLite"_s, Qt::CaseInsensitive) == 0) {
        const QString file = valueOf(pairs, {u"data source"_s, u"database"_s});
        if (file.isEmpty()) {
            t.problem = u"не указан файл БД"_s;
            return t;
        }
        t.kind = Kind::Sandbox;
        t.sandboxFile = QDir::cleanPath(QDir(baseDir).absoluteFilePath(file));
        bool ok = false;
        const int busy = valueOf(pairs, {u"busy timeout"_s}).trimmed().toInt(&ok);
        t.busyTimeoutSeconds = ok && busy >= 1 && busy <= 3600 ? busy : kSandboxBusyTimeoutSeconds;
        return t;
    }

    if (provider.isEmpty() && (hasKey(pairs, u"driver"_s) || hasKey(pairs, u"dsn"_s))) {
        t.kind = Kind::Odbc;
        t.odbc = text;
        t.sqliteOverOdbc = valueOf(pairs, {u"driver"_s}).contains(u"sqlite"_s, Qt::CaseInsensitive);
        if (t.sqliteOverOdbc) {
            const QString file = valueOf(pairs, {u"database"_s});
            if (!file.isEmpty())
                t.sandboxFile = QDir::cleanPath(QDir(baseDir).absoluteFilePath(file));
        }
        return t;
    }

    if (!isSqlServerProvider(provider)) {
        t.problem = u"неизвестный поставщик данных"_s;
        return t;
    }
    const QString driver = pickSqlServerDriver(installedDrivers);
    if (driver.isEmpty()) {
        t.problem = u"не установлен драйвер ODBC для SQL Server"_s;
        return t;
    }

    QString server = valueOf(
        pairs, {u"data source"_s, u"server"_s, u"address"_s, u"addr"_s, u"network address"_s});
    const QString database = valueOf(pairs, {u"initial catalog"_s, u"database"_s});
    const QString user = valueOf(pairs, {u"user id"_s, u"uid"_s, u"user"_s});
    const QString password = valueOf(pairs, {u"password"_s, u"pwd"_s});
    const QString integrated = valueOf(pairs, {u"integrated security"_s, u"trusted_connection"_s});
    const bool windowsAuth = integrated.compare(u"SSPI"_s, Qt::CaseInsensitive) == 0 ||
                             integrated.compare(u"true"_s, Qt::CaseInsensitive) == 0 ||
                             integrated.compare(u"yes"_s, Qt::CaseInsensitive) == 0;

    QStringList parts{u"Driver={"_s + driver + u"}"_s};
    if (isFreeTds(driver)) {
        // FreeTDS takes the port apart from the host.
        const qsizetype comma = server.indexOf(u',');
        if (comma >= 0) {
            parts << u"Server="_s + odbcValue(server.left(comma).trimmed())
                  << u"Port="_s + odbcValue(server.mid(comma + 1).trimmed());
        } else {
            parts << u"Server="_s + odbcValue(server);
        }
    } else {
        parts << u"Server="_s + odbcValue(server);
    }
    if (!database.isEmpty())
        parts << u"Database="_s + odbcValue(database);
    if (windowsAuth) {
        parts << u"Trusted_Connection=Yes"_s;
    } else {
        if (!user.isEmpty())
            parts << u"UID="_s + odbcValue(user);
        parts << u"PWD={"_s + QString(password).replace(u"}"_s, u"}}"_s) + u"}"_s;
    }
    if (!isFreeTds(driver))
        parts << encryptionKeys(pairs, driver);
    else
        // A fixed protocol version: left to "auto", FreeTDS tries TDS 5.0 after a 7.x login
        // ran out of its time-out, and that login waits for a silent server forever. SQL
        // Server answers 7.4 with its own version, older ones included.
        parts << u"TDS_Version=7.4"_s;
    t.kind = Kind::Odbc;
    t.odbc = parts.join(u';');
    return t;
}

// Does no validation: fields whose keys are absent stay empty, and text without pairs gives an
// empty SQL Server source.
DataSource toDataSource(const QString& text) {
    const auto pairs = parsePairs(text);
    DataSource ds;
    ds.sandbox =
        valueOf(pairs, {u"provider"_s}).trimmed().compare(u"SQLite"_s, Qt::CaseInsensitive) == 0;
    const QString source = valueOf(pairs, {u"data source"_s, u"server"_s});
    (ds.sandbox ? ds.file : ds.server) = source;
    ds.database = valueOf(pairs, {u"initial catalog"_s, u"database"_s});
    ds.user = valueOf(pairs, {u"user id"_s, u"uid"_s});
    ds.password = valueOf(pairs, {u"password"_s, u"pwd"_s});
    ds.windowsAuth =
        valueOf(pairs, {u"integrated security"_s}).compare(u"SSPI"_s, Qt::CaseInsensitive) == 0;
    return ds;
}

QString fromDataSource(const DataSource& ds) {
    // Doubles the quotes in the form parsePairs undoes: a"b;c is written as "a""b;c".
    const auto quoted = [](QString v) {
        if (!v.contains(u';') && !v.contains(u'"') && !v.contains(u'\'') && v.trimmed() == v)
            return v;
        return u"\""_s + v.replace(u"\""_s, u"\"\""_s) + u"\""_s;
    };
    if (ds.sandbox)
        return u"Provider=SQLite;Data Source="_s + quoted(ds.file);
    // No ODBC driver is named here; resolve picks one from those installed when the string is
    // used.
    QStringList parts{u"Provider=SQLOLEDB.1"_s};
    if (ds.windowsAuth)
        parts << u"Integrated Security=SSPI"_s;
    else
        parts << u"User ID="_s + quoted(ds.user) << u"Password="_s + quoted(ds.password);
    parts << u"Initial Catalog="_s + quoted(ds.database) << u"Data Source="_s + quoted(ds.server);
    return parts.join(u';');
}

// Asks for the installed drivers on each call, so a driver added later is found without a restart.
// The other overload takes the folder and the drivers as arguments and so does not depend on the
// machine.
Target resolve(const QString& text) {
    return resolve(text, AppPaths::executableDir(), installedOdbcDrivers());
}

} // namespace KordonixDB::ConnectionString
