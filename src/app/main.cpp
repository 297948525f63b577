#include "shell/AppPaths.h"
#include "shell/AppState.h"
#include "shell/CommandLine.h"
#include "shell/OperationLog.h"
#include "shell/SingleInstance.h"
#include "windows/QtTranslations.h"
#include "windows/TForm1.h"
#include "workspace/RunDeadline.h"

#include <QApplication>
#include <QLocale>
#include <cstdio>
#include <cstdlib>
#include <optional>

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
        // The interactive start has raised the first window. An unattended one leaves a
        // line in the day's log (one append, beside the first instance's saves) and a
        // code of its own for the scheduler.
        if (!CommandLine::parse(QCoreApplication::arguments()).autoMode)
            return ExitCode::Done;
        const QString line = u"Автоматический запуск не выполнен: программа уже запущена"_s;
        std::fprintf(stderr, "%s (%s)\n", qPrintable(line), qPrintable(instanceName));
        const QString dt = OperationLog::DateTag();
        if (!OperationLog::Append({line}, dt).ok)
            return ExitCode::LogNotWritten;
        return ExitCode::AnotherInstance;
    }

    TForm1 form;
    // Every writing run is recorded beside the settings and the logs.
    form.workspace().journalFile =
        AppPaths::executableDirWithSeparator() + u"kximport-journal.db"_s;
    guard.becomeFirst(quint32(form.winId()), [&form] { form.raiseToFront(); });
    form.startUp(QCoreApplication::arguments());
    std::optional<RunDeadline> deadline;
    if (form.workspace().state.AutoMode)
        deadline.emplace(form.workspace(),
                         std::chrono::seconds(form.workspace().state.MaxRunSeconds));
    const int rc = app.exec();
    deadline.reset();
    if (rc != 0)
        return rc;
    return unattendedExitCode(form.workspace().state);
}
