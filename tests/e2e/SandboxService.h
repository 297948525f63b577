#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>

// `acs-sandbox serve` for an end-to-end run: a TLS folder made by the tool, the sandbox
// database `db`, a free port on 127.0.0.1 and a password passed through the environment;
// with `recordFile`, the service appends every request it takes there.
class SandboxService {
public:
    static inline const QString kLogin = QStringLiteral("admin");
    static QString password();

    SandboxService(const QString& folder, const QString& db, const QString& recordFile = {});
    ~SandboxService();

    quint16 port() const { return m_port; }
    QString caFile() const { return m_tlsDir + QStringLiteral("/ca.pem"); }
    QByteArray output();

private:
    QString m_tlsDir;
    QProcess m_process;
    QByteArray m_output;
    quint16 m_port = 0;
};
