// acs-sandbox: the sandbox ACS.
//   acs-sandbox init FILE [--sample] [--settings DIR]
// creates a SQLite ACS database; --sample adds reference data; --settings writes
// DIR/DoziVuvaviRevav.ini so that its connection string opens FILE.
#include "KordonixDB/Sandbox.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

using namespace Qt::Literals::StringLiterals;

namespace {

int usage() {
    std::fprintf(stderr, "usage: acs-sandbox init FILE [--sample] [--settings DIR]\n");
    return 2;
}

void fail(const QString& text) { std::fprintf(stderr, "acs-sandbox: %s\n", text.toLocal8Bit().constData()); }

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() < 2 || args.at(0) != u"init"_s)
        return usage();
    QString file;
    QString settingsDir;
    bool sample = false;
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& a = args.at(i);
        if (a == u"--sample"_s)
            sample = true;
        else if (a == u"--settings"_s && i + 1 < args.size())
            settingsDir = args.at(++i);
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
    return 0;
}
