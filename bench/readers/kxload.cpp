// kxload FILE: loads FILE as "Открыть файл" does and reads every cell's text, like the
// peers of run.sh; prints rows, columns, non-empty cells and characters to standard error.
#include "source/WorkingTable.h"
#include "source/readers/FileReader.h"
#include "source/readers/ReaderError.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: kxload FILE\n");
        return 2;
    }
    WorkingTable table;
    try {
        const auto reader = FileReader::open(QString::fromLocal8Bit(argv[1]));
        if (!reader)
            return 2;
        reader->load(0, table);
    } catch (const ReaderError& e) {
        std::fprintf(stderr, "%s\n", e.message().toUtf8().constData());
        return 1;
    }
    long long cells = 0, chars = 0;
    for (int r = 0; r < table.rowCount(); ++r)
        for (int c = 0; c < table.columnCount(); ++c) {
            const QStringView v = table.cellView(c, r);
            cells += !v.isEmpty();
            chars += v.size();
        }
    std::fprintf(stderr, "rows %d columns %d cells %lld chars %lld\n", table.rowCount(),
                 table.columnCount(), cells, chars);
    return 0;
}
