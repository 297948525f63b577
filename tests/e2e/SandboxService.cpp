/*
 * Runs the sandbox tool twice: once to completion to make the TLS folder, then as a child process
 * that serves the database until destruction. The constructor blocks until the child prints its
 * address; a port still 0 afterwards means no address was seen.
 */
#include "e2e/SandboxService.h"

#include <QDir>
#include <QRegularExpression>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kTool = QStringLiteral(KX_BIN_DIR) + u"/acs-sandbox"_s;
const char* const kPasswordVar = "KX_E2E_SERVICE_PASSWORD";

} // namespace

QString SandboxService::password() {
    return u"E2e-Import-Pw-7731"_s;
}

SandboxService::SandboxService(const QString& folder, const QString& db, const QString& recordFile)
    : m_tlsDir(folder + u"/tls"_s) {
    // init makes the TLS folder; its own database is thrown away.
    const QString scratch = folder + u"/tls-scratch.db"_s;
    if (QProcess::execute(kTool, {u"init"_s, scratch, u"--tls-dir"_s, m_tlsDir}) != 0)
        return;
    QFile::remove(scratch);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kPasswordVar), password());
    m_process.setProcessEnvironment(env);
    QStringList arguments{u"serve"_s,          db,
                          u"--port"_s,         u"0"_s,
                          u"--tls-dir"_s,      m_tlsDir,
                          u"--login"_s,        kLogin,
                          u"--password-env"_s, QString::fromLatin1(kPasswordVar)};
    if (!recordFile.isEmpty())
        arguments << u"--record"_s << recordFile;
    m_process.start(kTool, arguments);
    // The closing slash keeps a number cut off between two reads, say 54 of 54321, from being
    // taken as the port.
    static const QRegularExpression address(u"https://127\\.0\\.0\\.1:(\\d+)/"_s);
    // Each pass matches all output so far, since the address may arrive in pieces. The 10 seconds
    // limit each wait, not the whole start.
    while (m_port == 0 && m_process.waitForReadyRead(10000)) {
        m_output += m_process.readAllStandardOutput();
        if (const auto m = address.match(QString::fromUtf8(m_output)); m.hasMatch())
            m_port = m.captured(1).toUShort();
    }
}

SandboxService::~SandboxService() {
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(5000))
        m_process.kill();
    m_process.waitForFinished(5000);
}

QByteArray SandboxService::output() {
    // These reads drain the process's buffers without adding to m_output, so a second call repeats
    // only the startup text.
    return m_output + m_process.readAllStandardOutput() + m_process.readAllStandardError();
}
