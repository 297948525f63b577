// open_to_paint FILE [--reader-only]
// Times "Открыть файл" on FILE in the main window (offscreen) until the grid has painted
// and then until it has painted its last row; --reader-only times the reader alone on a
// bare table, the floor the window is compared with. Prints "<phase> <seconds>" lines.
#include "shell/AppPaths.h"
#include "source/WorkingTable.h"
#include "source/readers/FileReader.h"
#include "windows/TForm1.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTableView>
#include <QTemporaryDir>
#include <cstdio>

using namespace Qt::Literals::StringLiterals;

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 2)
        return 2;
    const QString file = args[1];
    QElapsedTimer t;

    if (args.contains(u"--reader-only"_s)) {
        WorkingTable table;
        t.start();
        if (const auto reader = FileReader::open(file))
            reader->load(0, table);
        std::printf("reader %.3f\n", t.elapsed() / 1000.0);
        return 0;
    }

    QTemporaryDir dir;
    AppPaths::setExecutableDir(dir.path());
    TForm1 form;
    form.startUp({u"kximport"_s}, true);
    QCoreApplication::processEvents();
    Workspace& ws = form.workspace();
    ws.state.FilePath = file;
    auto* grid = form.findChild<QTableView*>(u"AdvStringGrid1"_s);

    t.start();
    ws.commands.openFile();
    grid->viewport()->repaint();
    std::printf("open-to-paint %.3f\n", t.elapsed() / 1000.0);
    t.restart();
    grid->scrollToBottom();
    grid->viewport()->repaint();
    std::printf("scroll-to-last %.3f\n", t.elapsed() / 1000.0);
    return 0;
}
