// kxsettings DIR [--set KEY=VALUE]... [--set SECTION.KEY=VALUE]... [--secret KEY --from-env VAR]...
// Creates or updates DIR/DoziVuvaviRevav.ini for unattended runs, as the user who will run
// them: secrets are read from environment variables and stored in that user's protected form.
#include "shell/IniFile.h"
#include "shell/Secrets.h"
#include "shell/Settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdio>

using namespace Qt::Literals::StringLiterals;

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: kxsettings DIR [--set KEY=VALUE]... [--set SECTION.KEY=VALUE]...\n"
                 "                      [--secret KEY --from-env VAR]...\n"
                 "KEY is in section \"settings\" unless SECTION is named (ComboInd.3=10).\n"
                 "Secrets (Pass, ConectionStringKX) are taken from the environment only.\n");
    return 2;
}

void fail(const QString& message) {
    std::fprintf(stderr, "kxsettings: %s\n", message.toLocal8Bit().constData());
}

bool isSecretKey(const QString& key) {
    return key.compare(u"Pass"_s, Qt::CaseInsensitive) == 0 ||
           key.compare(u"ConectionStringKX"_s, Qt::CaseInsensitive) == 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 2 || args[1].startsWith(u"--"_s))
        return usage();
    const QDir dir(args[1]);
    if (!dir.exists()) {
        fail(u"folder not found: "_s + args[1]);
        return 1;
    }
    const QString path = dir.filePath(u"DoziVuvaviRevav.ini"_s);
    IniFile ini = IniFile::load(path);

    for (int i = 2; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == u"--set"_s && i + 1 < args.size()) {
            const QString assignment = args[++i];
            const auto eq = assignment.indexOf(u'=');
            if (eq <= 0)
                return usage();
            QString key = assignment.left(eq);
            const QString value = assignment.mid(eq + 1);
            QString section = Settings::kSection;
            if (const auto dot = key.indexOf(u'.'); dot > 0) {
                section = key.left(dot);
                key = key.mid(dot + 1);
            }
            if (isSecretKey(key)) {
                fail(key + u" is a secret: use --secret "_s + key + u" --from-env VAR"_s);
                return 2;
            }
            ini.write(section, key, value);
        } else if (a == u"--secret"_s && i + 3 < args.size() && args[i + 2] == u"--from-env"_s) {
            const QString key = args[i + 1];
            const QString var = args[i + 3];
            i += 3;
            if (!isSecretKey(key)) {
                fail(key + u" is not a secret key"_s);
                return 2;
            }
            if (!qEnvironmentVariableIsSet(var.toLocal8Bit().constData())) {
                fail(u"environment variable not set: "_s + var);
                return 1;
            }
            const QString plain = qEnvironmentVariable(var.toLocal8Bit().constData());
            QString error;
            const QString stored = Secrets::protect(plain, &error);
            if (!plain.isEmpty() && stored.isEmpty()) {
                fail(u"cannot protect "_s + key + u": "_s + error);
                return 1;
            }
            ini.write(Settings::kSection, key, stored);
        } else {
            return usage();
        }
    }

    QString error;
    if (!ini.save(path, &error)) {
        fail(u"cannot write "_s + path + u": "_s + error);
        return 1;
    }
    std::printf("%s\n", QDir::toNativeSeparators(path).toLocal8Bit().constData());
    return 0;
}
