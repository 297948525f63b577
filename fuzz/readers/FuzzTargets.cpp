#include "FuzzTargets.h"

#include "source/WorkingTable.h"
#include "source/readers/ReaderError.h"
#include "source/readers/csv/CsvReader.h"
#include "source/readers/xlsx/XlsxReader.h"
#include "source/readers/xml/XmlReader.h"

#include <QBuffer>
#include <QByteArray>
#include <cstdlib>

namespace {

template <typename Load> int run(const std::uint8_t* data, std::size_t size, Load load) {
    WorkingTable table;
    try {
        load(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)), table);
    } catch (const ReaderError&) {
    }
    // Every cell inside the counts must be readable.
    for (int r = 0; r < table.rowCount() && r < 1000; ++r)
        for (int c = 0; c < table.columnCount() && c < 1000; ++c)
            (void)table.cellView(c, r);
    return 0;
}

} // namespace

int fuzzCsv(const std::uint8_t* data, std::size_t size) {
    run(data, size, [](QByteArray b, WorkingTable& t) { CsvReader::loadBytes(std::move(b), t); });
    // Read in small windows, the same input must give the same table.
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    WorkingTable whole, windowed;
    bool wholeFailed = false, windowedFailed = false;
    try {
        CsvReader::loadBytes(bytes, whole);
    } catch (const ReaderError&) {
        wholeFailed = true;
    }
    QBuffer device(&bytes);
    device.open(QIODevice::ReadOnly);
    try {
        CsvReader::loadDevice(device, windowed, 4 + qsizetype(size % 61));
    } catch (const ReaderError&) {
        windowedFailed = true;
    }
    if (wholeFailed != windowedFailed || whole.rowCount() != windowed.rowCount() ||
        whole.columnCount() != windowed.columnCount())
        std::abort();
    for (int r = 0; r < whole.rowCount(); ++r)
        for (int c = 0; c < whole.columnCount(); ++c)
            if (whole.cellView(c, r) != windowed.cellView(c, r))
                std::abort();
    return 0;
}
int fuzzXml(const std::uint8_t* data, std::size_t size) {
    return run(data, size, [](QByteArray b, WorkingTable& t) { XmlReader::loadBytes(b, t); });
}
int fuzzXlsx(const std::uint8_t* data, std::size_t size) {
    return run(data, size,
               [](QByteArray b, WorkingTable& t) { XlsxReader::loadBytes(std::move(b), t); });
}
