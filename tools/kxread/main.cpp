// kxread FILE [--sheet N]: prints a data file as the program reads it, one JSON object:
// {"rows": R, "cols": C, "cells": [[...], ...], "pictures": [...]}.
// kxread FILE.xls --sheets: the workbook's sheet names as a JSON array.
// A reader's error goes to standard error with exit status 1.
#include "TableJson.h"
#include "source/WorkingTable.h"
#include "source/readers/FileReaders.h"
#include "source/readers/ReaderError.h"

#include <QCoreApplication>
#include <QLocale>
#include <QStringList>
#include <cstdio>

using namespace Qt::Literals::StringLiterals;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    QString file;
    int sheet = 0;
    bool sheets = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == u"--sheets") {
            sheets = true;
        } else if (args[i] == u"--sheet" && i + 1 < args.size()) {
            bool ok = false;
            sheet = args[++i].toInt(&ok);
            if (!ok)
                file.clear(), i = args.size();
        } else if (file.isEmpty()) {
            file = args[i];
        } else {
            file.clear();
            break;
        }
    }
    if (file.isEmpty()) {
        std::fprintf(stderr, "usage: kxread FILE [--sheet N] | kxread FILE.xls --sheets\n");
        return 2;
    }
    if (sheets) {
        try {
            writeStringArrayJson(FileReaders::sheetNames(file), stdout);
        } catch (const ReaderError& e) {
            std::fprintf(stderr, "%s\n", e.message().toUtf8().constData());
            return 1;
        }
        return 0;
    }
    WorkingTable table;
    try {
        if (!FileReaders::load(file, table, sheet)) {
            std::fprintf(stderr, "%s\n", qPrintable(u"No reader for the file "_s + file));
            return 1;
        }
    } catch (const ReaderError& e) {
        std::fprintf(stderr, "%s\n", e.message().toUtf8().constData());
        return 1;
    }
    writeTableJson(table, stdout);
    return 0;
}
