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
#include "SandboxService.h"
#include "database/Sandbox.h"

#include <QCommandLineParser>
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
    QCommandLineParser parser;
    const QCommandLineOption sampleOption(u"sample"_s, u"Add reference data."_s);
    const QCommandLineOption settingsOption(u"settings"_s, u"Settings folder."_s, u"DIR"_s);
    const QCommandLineOption tlsOption(u"tls-dir"_s, u"Certificate folder."_s, u"DIR"_s);
    parser.addOptions({sampleOption, settingsOption, tlsOption});
    if (!parser.parse(QStringList{u"acs-sandbox init"_s} + args) ||
        parser.positionalArguments().size() != 1)
        return usage();
    const QString file = parser.positionalArguments().constFirst();
    const bool sample = parser.isSet(sampleOption);
    const QString settingsDir = parser.value(settingsOption);
    const QString tlsDir = parser.value(tlsOption);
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
