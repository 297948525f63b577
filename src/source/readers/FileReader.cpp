/*
 * Chooses a reader object by the lower-cased suffix of a path, using a constant table. The
 * single-sheet formats share a template that only remembers the path, so nothing of the file is
 * touched before load(), while the xls entry hands over to a factory of its own.
 */
#include "source/readers/FileReader.h"

#include "source/readers/csv/CsvReader.h"
#include "source/readers/xls/XlsReader.h"
#include "source/readers/xlsx/XlsxReader.h"
#include "source/readers/xml/XmlReader.h"

#include <QFileInfo>
#include <array>

namespace {

// A format without a sheet choice: the file is read by each load.
template <void (*Load)(const QString&, WorkingTable&)> class SingleSheet : public FileReader {
public:
    explicit SingleSheet(QString path) : m_path(std::move(path)) {}
    void load(int, WorkingTable& table) override { Load(m_path, table); }

private:
    QString m_path;
};

// With Load as a template argument each instantiation is a plain function, whose address fits the
// table's open pointer.
template <void (*Load)(const QString&, WorkingTable&)>
std::unique_ptr<FileReader> openSingle(const QString& path) {
    return std::make_unique<SingleSheet<Load>>(path);
}

struct Format {
    QStringView suffix;
    std::unique_ptr<FileReader> (*open)(const QString& path);
};

const std::array kFormats{
    Format{u"xls", xls::openWorkbook},
    Format{u"xlsx", openSingle<XlsxReader::load>},
    Format{u"csv", openSingle<CsvReader::load>},
    Format{u"xml", openSingle<XmlReader::load>},
};

const Format* formatOf(const QString& path) {
    // suffix() is what follows the last dot: "a.b.XLSX" gives "xlsx", and a name without a dot
    // matches no entry.
    const QString suffix = QFileInfo(path).suffix().toLower();
    for (const Format& f : kFormats)
        if (f.suffix == suffix)
            return &f;
    return nullptr;
}

} // namespace

std::unique_ptr<FileReader> FileReader::open(const QString& path) {
    const Format* format = formatOf(path);
    return format ? format->open(path) : nullptr;
}

bool FileReader::canOpen(const QString& path) {
    return formatOf(path) != nullptr;
}
