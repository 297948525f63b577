#pragma once

#include "HttpsServer.h"
#include "service/ServiceConfig.h"

#include <QDateTime>
#include <QHash>
#include <QSqlDatabase>
#include <QStringList>
#include <functional>

struct SandboxServiceOptions {
    QString databaseFile;
    QString login;
    QString password;
    ServiceConfig config;
    QString recordFile; // every request, password redacted, one envelope per line
    // A header is taken when Created lies within this many seconds of the service's clock
    // (either way), Expires lies in the future and at most this long after Created (or
    // after the service's clock, for a header whose Expires alone was refreshed).
    int timestampWindowSecs = 300;
    int clockSkewSecs = 60; // allowed difference between the client's clock and this one
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
};

// The sandbox ACS web service: the operations the program uses, working on a sandbox
// database. Checks the endpoint path, the SOAP action, the credentials and the
// timestamp of every request and answers SOAP faults otherwise; only a request that
// passed these checks is recorded. Lives in one thread:
// the database is opened by the first request.
class SandboxService {
public:
    explicit SandboxService(SandboxServiceOptions options);
    ~SandboxService();
    HttpReply handle(const HttpRequest& request);

private:
    QByteArray dispatch(const QString& operation, const class XmlElement& wrapper);
    QSqlDatabase& db();
    void record(const QByteArray& body);
    // False when a request of this user with this Created and body was taken within the
    // timestamp window; otherwise notes it.
    bool takeOnce(const QByteArray& user, const QString& created, const QByteArray& body,
                  const QDateTime& now);

    SandboxServiceOptions m_o;
    QString m_connectionName;
    QSqlDatabase m_db;
    QHash<QByteArray, QDateTime> m_taken; // digest of user, Created and body: when taken
};

// acs-sandbox serve DB --port P --tls-dir DIR --login L --password-env VAR [--record FILE]
//   [--settings DIR]: serves until terminated. The namespaces come from the "Service"
// section of DIR/DoziVuvaviRevav.ini when given (defaults otherwise).
int runServe(const QStringList& args);
