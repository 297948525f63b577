// import_in_window DIR [--stop-after-ms N]
// The interactive import in the main window (offscreen) of DIR, a folder prepared as for an
// unattended run (its settings file with the connection string, FilePath and the mapping):
// the start sequence connects and loads the data file, then "Перенести данные" is pressed;
// prints "import <seconds>" (the press to the end of the run). With --stop-after-ms N,
// "Остановить перенос" is pressed N ms after the start and "stop <seconds>" gives the time
// from that moment to the end of the run, the wait an operator sees.
#include "shell/AppPaths.h"
#include "windows/TForm1.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QToolButton>
#include <cstdio>

using namespace Qt::Literals::StringLiterals;

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 2)
        return 2;
    const qsizetype stopAt = args.indexOf(u"--stop-after-ms"_s);
    const int stopAfterMs = stopAt > 0 ? args.value(stopAt + 1).toInt() : -1;

    AppPaths::setExecutableDir(args[1]);
    TForm1 form;
    form.startUp({u"kximport"_s}, true);
    Workspace& ws = form.workspace();
    QElapsedTimer wait;
    wait.start();
    while (!(ws.db.isOpen() && ws.table.rowCount() > 1) && wait.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    if (!ws.db.isOpen() || ws.table.rowCount() < 2) {
        std::fprintf(stderr, "the window did not connect and load the data file\n");
        return 1;
    }

    QElapsedTimer t;
    qint64 stopPressed = -1;
    if (stopAfterMs >= 0)
        QTimer::singleShot(stopAfterMs, &form, [&] {
            stopPressed = stopAfterMs; // the moment it was due, not when the loop let it run
            form.findChild<QToolButton*>(u"RzToolButton2"_s)->click();
        });
    t.start();
    form.findChild<QToolButton*>(u"RzToolButton1"_s)->click();
    const qint64 ended = t.elapsed();
    std::printf("import %.3f\n", ended / 1000.0);
    if (stopAfterMs >= 0)
        std::printf("stop %.3f\n", stopPressed < 0 ? -1.0 : (ended - stopPressed) / 1000.0);
    return 0;
}
