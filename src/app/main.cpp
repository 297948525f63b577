#include "shell/CommandLine.h"
#include "shell/OperationLog.h"
#include "shell/SingleInstance.h"
#include "windows/QtTranslations.h"
#include "windows/TForm1.h"

#include <QApplication>
#include <QLocale>
#include <cstdio>
#include <cstdlib>

using namespace Qt::Literals::StringLiterals;

namespace {

// A scheduled run on a server has no display: use the offscreen platform there.
void chooseHeadlessPlatform(int argc, char** argv) {
    if (argc < 2 || !CommandLine::isUnattendedSwitch(QString::fromLocal8Bit(argv[1])))
        return;
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
}

} // namespace

int main(int argc, char** argv) {
    chooseHeadlessPlatform(argc, argv);
    QApplication app(argc, argv);
    // The standard dialogs and menus speak the operator's language.
    installQtTranslations(app, QLocale::system());

    const QString instanceName =
        SingleInstance::nameForExecutable(QCoreApplication::applicationFilePath());
    SingleInstance guard(instanceName);
    if (guard.anotherInstanceRuns()) {
        // A scheduler sees exit code 0 either way; the line tells it the import never ran.
        // A window program has no console: the day's log gets the line too.
        if (CommandLine::parse(QCoreApplication::arguments()).autoMode) {
            const QString line = u"Автоматический запуск не выполнен: уже работает другой "
                                 u"экземпляр программы "_s +
                                 instanceName;
            std::fprintf(stderr, "%s\n", qPrintable(line));
            OperationLog::Append({OperationLog::StartLine(), line}, OperationLog::DateTag());
        }
        return 0;
    }

    TForm1 form;
    guard.becomeFirst(quint32(form.winId()), [&form] { form.raiseToFront(); });
    form.startUp(QCoreApplication::arguments());
    return app.exec();
}
