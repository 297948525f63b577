// Reads sheet N of a workbook into a WorkingTable and touches every cell, like the program's
// loading flow. Usage: xls_read FILE.xls [N]. Prints rows, cells and characters to stderr.
#include "source/WorkingTable.h"
#include "source/readers/ReaderError.h"
#include "source/readers/xls/XlsReader.h"

#include <QCoreApplication>
#include <QLocale>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    if (argc < 2) {
        std::fprintf(stderr, "usage: xls_read FILE.xls [SHEET]\n");
        return 2;
    }
    WorkingTable table;
    try {
        XLSImport(QString::fromLocal8Bit(argv[1]), argc > 2 ? std::atoi(argv[2]) : 1, table);
    } catch (const ReaderError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    long long cells = 0, chars = 0;
    for (int r = 0; r < table.rowCount(); ++r)
        for (int c = 0; c < table.columnCount(); ++c) {
            const QString s = table.cell(c, r);
            if (!s.isEmpty()) {
                ++cells;
                chars += s.size();
            }
        }
    std::fprintf(stderr, "rows %d cells %lld chars %lld\n", table.rowCount(), cells, chars);
    return 0;
}
