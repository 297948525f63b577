/*
 * Serves one SOAP 1.1 endpoint over HTTPS on the local host, backed by an SQLite file. runServe
 * checks the command line, loads the TLS files and passes each request to handle. That method
 * checks path, envelope, operation, SOAP action, credentials, timestamp and repetition in this
 * order and answers at the first failure. A request that passes is recorded and goes to dispatch,
 * which finishes its SQL work before it writes the response. Failed lookups and SQL errors travel
 * as ServiceError and become faults in handle. Requests share one lazily opened connection and the
 * digests of requests already taken.
 */
#include "SandboxService.h"

#include "KordonixDB/ConnectionString.h"
#include "service/Contracts.h"
#include "service/Envelope.h"
#include "service/ServiceError.h"
#include "shell/AppPaths.h"
#include "shell/IniFile.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <cstdio>

using namespace Qt::Literals::StringLiterals;

namespace {

// The two lists decide which interface name handle expects in the SOAP action, and together they
// are the set of known operations. An operation added to dispatch must also be entered here, or
// handle refuses it before dispatch is reached.
const QStringList kReadOperations = {u"GetVariable"_s, u"GetAcsEmployee"_s,
                                     u"GetAcsKeysForEmployee"_s};
// Membership follows the interface, not whether data changes: GetAccessLevelsByEmployeeID only
// reads, yet it is called through the configuration interface and so belongs here.
const QStringList kWriteOperations = {u"AddAccessLevelsToEmployeeWithPeriod"_s,
                                      u"GetAccessLevelsByEmployeeID"_s,
                                      u"SetUseEmployeeParentAccessLevel"_s,
                                      u"AddAcsEmployee"_s,
                                      u"MoveEmployeesToGroup"_s,
                                      u"SaveAcsEmployee"_s,
                                      u"LockAcsEmployee"_s,
                                      u"RemoveAcsEmployee"_s,
                                      u"ForceAssignAcsKeyForEmployee"_s};

// Ids are stored upper case without braces; the service answers in that form.
QString dbId(const QString& id) {
    // Trimming comes first so that braces are found behind blanks: " {ab-1} " becomes "AB-1". A
    // brace on one side alone is kept. The form is not validated, so a malformed id simply matches
    // no row later. Applying the function twice gives the same result, which lets callers pass an
    // id that is already normalised.
    QString s = id.trimmed();
    if (s.startsWith(u'{') && s.endsWith(u'}'))
        s = s.mid(1, s.size() - 2);
    return s.toUpper();
}
QString newId() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

// Faults go out with HTTP status 500, as SOAP 1.1 over HTTP asks. A default ServiceConfig is
// enough here because the elements written below take the fixed envelope namespace or none at all,
// not the configured service namespaces.
HttpReply fault(const QString& text, const QString& code = u"s:Client"_s) {
    ServiceConfig config;
    const QByteArray body = writeEnvelope(config, {}, [&](XmlWriter& w) {
        w.startNs(u"s"_s, Soap::kEnvelopeNs, u"Fault"_s);
        // SOAP 1.1 defines faultcode and faultstring without a namespace, unlike the Fault element
        // around them.
        w.startNs({}, {}, u"faultcode"_s);
        w.text(code);
        w.end();
        w.startNs({}, {}, u"faultstring"_s);
        w.text(text);
        w.end();
        w.end();
    });
    return HttpReply{500, "text/xml; charset=utf-8", body, false};
}

// A prepared statement that turns SQL failures into ServiceError, so callers need no checks of
// their own. bind and exec return the object itself, which allows a whole statement to be written
// as one chain on a temporary.
struct Query {
    QSqlQuery q;
    explicit Query(QSqlDatabase& db, const QString& sql) : q(db) {
        if (!q.prepare(sql))
            throw ServiceError(u"database: "_s + q.lastError().text());
    }
    Query& bind(const QString& name, const QVariant& v) {
        q.bindValue(name, v);
        return *this;
    }
    Query& exec() {
        if (!q.exec())
            throw ServiceError(u"database: "_s + q.lastError().text());
        return *this;
    }
    bool next() { return q.next(); }
    // SQL NULL comes back as an empty text. The isEmpty tests in dispatch therefore treat a NULL
    // column and an empty one alike.
    QString text(const char* column) const {
        return q.value(QString::fromLatin1(column)).toString();
    }
    int affected() const { return q.numRowsAffected(); }
};

// BEGIN IMMEDIATE .. COMMIT, rolled back when not committed.
struct WriteTransaction {
    QSqlDatabase& db;
    bool done = false;
    // IMMEDIATE takes SQLite's write lock at once rather than at the first write, so waiting for
    // another writer happens here, before anything is changed. If this throws, the object was
    // never constructed and its destructor issues no ROLLBACK.
    explicit WriteTransaction(QSqlDatabase& d) : db(d) {
        QSqlQuery q(db);
        if (!q.exec(u"BEGIN IMMEDIATE"_s))
            throw ServiceError(u"database: "_s + q.lastError().text());
    }
    ~WriteTransaction() {
        if (!done)
            QSqlQuery(db).exec(u"ROLLBACK"_s);
    }
    void commit() {
        QSqlQuery q(db);
        // When COMMIT fails, done stays false, and the destructor rolls back while the exception
        // passes through.
        if (!q.exec(u"COMMIT"_s))
            throw ServiceError(u"database: "_s + q.lastError().text());
        done = true;
    }
};

QString param(const XmlElement& wrapper, const QString& name) {
    return wrapper.child(name).text().trimmed();
}
bool boolParam(const XmlElement& wrapper, const QString& name) {
    // Only the exact lower-case text counts as true; "True" and "1" give false.
    return param(wrapper, name) == u"true"_s;
}
QString flag(const QString& dbValue) {
    // Turns a stored number into the text used in the replies: "1" gives "true", while "0" and a
    // NULL column give "false", since toInt yields 0 for an empty text.
    return dbValue.toInt() ? u"true"_s : u"false"_s;
}

} // namespace

// Qt registers connections by name for the whole process, and adding a name again replaces the
// earlier connection. The random suffix keeps several service objects apart.
SandboxService::SandboxService(SandboxServiceOptions options)
    : m_o(std::move(options)), m_connectionName(u"acs-sandbox-service-"_s + newId()) {}

SandboxService::~SandboxService() {
    // The connection is registered only once a request reaches dispatch, so there may be nothing
    // to remove.
    if (m_db.isValid()) {
        m_db.close();
        // Qt requires that no QSqlDatabase copy still refers to a connection when it is removed,
        // so the member has to be emptied first.
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connectionName);
    }
}

QSqlDatabase& SandboxService::db() {
    // Registration happens once, while opening is tested separately below. After a failed open the
    // next request therefore tries again on the same registered connection.
    if (!m_db.isValid()) {
        m_db = QSqlDatabase::addDatabase(u"QSQLITE"_s, m_connectionName);
        m_db.setDatabaseName(m_o.databaseFile);
        // The driver reads its options when the connection opens, so they must be set before open.
        // It expects milliseconds, hence the factor 1000 on the seconds.
        m_db.setConnectOptions(u"QSQLITE_BUSY_TIMEOUT=%1"_s.arg(
            KordonixDB::ConnectionString::kSandboxBusyTimeoutSeconds * 1000));
    }
    if (!m_db.isOpen() && !m_db.open())
        throw ServiceError(u"database: "_s + m_db.lastError().text());
    return m_db;
}

void SandboxService::record(const QByteArray& body) {
    // An empty file name switches recording off.
    if (m_o.recordFile.isEmpty())
        return;
    QFile f(m_o.recordFile);
    if (f.open(QIODevice::Append)) {
        // Passwords are removed before anything is written. Line feeds then become blanks, so an
        // envelope spread over several lines still takes up one line of the record.
        QByteArray line = redactPasswords(body);
        line.replace('\n', ' ');
        f.write(line + '\n');
    }
}

// Wrong paths and methods get plain HTTP errors; from there on failures are SOAP faults. The order
// of the checks matters: nothing is recorded, and the database is not touched, until the last one
// has passed.
HttpReply SandboxService::handle(const HttpRequest& request) {
    if (request.path != "/LNetworkServer/LNetworkService.svc")
        return HttpReply{404, "text/plain", "not found", false};
    if (request.method != "POST")
        return HttpReply{405, "text/plain", "POST only", false};
    try {
        const auto doc = XmlDocument::parse(request.body);
        const XmlElement env = doc->root();
        const XmlElement body = env.child(u"Body"_s);
        const QList<XmlElement> content = body.children();
        if (env.localName() != u"Envelope"_s || env.nsUri() != Soap::kEnvelopeNs ||
            content.isEmpty())
            return fault(u"The request is not a SOAP 1.1 envelope"_s);
        // The first element inside Body names the operation and holds its parameters; dispatch
        // receives it as its input.
        const XmlElement wrapper = content.first();
        const QString op = wrapper.localName();
        const QString ns = m_o.config[NsRole::Service];
        QString iface;
        if (kReadOperations.contains(op))
            iface = u"ILDataService"_s;
        else if (kWriteOperations.contains(op))
            iface = u"ILNetworkConfigurationService"_s;
        // A known operation name in a foreign namespace is refused in the same way as an unknown
        // name.
        if (iface.isEmpty() || wrapper.nsUri() != ns)
            return fault(u"The operation is not known: "_s + op);
        QString action = QString::fromUtf8(request.headers.value("soapaction"));
        // SOAP 1.1 clients send the action in quotes, which are stripped before comparing. The
        // length test keeps a lone quote from counting as both the opening and the closing one.
        if (action.size() >= 2 && action.startsWith(u'"') && action.endsWith(u'"'))
            action = action.mid(1, action.size() - 2);
        // The expected action is namespace, interface and operation joined by slashes, for example
        // the namespace followed by "/ILDataService/GetVariable". An operation called through the
        // other interface fails here.
        if (action != ns + u'/' + iface + u'/' + op)
            return fault(u"The SOAP action does not match the operation "_s + op);

        // WS-Security: credentials, then the timestamp.
        const XmlElement sec = env.child(u"Header"_s).child(u"Security"_s);
        const XmlElement token = sec.child(u"UsernameToken"_s);
        if (sec.isNull() || token.isNull())
            return fault(u"The security header is missing"_s, u"o:InvalidSecurity"_s);
        const QByteArray user = token.child(u"Username"_s).text().toUtf8();
        const QByteArray pass = token.child(u"Password"_s).text().toUtf8();
        const QByteArray wantUser = m_o.login.toUtf8(), wantPass = m_o.password.toUtf8();
        // Compare the whole lengths without an early exit.
        unsigned diff =
            unsigned(user.size() != wantUser.size()) | unsigned(pass.size() != wantPass.size());
        // Reads 0 beyond the end, so the loop can run over the longer of the two passwords. Such a
        // 0 would equal a real NUL byte in the other text, which is why differing sizes were
        // already put into diff.
        const auto at = [](const QByteArray& b, qsizetype i) {
            return i < b.size() ? uchar(b[i]) : uchar(0);
        };
        // Bits are only ever added to diff, so a later match cannot hide an earlier mismatch. For
        // "abc" against "abd" the last step adds 0x63 ^ 0x64 = 7.
        for (qsizetype i = 0; i < std::max(pass.size(), wantPass.size()); ++i)
            diff |= unsigned(at(pass, i) ^ at(wantPass, i));
        // One text covers both cases, so the answer does not tell which of the two was wrong.
        if (diff || user != wantUser)
            return fault(u"The user name or password is wrong"_s, u"o:FailedAuthentication"_s);
        const XmlElement ts = sec.child(u"Timestamp"_s);
        const QDateTime created =
            QDateTime::fromString(ts.child(u"Created"_s).text().trimmed(), Qt::ISODateWithMs);
        const QDateTime expires =
            QDateTime::fromString(ts.child(u"Expires"_s).text().trimmed(), Qt::ISODateWithMs);
        const QDateTime now = m_o.now();
        // An absent or malformed time parses to an invalid QDateTime. It has to be refused here,
        // because the differences computed below mean nothing for invalid values.
        if (!created.isValid() || !expires.isValid())
            return fault(u"The security timestamp is missing or unreadable"_s,
                         u"o:InvalidSecurity"_s);
        // Widened before multiplying so that a large setting cannot overflow int. The default of
        // 300 seconds gives 300000 ms.
        const qint64 window = qint64(m_o.timestampWindowSecs) * 1000;
        // msecsTo is positive when Created lies in the past. A Created 301 s ahead of the clock
        // gives -301000, which is below -300000 and is refused; exactly 300 s either way still
        // passes.
        if (created.msecsTo(now) < -window)
            return fault(u"The security timestamp lies in the future"_s, u"u:MessageExpired"_s);
        if (created.msecsTo(now) > window)
            return fault(u"The security timestamp is too old"_s, u"u:MessageExpired"_s);
        // Expires equal to the current time already counts as expired.
        if (expires <= now)
            return fault(u"The security timestamp has expired"_s, u"u:MessageExpired"_s);
        // At most five minutes after Created, or after the service's clock for a header
        // whose Expires alone was moved on (the rights window's refresh keeps Created).
        const qint64 skew = qint64(m_o.clockSkewSecs) * 1000;
        // With the defaults, Created 200 s ago and Expires 310 s ahead make a lifetime of 510 s,
        // yet 310 is within 300 + 60 and the header is accepted. With Expires 400 s ahead both
        // limits are exceeded. The last test catches a Created in the near future that lies after
        // Expires, such as 200 s and 100 s ahead.
        if ((created.msecsTo(expires) > window && now.msecsTo(expires) > window + skew) ||
            expires < created)
            return fault(u"The security timestamp is valid for too long"_s, u"u:MessageExpired"_s);
        // The client refreshes Created for every call, so a real retry differs; the same
        // user, Created and body again within the window is a replay.
        if (!takeOnce(user, ts.child(u"Created"_s).text().trimmed(), request.body, now))
            return fault(u"The request was already received"_s, u"o:InvalidSecurity"_s);

        // Recording comes before dispatch, so a request whose operation then fails is in the
        // record too. Its digest is also taken by now: sending the same bytes again is refused
        // even after such a failure.
        record(request.body);

        return HttpReply{200, "text/xml; charset=utf-8", dispatch(op, wrapper), false};
    } catch (const ServiceError& e) {
        // A well-formed request that could not be carried out, for instance one naming an unknown
        // group, is reported as a server fault, unlike the client and security faults above.
        return fault(e.text(), u"s:Server"_s);
    }
}

bool SandboxService::takeOnce(const QByteArray& user, const QString& created,
                              const QByteArray& body, const QDateTime& now) {
    const qint64 window = qint64(m_o.timestampWindowSecs + m_o.clockSkewSecs) * 1000;
    // Old entries are dropped on each call, which keeps the table from growing for as long as the
    // service runs. erase returns the following iterator, so the loop must not advance it again.
    for (auto it = m_taken.begin(); it != m_taken.end();)
        it = it.value().msecsTo(now) > window ? m_taken.erase(it) : std::next(it);
    QCryptographicHash h(QCryptographicHash::Sha256);
    h.addData(user);
    // The NUL bytes mark where one part ends. Without them user "ab" with "c" and user "a" with
    // "bc" would give the same digest. The length is passed explicitly because a NUL inside a
    // literal would otherwise be taken as its end.
    h.addData(QByteArrayView("\0", 1));
    h.addData(created.toUtf8());
    h.addData(QByteArrayView("\0", 1));
    h.addData(body);
    // The digest keeps each entry at 32 bytes however large the body was.
    const QByteArray key = h.result();
    if (m_taken.contains(key))
        return false;
    m_taken.insert(key, now);
    return true;
}

// Each branch does its SQL work and may leave a writer in result; the common end puts it into the
// response element. Writers hold their data through shared pointers, because the branch's locals
// are gone when they run and std::function needs a copyable callable.
QByteArray SandboxService::dispatch(const QString& op, const XmlElement& in) {
    QSqlDatabase& d = db();
    const ServiceConfig& cfg = m_o.config;
    std::function<void(XmlWriter&)> result; // writes the Result element, if any

    // A group marked as removed counts as not found, so nobody can be added or moved to it.
    auto requireGroup = [&](const QString& id) {
        Query q(d, u"SELECT _id FROM EmployeeGroup WHERE _id = :id AND IsRemoved = 0"_s);
        if (!q.bind(u":id"_s, dbId(id)).exec().next())
            throw ServiceError(u"Group not found: "_s + id);
    };
    // IsRemoved is not looked at, unlike for groups: an employee marked as removed can still be
    // changed.
    auto requireEmployee = [&](const QString& id) {
        Query q(d, u"SELECT _id FROM EMPLOYEE WHERE _id = :id"_s);
        if (!q.bind(u":id"_s, dbId(id)).exec().next())
            throw ServiceError(u"Employee not found: "_s + id);
    };

    if (op == u"GetVariable"_s) {
        // Names match regardless of ASCII case. The reply repeats the spelling of the request, not
        // the stored one; an unknown name leaves result unset and yields an empty response
        // element.
        Query q(d, u"SELECT name, value FROM variables WHERE lower(name) = lower(:n)"_s);
        q.bind(u":n"_s, param(in, u"name"_s)).exec();
        if (q.next()) {
            auto v = std::make_shared<VariableInfo>();
            v->set(u"Name"_s, param(in, u"name"_s));
            v->set(u"Value"_s, q.text("value"));
            result = [v, op](XmlWriter& w) { v->write(w, NsRole::Service, op + u"Result"_s); };
        }
    } else if (op == u"GetAcsEmployee"_s) {
        Query q(d, u"SELECT * FROM EMPLOYEE WHERE _id = :id"_s);
        // An unknown id is no error here: the response goes out without a Result element.
        if (q.bind(u":id"_s, dbId(param(in, u"id"_s))).exec().next()) {
            auto e = std::make_shared<AcsEmployeeFull>();
            e->set(u"Comment"_s, q.text("Comment"));
            e->set(u"FirstName"_s, q.text("FirstName"));
            e->set(u"IsLocked"_s, flag(q.text("IsLocked")));
            e->set(u"LastName"_s, q.text("LastName"));
            e->set(u"SecondName"_s, q.text("SecondName"));
            // An employee without a PIN gets an explicit nil rather than an empty text, and a
            // missing position is handled the same way below.
            if (q.text("PinCode").isEmpty())
                e->setNil(u"PINCode"_s);
            else
                e->set(u"PINCode"_s, q.text("PinCode"));
            e->set(u"EmployeeGroupID"_s, q.text("EmployeeGroupID"));
            e->set(u"ID"_s, q.text("_id"));
            e->set(u"IsRemoved"_s, flag(q.text("IsRemoved")));
            if (q.text("EmployeePositionID").isEmpty())
                e->setNil(u"Position"_s);
            else
                e->contract(u"Position"_s).set(u"ID"_s, q.text("EmployeePositionID"));
            result = [e, op](XmlWriter& w) { e->write(w, NsRole::Service, op + u"Result"_s); };
        }
    } else if (op == u"GetAcsKeysForEmployee"_s) {
        // The inner join leaves out assignments whose key number has no row in AcsKeys. Keys are
        // returned in slot order.
        Query q(d, u"SELECT k.KeyNumber, k.Description, k.StartDate, k.EndDate, "
                   u"a.IndexNumberOfAssignedKey "
                   "FROM AcsKey2EmployeeAssignment a JOIN AcsKeys k ON k.KeyNumber = a.AcsKeyId "
                   "WHERE a.EmployeeId = :id ORDER BY a.IndexNumberOfAssignedKey"_s);
        q.bind(u":id"_s, dbId(param(in, u"employeeId"_s))).exec();
        auto keys = std::make_shared<std::vector<AcsKeyInfo>>();
        while (q.next()) {
            AcsKeyInfo k;
            k.set(u"KeyNumber"_s, q.text("KeyNumber"));
            k.set(u"Description"_s, q.text("Description"));
            // A key without a date sends it nil, as the service does, not as an empty text.
            for (const char* m : {"StartDate", "EndDate"}) {
                // Stored times separate date and time by a blank, while XML wants a T there. The
                // replacement works on a copy because QString::replace changes the text in place.
                const QString v = q.text(m);
                if (v.isEmpty())
                    k.setNil(QString::fromLatin1(m));
                else
                    k.set(QString::fromLatin1(m), QString(v).replace(u' ', u'T'));
            }
            k.set(u"IndexNumber"_s, q.text("IndexNumberOfAssignedKey"));
            keys->push_back(std::move(k));
        }
        // Set even when no key was found, so the reply then holds an empty Result element, in
        // contrast to the single-object reads above.
        result = [keys, op](XmlWriter& w) {
            w.start(NsRole::Service, op + u"Result"_s);
            w.ensureNs(NsRole::Key);
            for (const AcsKeyInfo& k : *keys)
                k.write(w, NsRole::Key, u"AcsKeyInfo"_s);
            w.end();
        };
    } else if (op == u"AddAccessLevelsToEmployeeWithPeriod"_s) {
        const QString emp = dbId(param(in, u"employeeID"_s));
        requireEmployee(emp);
        // The list sent replaces the whole set instead of adding to it. An empty list leaves the
        // employee without levels of their own.
        Query(d, u"DELETE FROM EmployeeAcsAccessLevel WHERE EmployeeId = :e"_s)
            .bind(u":e"_s, emp)
            .exec();
        for (const XmlElement& t : in.child(u"accessLevelInfo"_s).children()) {
            AccessLevelPeriod p;
            p.read(t);
            // m_Item1 carries the level id and m_Item2 the expiry. Without an expiry a null string
            // is bound, which is stored as SQL NULL and later read back as a nil EndDate.
            Query(d, u"INSERT INTO EmployeeAcsAccessLevel (_id, EmployeeId, AcsAccessLevelId, "
                     u"ExpirationDateTime) "
                     "VALUES (:id, :e, :l, :x)"_s)
                .bind(u":id"_s, newId())
                .bind(u":e"_s, emp)
                .bind(u":l"_s, dbId(p.text(u"m_Item1"_s)))
                .bind(u":x"_s, p.hasValue(u"m_Item2"_s) ? QVariant(p.text(u"m_Item2"_s))
                                                        : QVariant(QMetaType::fromType<QString>()))
                .exec();
        }
    } else if (op == u"GetAccessLevelsByEmployeeID"_s) {
        const QString emp = dbId(param(in, u"employeeID"_s));
        Query e(d,
                u"SELECT IsAccessLevelsInherited, EmployeeGroupID FROM EMPLOYEE WHERE _id = :e"_s);
        if (!e.bind(u":e"_s, emp).exec().next())
            throw ServiceError(u"Employee not found: "_s + param(in, u"employeeID"_s));
        // Any owner text other than exactly "Parent" selects the employee's own levels. The
        // inheritance flag stored for the employee is reported in the reply but does not influence
        // this choice.
        const bool self = param(in, u"accessLevelsOwner"_s) != u"Parent"_s;
        auto data = std::make_shared<LAccessLevelsData>();
        data->set(u"UseParentAccessLevel"_s, flag(e.text("IsAccessLevelsInherited")));
        // Both statements return the same columns and use the same placeholder, so one loop serves
        // both. Group levels carry no expiry, hence the constant NULL column.
        Query q(
            d,
            self
                ? u"SELECT l._id, l.Name, l.IsRemoved, x.ExpirationDateTime FROM "
                  u"EmployeeAcsAccessLevel x "
                  "JOIN AcsAccessLevel l ON l._id = x.AcsAccessLevelId WHERE x.EmployeeId = :o ORDER BY l.Name"_s
                : u"SELECT l._id, l.Name, l.IsRemoved, NULL AS ExpirationDateTime FROM "
                  "EmployeeGroupAcsAccessLevel x JOIN AcsAccessLevel l ON l._id = "
                  "x.AcsAccessLevelId "
                  "WHERE x.EmployeeGroupID = :o ORDER BY l.Name"_s);
        // The placeholder stands for the employee in the first statement and for the employee's
        // group in the second.
        q.bind(u":o"_s, self ? emp : e.text("EmployeeGroupID")).exec();
        auto& items = data->items(u"AccessLevelsSlimInfo"_s);
        while (q.next()) {
            auto l = std::make_unique<DataContract>(*Contracts::accessLevelSlimInfo());
            l->set(u"Name"_s, q.text("Name"));
            if (q.text("ExpirationDateTime").isEmpty())
                l->setNil(u"EndDate"_s);
            else
                l->set(u"EndDate"_s, q.text("ExpirationDateTime"));
            l->set(u"Id"_s, q.text("_id"));
            l->set(u"IsRemoved"_s, flag(q.text("IsRemoved")));
            items.push_back(std::move(l));
        }
        // Must follow the loop, as the count is taken from the items collected.
        data->setInt(u"Count"_s, qint64(items.size()));
        result = [data, op](XmlWriter& w) { data->write(w, NsRole::Service, op + u"Result"_s); };
    } else if (op == u"SetUseEmployeeParentAccessLevel"_s) {
        const QString emp = dbId(param(in, u"employeeID"_s));
        requireEmployee(emp);
        // Only the flag changes; the employee's own level rows stay in place and can still be
        // read.
        Query(d, u"UPDATE EMPLOYEE SET IsAccessLevelsInherited = :f WHERE _id = :e"_s)
            .bind(u":f"_s, boolParam(in, u"isUseParentAccessLevel"_s) ? 1 : 0)
            .bind(u":e"_s, emp)
            .exec();
    } else if (op == u"AddAcsEmployee"_s || op == u"SaveAcsEmployee"_s) {
        // Adding and saving share the column updates below. Adding first creates a bare row under
        // a fresh id and ignores any id sent; saving requires an existing row.
        const bool add = op == u"AddAcsEmployee"_s;
        AcsEmployeeSaveData data;
        const XmlElement de = in.child(u"data"_s);
        if (de.isNull() || de.isNil())
            throw ServiceError(u"No employee data"_s);
        data.read(de);
        QString id = dbId(param(in, u"id"_s));
        // As the ACS server: an employee needs a last name, and a group that exists.
        if (add && data.text(u"LastName"_s).trimmed().isEmpty())
            throw ServiceError(u"The employee's last name is required"_s);
        // Checked before the insert, so a refused request leaves no half-filled employee row
        // behind.
        if (add)
            requireGroup(param(in, u"employeeGroupID"_s));
        if (add) {
            id = newId();
            Query(d, u"INSERT INTO EMPLOYEE (_id, EmployeeGroupID) VALUES (:id, :g)"_s)
                .bind(u":id"_s, id)
                .bind(u":g"_s, dbId(param(in, u"employeeGroupID"_s)))
                .exec();
        } else {
            requireEmployee(id);
        }
        // Pairs of contract member and table column, which differ in case for the PIN. SQL cannot
        // bind column names, so they are joined into the statement; they come from this fixed
        // table and not from the request.
        const std::pair<const char16_t*, const char16_t*> columns[] = {
            {u"LastName", u"LastName"},     {u"FirstName", u"FirstName"},
            {u"SecondName", u"SecondName"}, {u"Comment", u"Comment"},
            {u"PINCode", u"PinCode"},       {u"EmployeePositionID", u"EmployeePositionID"}};
        for (const auto& [member, column] : columns) {
            const QString m = QString::fromUtf16(member);
            if (!data.isPresent(m))
                continue; // only what was sent changes
            // Three cases are kept apart: a member not sent leaves its column alone, one sent as
            // nil stores NULL, and one with a value stores that text.
            QVariant v = data.hasValue(m) ? QVariant(data.text(m))
                                          : QVariant(QMetaType::fromType<QString>());
            // Ids are compared as text, so this one needs the normalised form before it is stored.
            if (m == u"EmployeePositionID"_s && data.hasValue(m))
                v = dbId(data.text(m));
            Query(d, u"UPDATE EMPLOYEE SET "_s + QString::fromUtf16(column) +
                         u" = :v WHERE _id = :id"_s)
                .bind(u":v"_s, v)
                .bind(u":id"_s, id)
                .exec();
        }
        // The lock changes only when IsChangeLocked is true and a value is given; IsLocked sent by
        // itself has no effect.
        if (data.boolValue(u"IsChangeLocked"_s) && data.hasValue(u"IsLocked"_s))
            Query(d, u"UPDATE EMPLOYEE SET IsLocked = :v WHERE _id = :id"_s)
                .bind(u":v"_s, data.boolValue(u"IsLocked"_s) ? 1 : 0)
                .bind(u":id"_s, id)
                .exec();
        if (add) {
            // The reply repeats what was sent, together with the new id the caller needs for later
            // calls; the row is not read back. Saving returns no result.
            auto slim = std::make_shared<AcsEmployeeSlim>();
            slim->set(u"ID"_s, id);
            slim->set(u"EmployeeGroupID"_s, dbId(param(in, u"employeeGroupID"_s)));
            for (const char16_t* m : {u"LastName", u"FirstName", u"SecondName", u"Comment"})
                if (data.hasValue(QString::fromUtf16(m)))
                    slim->set(QString::fromUtf16(m), data.text(QString::fromUtf16(m)));
            result = [slim, op](XmlWriter& w) {
                slim->write(w, NsRole::Service, op + u"Result"_s);
            };
        }
    } else if (op == u"MoveEmployeesToGroup"_s || op == u"LockAcsEmployee"_s) {
        const bool move = op == u"MoveEmployeesToGroup"_s;
        const XmlElement list = in.child(move ? u"employeesIDs"_s : u"ids"_s);
        if (move)
            requireGroup(param(in, u"groupId"_s));
        // A batch is applied whole or not at all, and in one commit however long it is.
        d.transaction();
        // An unknown id throws out of the loop, and this guard then undoes the earlier updates. If
        // the third of five ids does not exist, the first two employees keep their old group or
        // lock state.
        auto rollback = qScopeGuard([&d] { d.rollback(); });
        for (const XmlElement& g : list.children()) {
            const QString id = dbId(g.text());
            requireEmployee(id);
            if (move)
                Query(d, u"UPDATE EMPLOYEE SET EmployeeGroupID = :g WHERE _id = :id"_s)
                    .bind(u":g"_s, dbId(param(in, u"groupId"_s)))
                    .bind(u":id"_s, id)
                    .exec();
            else
                Query(d, u"UPDATE EMPLOYEE SET IsLocked = :v WHERE _id = :id"_s)
                    .bind(u":v"_s, boolParam(in, u"isLocked"_s) ? 1 : 0)
                    .bind(u":id"_s, id)
                    .exec();
        }
        rollback.dismiss();
        d.commit();
    } else if (op == u"RemoveAcsEmployee"_s) {
        const QString id = dbId(param(in, u"id"_s));
        requireEmployee(id);
        // The row is only marked. GetAcsEmployee still finds it and reports IsRemoved as true.
        Query(d, u"UPDATE EMPLOYEE SET IsRemoved = 1 WHERE _id = :id"_s).bind(u":id"_s, id).exec();
    } else if (op == u"ForceAssignAcsKeyForEmployee"_s) {
        const QString emp = dbId(param(in, u"employeeId"_s));
        requireEmployee(emp);
        const XmlElement ke = in.child(u"keyData"_s);
        if (ke.isNull() || ke.isNil())
            throw ServiceError(u"No key data"_s);
        AcsKeySaveData key;
        key.read(ke);
        const QString number = key.text(u"KeyNumber"_s);
        if (number.isEmpty())
            throw ServiceError(u"No key number"_s);
        const QDateTime start =
            QDateTime::fromString(key.text(u"StartDate"_s).trimmed(), Qt::ISODateWithMs);
        const QDateTime end =
            QDateTime::fromString(key.text(u"EndDate"_s).trimmed(), Qt::ISODateWithMs);
        // The parsed values serve this comparison alone; what gets stored is the text as sent. A
        // missing or unreadable date skips the test, and equal dates are allowed.
        if (start.isValid() && end.isValid() && start > end)
            throw ServiceError(u"The key's start date lies after its end date"_s);
        const int slot = param(in, u"indexNumber"_s).toInt();
        // The key, the withdrawal of its old assignments and the new one: all or nothing.
        WriteTransaction tx(d);
        // Makes sure a row exists for the updates that follow. A key already known is left as it
        // is, so fields not sent keep their stored values.
        Query(d, u"INSERT OR IGNORE INTO AcsKeys (KeyNumber) VALUES (:k)"_s)
            .bind(u":k"_s, number)
            .exec();
        // Member and column names are identical here, so the one text serves both. As with
        // employees, fields that were not sent stay untouched and nil becomes NULL.
        for (const char16_t* m : {u"Description", u"StartDate", u"EndDate"}) {
            const QString member = QString::fromUtf16(m);
            if (key.isPresent(member))
                Query(d, u"UPDATE AcsKeys SET "_s + member + u" = :v WHERE KeyNumber = :k"_s)
                    .bind(u":v"_s, key.hasValue(member) ? QVariant(key.text(member))
                                                        : QVariant(QMetaType::fromType<QString>()))
                    .bind(u":k"_s, number)
                    .exec();
        }
        // Forced: the key leaves any holder, the slot leaves any key.
        Query(d, u"DELETE FROM AcsKey2EmployeeAssignment WHERE AcsKeyId = :k OR "
                 "(EmployeeId = :e AND IndexNumberOfAssignedKey = :n)"_s)
            .bind(u":k"_s, number)
            .bind(u":e"_s, emp)
            .bind(u":n"_s, slot)
            .exec();
        // Suppose key K sits in slot 2 of one employee and is forced into slot 1 of another, where
        // key L was. The delete above removed both rows, so K now has this single assignment and L
        // has no holder. The time comes from the same replaceable clock as the timestamp checks.
        Query(
            d,
            u"INSERT INTO AcsKey2EmployeeAssignment (_id, EmployeeId, AcsKeyId, "
            "AssignmentModificationDateTime, IndexNumberOfAssignedKey) VALUES (:id, :e, :k, :t, :n)"_s)
            .bind(u":id"_s, newId())
            .bind(u":e"_s, emp)
            .bind(u":k"_s, number)
            .bind(u":t"_s, m_o.now().toString(u"yyyy-MM-dd HH:mm:ss"_s))
            .bind(u":n"_s, slot)
            .exec();
        // The reply is built after this point, so a failed commit ends in a fault and not in a
        // success message.
        tx.commit();
        // Filled from the request, not from the table: a description stored earlier but not sent
        // now is absent from the reply.
        auto info = std::make_shared<AcsKeyInfo>();
        for (const char16_t* m : {u"Description", u"StartDate", u"EndDate", u"KeyNumber"})
            if (key.hasValue(QString::fromUtf16(m)))
                info->set(QString::fromUtf16(m), key.text(QString::fromUtf16(m)));
        info->set(u"AcsEmployeeId"_s, emp);
        info->setInt(u"IndexNumber"_s, slot);
        result = [info, op](XmlWriter& w) { info->write(w, NsRole::Service, op + u"Result"_s); };
    }

    // Writing starts once the database work is over, so a failed lookup or statement never leaves
    // a partly written response. Operations that set no result get an empty Response element.
    return writeEnvelope(cfg, {}, [&](XmlWriter& w) {
        w.start(NsRole::Service, op + u"Response"_s);
        if (result)
            result(w);
        w.end();
    });
}

namespace {
// Exit code 2 stands for a wrong command line; failures while starting the service return 1.
int usage() {
    std::fprintf(stderr,
                 "usage: acs-sandbox serve DB --port P --tls-dir DIR --login L --password-env VAR "
                 "[--record FILE] [--settings DIR]\n");
    return 2;
}
} // namespace

// Needs an existing QCoreApplication, since the server runs in its event loop. The cheap checks
// come first, and the port is opened only when everything else is in order.
int runServe(const QStringList& args) {
    SandboxServiceOptions o;
    QCommandLineParser parser;
    const QCommandLineOption portOption(u"port"_s, u"Port (0: any free one)."_s, u"P"_s);
    const QCommandLineOption tlsOption(u"tls-dir"_s, u"Certificate folder."_s, u"DIR"_s);
    const QCommandLineOption loginOption(u"login"_s, u"Accepted login."_s, u"L"_s);
    const QCommandLineOption passwordOption(u"password-env"_s, u"Password variable."_s, u"VAR"_s);
    const QCommandLineOption recordOption(u"record"_s, u"Request record file."_s, u"FILE"_s);
    const QCommandLineOption settingsOption(u"settings"_s, u"Settings folder."_s, u"DIR"_s);
    parser.addOptions(
        {portOption, tlsOption, loginOption, passwordOption, recordOption, settingsOption});
    // parse treats the first entry as the program name and skips it, so a name is put in front of
    // the real arguments. Unlike process, it returns on an error and leaves the exit code to this
    // function.
    if (!parser.parse(QStringList{u"acs-sandbox serve"_s} + args) ||
        parser.positionalArguments().size() != 1 || !parser.isSet(portOption))
        return usage();
    bool portOk = false;
    const int port = parser.value(portOption).toInt(&portOk);
    o.databaseFile = parser.positionalArguments().constFirst();
    o.login = parser.value(loginOption);
    o.recordFile = parser.value(recordOption);
    const QString tlsDir = parser.value(tlsOption);
    const QString passwordEnv = parser.value(passwordOption);
    const QString settingsDir = parser.value(settingsOption);
    // Covers the options that were left out as well, since value returns an empty text for those.
    // The range test also makes the later conversion to quint16 lossless.
    if (!portOk || port < 0 || port > 65535 || tlsDir.isEmpty() || o.login.isEmpty() ||
        passwordEnv.isEmpty())
        return usage();
    // SQLite creates a missing file when it opens one, so a mistyped path would otherwise start
    // the service on an empty database.
    if (!QFile::exists(o.databaseFile)) {
        std::fprintf(stderr, "acs-sandbox: no database %s\n",
                     o.databaseFile.toLocal8Bit().constData());
        return 1;
    }
    // The password comes from the environment so that it shows in no process list; a
    // service that anyone could use with an empty password is not started.
    o.password = qEnvironmentVariable(passwordEnv.toLocal8Bit().constData());
    if (o.password.isEmpty()) {
        std::fprintf(stderr, "acs-sandbox: the password variable %s is unset or empty\n",
                     passwordEnv.toLocal8Bit().constData());
        return 1;
    }
    if (!settingsDir.isEmpty())
        o.config = ServiceConfig::load(IniFile::load(AppPaths::settingsFileIn(settingsDir)));

    QString error;
    const QSslConfiguration tls = HttpsServer::loadTls(
        QDir(tlsDir).filePath(u"server.pem"_s), QDir(tlsDir).filePath(u"server.key"_s), &error);
    if (tls.isNull()) {
        std::fprintf(stderr, "acs-sandbox: %s\n", error.toLocal8Bit().constData());
        return 1;
    }
    // The handler holds a shared pointer, so the service and its connection live as long as the
    // server may call it.
    auto service = std::make_shared<SandboxService>(o);
    HttpsServer server(tls, [service](const HttpRequest& r) { return service->handle(r); });
    if (!server.listen(QHostAddress::LocalHost, quint16(port))) {
        std::fprintf(stderr, "acs-sandbox: cannot listen on 127.0.0.1:%d: %s\n", port,
                     server.errorString().toLocal8Bit().constData());
        return 1;
    }
    // Prints the port actually in use, which differs from the option when that was 0.
    std::printf("acs-sandbox: serving https://127.0.0.1:%d/LNetworkServer/LNetworkService.svc\n",
                server.port());
    // Output to a pipe is buffered in blocks. Without the flush, a program that started this one
    // and waits for the line might not see it while the event loop runs.
    std::fflush(stdout);
    return QCoreApplication::exec();
}
