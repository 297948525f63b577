/*
 * Runs the CSV, XML and XLSX readers on raw bytes and reports each result as an error flag with
 * the table's counts. These three entries go through run, which loads into a fresh table and then
 * reads cells back. The CSV entry also loads the input twice more, whole and in small windows, and
 * aborts when the tables differ. The plain XML entry parses the same bytes with two recorders, one
 * full and one plain, and compares the event text they collect.
 */
#include "FuzzTargets.h"

#include "source/WorkingTable.h"
#include "source/readers/ReaderError.h"
#include "source/readers/SaxParser.h"
#include "source/readers/csv/CsvReader.h"
#include "source/readers/xlsx/XlsxReader.h"
#include "source/readers/xml/XmlReader.h"

#include <QBuffer>
#include <QByteArray>
#include <cstdlib>
#include <string>

namespace {

template <typename Load> ReadOutcome run(const std::uint8_t* data, std::size_t size, Load load) {
    WorkingTable table;
    ReadOutcome outcome;
    try {
        load(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)), table);
    } catch (const ReaderError&) {
        // Only ReaderError is absorbed; another exception leaves run. What was loaded before the
        // error stays in the table and is read below as well.
        outcome.readerError = true;
    }
    // Every cell inside the counts must be readable.
    for (int r = 0; r < table.rowCount() && r < 1000; ++r)
        for (int c = 0; c < table.columnCount() && c < 1000; ++c)
            (void)table.cellView(c, r);
    outcome.rows = table.rowCount();
    outcome.columns = table.columnCount();
    return outcome;
}

// Writes every event as a line, with the attributes the workbook parts read.
class Recorder : public SaxParser {
public:
    std::string events;

protected:
    void startElement(std::string_view name) override {
        events += "<";
        events += name;
        for (const char* a : {"r", "t", "s", "Id", "Type", "Target", "TargetMode", "numFmtId",
                              "formatCode", "date1904", "activeTab"}) {
            // An attribute with an empty value is written like a missing one, so that difference
            // does not show in the events.
            const std::string_view v = attribute(a);
            if (!v.empty())
                events.append(" ").append(a).append("=").append(v);
        }
        if (const std::string_view id = attribute("id", true); !id.empty())
            events.append(" :id=").append(id);
        events += "\n";
    }
    void endElement(std::string_view name) override {
        events.append("</").append(name).append("\n");
    }
    void characters(std::string_view s) override {
        // Text may come in pieces: only the joined text counts.
        if (!events.empty() && events.back() != '\n' && events.ends_with("\"")) {
            // The closing quote is taken off and put back after the new piece: "ab" then "cd"
            // becomes "abcd", however the chunks split the text.
            events.pop_back();
            events.append(s).append("\"");
            return;
        }
        events.append("\"").append(s).append("\"");
    }
};

// The events of a parse in chunks of `chunk` bytes; false when it failed.
bool record(Recorder& r, const char* data, std::size_t size, std::size_t chunk, bool plain) {
    if (plain)
        r.scanPlain();
    try {
        // chunk must not be zero or the loop would never advance. The last piece is shortened: 10
        // bytes in chunks of 4 go in as 4, 4 and 2.
        for (std::size_t at = 0; at < size; at += chunk)
            r.feed(data + at, qsizetype(std::min(chunk, size - at)));
        r.finish();
    } catch (const ReaderError&) {
        return false;
    }
    return true;
}

} // namespace

int fuzzPlainXml(const std::uint8_t* data, std::size_t size) {
    const char* text = reinterpret_cast<const char*>(data);
    Recorder full;
    const bool fullOk = record(full, text, size, 1 << 16, false);
    // Small chunks cut tokens and sequences anywhere.
    const std::size_t chunk = 1 + size % 23;
    // The chunk is 1 to 23 bytes and depends on the size alone, so a replayed input is cut the
    // same way: 50 bytes give 1 + 50 % 23 = 5.
    Recorder plain;
    bool plainOk;
    try {
        plainOk = record(plain, text, size, chunk, true);
    } catch (const PlainXmlScanner::Declined&) {
        return 0; // left to the full parser
    }
    if (!plainOk || !fullOk || plain.events != full.events)
        std::abort();
    return 0;
}

std::string ReadOutcome::text() const {
    return readerError ? "error" : "table " + std::to_string(rows) + "x" + std::to_string(columns);
}

ReadOutcome readCsv(const std::uint8_t* data, std::size_t size) {
    const ReadOutcome outcome = run(
        data, size, [](QByteArray b, WorkingTable& t) { CsvReader::loadBytes(std::move(b), t); });
    // Read in small windows, the same input must give the same table.
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    WorkingTable whole, windowed;
    bool wholeFailed = false, windowedFailed = false;
    try {
        CsvReader::loadBytes(bytes, whole);
    } catch (const ReaderError&) {
        wholeFailed = true;
    }
    // The buffer reads bytes in place, so bytes has to outlive it and stay unchanged until the
    // load ends.
    QBuffer device(&bytes);
    device.open(QIODevice::ReadOnly);
    try {
        // The window is 4 to 64 bytes: 100 bytes of input give 4 + 100 % 61 = 43.
        CsvReader::loadDevice(device, windowed, 4 + qsizetype(size % 61));
    } catch (const ReaderError&) {
        windowedFailed = true;
    }
    // Counts are compared after a failure too, so both ways must stop with the same partial size.
    if (wholeFailed != windowedFailed || whole.rowCount() != windowed.rowCount() ||
        whole.columnCount() != windowed.columnCount())
        std::abort();
    for (int r = 0; r < whole.rowCount(); ++r)
        for (int c = 0; c < whole.columnCount(); ++c)
            if (whole.cellView(c, r) != windowed.cellView(c, r))
                std::abort();
    return outcome;
}
ReadOutcome readXml(const std::uint8_t* data, std::size_t size) {
    return run(data, size, [](QByteArray b, WorkingTable& t) { XmlReader::loadBytes(b, t); });
}
ReadOutcome readXlsx(const std::uint8_t* data, std::size_t size) {
    return run(data, size,
               [](QByteArray b, WorkingTable& t) { XlsxReader::loadBytes(std::move(b), t); });
}
