// kxsettings DIR [--set KEY=VALUE]... [--set SECTION.KEY=VALUE]... [--secret KEY --from-env VAR]...
// Creates or updates DIR/DoziVuvaviRevav.ini for unattended runs, as the user who will run
// them: secrets are read from environment variables and stored in that user's protected form.
#include "shell/AppPaths.h"
#include "shell/ConsoleText.h"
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
    ConsoleText::write(
        stderr,
        u"Вызов: kxsettings ПАПКА [--set КЛЮЧ=ЗНАЧЕНИЕ]... [--set РАЗДЕЛ.КЛЮЧ=ЗНАЧЕНИЕ]...\n"
        u"                        [--secret КЛЮЧ --from-env ПЕРЕМЕННАЯ]...\n"
        u"Записывает ключи в файл настроек DoziVuvaviRevav.ini в ПАПКЕ (создаёт его).\n"
        u"КЛЮЧ относится к разделу \"settings\", если РАЗДЕЛ не указан (ComboInd.3=10;\n"
        u"ComboHeaders.3=ТЕКСТ: заголовок колонки 3, для которого сделано сопоставление).\n"
        u"Секреты (Pass, ConectionStringKX) берутся только из переменной окружения и\n"
        u"шифруются для пользователя, который запустил kxsettings.\n"
        u"LastUpdate хранит время изменения файла данных, прочитанного последним переносом;\n"
        u"запуск по расписанию переносит файл, если его время другое (пусто: всегда).\n"
        u"MaxRunSeconds (по умолчанию 43200) прерывает запуск по расписанию, который идёт\n"
        u"дольше. RunLockWait (по умолчанию 60) - сколько секунд ждать другой перенос в ту же\n"
        u"базу.\n"_s);
    return 2;
}

void fail(const QString& message) {
    ConsoleText::line(stderr, u"kxsettings: "_s + message);
}

// Ignores case, so "pass" and "PASS" count as secret keys too. Both loops in main rely on it:
// --set refuses these keys and --secret accepts no others.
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
        fail(u"папка не найдена: "_s + QDir::toNativeSeparators(folder));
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
            fail(key + u" — секрет: задайте его так: --secret "_s + key +
                 u" --from-env ПЕРЕМЕННАЯ"_s);
            return 2;
        }
        ini.write(section, key, value);
    }
    for (qsizetype i = 0; i < secretKeys.size(); ++i) {
        const SecretSource secret{secretKeys[i], secretVars[i]};
        if (!isSecretKey(secret.key)) {
            fail(secret.key + u" — не секрет: задайте его через --set"_s);
            return 2;
        }
        const QByteArray var = secret.variable.toLocal8Bit();
        if (!qEnvironmentVariableIsSet(var.constData())) {
            fail(u"переменная окружения не задана: "_s + secret.variable);
            return 1;
        }
        const QString plain = qEnvironmentVariable(var.constData());
        QString error;
        const QString stored = Secrets::protect(plain, &error);
        if (!plain.isEmpty() && stored.isEmpty()) {
            fail(u"не удалось зашифровать "_s + secret.key + u": "_s + error);
            return 1;
        }
        ini.write(Settings::kSection, secret.key, stored);
    }

    QString error;
    if (!ini.save(path, &error)) {
        fail(u"не удалось записать "_s + QDir::toNativeSeparators(path) + u": "_s + error);
        return 1;
    }
    ConsoleText::line(stdout, QDir::toNativeSeparators(path));
    return 0;
}
