// kxsettings DIR [--set KEY=VALUE]... [--set SECTION.KEY=VALUE]... [--secret KEY --from-env VAR]...
// Creates or updates DIR/DoziVuvaviRevav.ini for unattended runs, as the user who will run
// them: secrets are read from environment variables and stored in that user's protected form.
#include "shell/AppPaths.h"
#include "shell/IniFile.h"
#include "shell/Secrets.h"
#include "shell/Settings.h"

#include <QCommandLineParser>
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
                 "KEY is in section \"settings\" unless SECTION is named (ComboInd.3=10;\n"
                 "ComboHeaders.3=TEXT: the header the mapping of column 3 was made for).\n"
                 "Secrets (Pass, ConectionStringKX) are taken from the environment only.\n"
                 "LastUpdate holds the data file's last-write time as the last import read\n"
                 "it; an unattended run imports the file when its time differs (empty: always).\n"
                 "MaxRunSeconds (default 43200) ends an unattended run that runs longer.\n");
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

// One --secret KEY --from-env VAR pair: the secret's key and its variable.
struct SecretSource {
    QString key;
    QString variable;
};

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption setOption(u"set"_s, u"A key to write."_s, u"KEY=VALUE"_s);
    const QCommandLineOption secretOption(u"secret"_s, u"A secret key to write."_s, u"KEY"_s);
    const QCommandLineOption envOption(u"from-env"_s, u"The secret's variable."_s, u"VAR"_s);
    parser.addOptions({setOption, secretOption, envOption});
    parser.addPositionalArgument(u"DIR"_s, u"The prepared folder."_s);
    if (!parser.parse(QCoreApplication::arguments()) || parser.positionalArguments().size() != 1)
        return usage();
    const QStringList secretKeys = parser.values(secretOption);
    const QStringList secretVars = parser.values(envOption);
    if (secretKeys.size() != secretVars.size())
        return usage();

    const QString folder = parser.positionalArguments().constFirst();
    const QDir dir(folder);
    if (!dir.exists()) {
        fail(u"folder not found: "_s + folder);
        return 1;
    }
    const QString path = AppPaths::settingsFileIn(dir.path());
    IniFile ini = IniFile::load(path);

    for (const QString& assignment : parser.values(setOption)) {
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
    }
    for (qsizetype i = 0; i < secretKeys.size(); ++i) {
        const SecretSource secret{secretKeys[i], secretVars[i]};
        if (!isSecretKey(secret.key)) {
            fail(secret.key + u" is not a secret key"_s);
            return 2;
        }
        const QByteArray var = secret.variable.toLocal8Bit();
        if (!qEnvironmentVariableIsSet(var.constData())) {
            fail(u"environment variable not set: "_s + secret.variable);
            return 1;
        }
        const QString plain = qEnvironmentVariable(var.constData());
        QString error;
        const QString stored = Secrets::protect(plain, &error);
        if (!plain.isEmpty() && stored.isEmpty()) {
            fail(u"cannot protect "_s + secret.key + u": "_s + error);
            return 1;
        }
        ini.write(Settings::kSection, secret.key, stored);
    }

    QString error;
    if (!ini.save(path, &error)) {
        fail(u"cannot write "_s + path + u": "_s + error);
        return 1;
    }
    std::printf("%s\n", QDir::toNativeSeparators(path).toLocal8Bit().constData());
    return 0;
}
