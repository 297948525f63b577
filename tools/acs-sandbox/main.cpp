// acs-sandbox: the sandbox ACS.
//   acs-sandbox init FILE [--sample] [--settings DIR] [--tls-dir DIR]
// creates a SQLite ACS database; --sample adds reference data; --settings writes
// DIR/DoziVuvaviRevav.ini so that its connection string opens FILE; --tls-dir makes a CA
// and a server certificate for 127.0.0.1 and localhost for `serve`.
//   acs-sandbox serve DB --port P --tls-dir DIR --login L --password-env VAR [--record FILE]
//     [--settings DIR]
// serves the sandbox SOAP service on 127.0.0.1 until terminated (--port 0: any free port;
// the address is printed on the first line).
#include "HttpsServer.h"
#include "KordonixDB/Sandbox.h"
#include "SandboxService.h"

#include <QCoreApplication>
#include <QStringList>
#include <cstdio>

using namespace Qt::Literals::StringLiterals;

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: acs-sandbox init FILE [--sample] [--settings DIR] [--tls-dir DIR]\n"
                 "       acs-sandbox serve DB --port P --tls-dir DIR --login L --password-env VAR "
                 "[--record FILE] [--settings DIR]\n");
    return 2;
}

void fail(const QString& text) {
    std::fprintf(stderr, "acs-sandbox: %s\n", text.toLocal8Bit().constData());
}

int runInit(const QStringList& args) {
    QString file;
    QString settingsDir;
    QString tlsDir;
    bool sample = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args.at(i);
        if (a == u"--sample"_s)
            sample = true;
        else if (a == u"--settings"_s && i + 1 < args.size())
            settingsDir = args.at(++i);
        else if (a == u"--tls-dir"_s && i + 1 < args.size())
            tlsDir = args.at(++i);
        else if (!a.startsWith(u"--"_s) && file.isEmpty())
            file = a;
        else
            return usage();
    }
    if (file.isEmpty())
        return usage();
    QString error;
    if (!KordonixDB::Sandbox::create(file, sample, &error)) {
        fail(error);
        return 1;
    }
    if (!settingsDir.isEmpty() && !KordonixDB::Sandbox::writeSettings(settingsDir, file, &error)) {
        fail(error);
        return 1;
    }
    if (!tlsDir.isEmpty() && !makeTlsDir(tlsDir, &error)) {
        fail(error);
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return usage();
    if (args.at(0) == u"init"_s)
        return runInit(args.mid(1));
    if (args.at(0) == u"serve"_s)
        return runServe(args.mid(1));
    return usage();
}
