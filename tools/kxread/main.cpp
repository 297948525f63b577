// kxread FILE [--sheet N]: prints a data file as the program reads it, one JSON object:
// {"rows": R, "cols": C, "cells": [[...], ...], "pictures": [...]}.
// kxread FILE.xls --sheets: the workbook's sheet names as a JSON array.
// kxread FILE [--sheet N] --header-rows H: the header row a stored mapping is matched
// against with HeadrLine H (the file's row H, trimmed, as the settings hold headers) as a
// JSON array; [] for H 0, where nothing is matched.
// A reader's error goes to standard error with exit status 1.
#include "TableJson.h"
#include "shell/ConsoleText.h"
#include "source/ColumnHeaders.h"
#include "source/WorkingTable.h"
#include "source/readers/FileReader.h"
#include "source/readers/ReaderError.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QLocale>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#ifdef Q_OS_WIN
#include <fcntl.h>
#include <io.h>
#endif

using namespace Qt::Literals::StringLiterals;

int main(int argc, char** argv) {
#ifdef Q_OS_WIN
    // The same bytes as on every other system: no CR before each LF.
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption sheetOption(u"sheet"_s, u"Sheet number (0 is the first)."_s, u"N"_s);
    const QCommandLineOption sheetsOption(u"sheets"_s, u"Print the workbook's sheet names."_s);
    const QCommandLineOption headerOption(
        u"header-rows"_s, u"Print the header row matched with HeadrLine H."_s, u"H"_s);
    parser.addOption(sheetOption);
    parser.addOption(sheetsOption);
    parser.addOption(headerOption);
    parser.addPositionalArgument(u"FILE"_s, u"The data file."_s);
    bool ok = parser.parse(app.arguments()) && parser.positionalArguments().size() == 1;
    int sheet = 0;
    if (ok && parser.isSet(sheetOption))
        sheet = parser.value(sheetOption).toInt(&ok);
    int headerRows = -1;
    if (ok && parser.isSet(headerOption)) {
        headerRows = parser.value(headerOption).toInt(&ok);
        ok = ok && headerRows >= 0 && headerRows <= 4;
    }
    if (!ok) {
        ConsoleText::write(
            stderr,
            u"Вызов: kxread ФАЙЛ [--sheet N] [--header-rows 0..4] | kxread ФАЙЛ.xls --sheets\n"
            u"Печатает файл данных так, как его читает kximport (ячейки в JSON, UTF-8).\n"_s);
        return 2;
    }
    const QString file = parser.positionalArguments().constFirst();
    const bool sheets = parser.isSet(sheetsOption);
    WorkingTable table;
    try {
        const std::unique_ptr<FileReader> reader = FileReader::open(file);
        if (sheets) {
            writeStringArrayJson(reader ? reader->sheetNames() : QStringList(), stdout);
            return 0;
        }
        if (!reader) {
            ConsoleText::line(stderr, u"Файлы этого типа программа не читает: "_s + file);
            return 1;
        }
        reader->load(std::max(sheet, 1) - 1, table); // sheet 0 is the first too
    } catch (const ReaderError& e) {
        // The reader's message is the system's own text, as the main window shows it.
        ConsoleText::line(stderr, u"Ошибка чтения файла "_s + file + u": "_s + e.message());
        return 1;
    }
    if (headerRows >= 0) {
        table.insertRow(0); // the mapping row, as the program loads the file
        writeStringArrayJson(ColumnHeaders::headerRow(table, headerRows), stdout);
        return 0;
    }
    writeTableJson(table, stdout);
    return 0;
}
