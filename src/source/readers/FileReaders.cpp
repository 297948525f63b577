/*
 * Loads a file in one call by looking up its lower-cased suffix in a table of captureless lambdas,
 * which bring the differing reader signatures to one shape. Only the xls entry passes the sheet
 * number on; the others drop it. Nothing is kept between calls, so each one starts again from the
 * path.
 */
#include "source/readers/FileReaders.h"

#include "source/readers/CsvReader.h"
#include "source/readers/XlsxReader.h"
#include "source/readers/XmlReader.h"
#include "source/readers/xls/XlsReader.h"

#include <QFileInfo>
#include <array>

using namespace Qt::Literals::StringLiterals;

namespace {

struct Reader {
    QStringView suffix;
    void (*load)(const QString& path, WorkingTable& table, int sheet);
};

// One entry per extension.
const std::array kReaders{
    Reader{u"xls", [](const QString& p, WorkingTable& t, int sheet) { XLSImport(p, sheet, t); }},
    Reader{u"xlsx", [](const QString& p, WorkingTable& t, int) { XlsxReader::load(p, t); }},
    Reader{u"csv", [](const QString& p, WorkingTable& t, int) { CsvReader::load(p, t); }},
    Reader{u"xml", [](const QString& p, WorkingTable& t, int) { XmlReader::load(p, t); }},
};

const Reader* readerFor(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    for (const Reader& r : kReaders)
        if (r.suffix == suffix)
            return &r;
    return nullptr;
}

} // namespace

namespace FileReaders {

bool canLoad(const QString& path) {
    return readerFor(path) != nullptr;
}

bool load(const QString& path, WorkingTable& table, int sheet) {
    const Reader* reader = readerFor(path);
    if (!reader)
        return false;
    reader->load(path, table, sheet);
    return true;
}

bool hasSheetChoice(const QString& path) {
    return QFileInfo(path).suffix().toLower() == u"xls"_s;
}

QStringList sheetNames(const QString& path) {
    // Decided by the suffix alone, so LoadSheetNames is not called for a path of another format.
    if (!hasSheetChoice(path))
        return {};
    return LoadSheetNames(path);
}

} // namespace FileReaders
