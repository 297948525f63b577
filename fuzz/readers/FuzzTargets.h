#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// What one input gave: the reader's error (with the table as far as it was read) or a
// table. Reader errors are the expected outcome for bad input; anything else (a crash, a
// sanitizer report, another exception) is a bug.
struct ReadOutcome {
    bool readerError = false;
    int rows = 0;
    int columns = 0;
    // "error" or "table ROWSxCOLUMNS".
    std::string text() const;
};

// One entry per reader: feeds the bytes to the reader's in-memory load and reads every
// cell inside the counts. Shared by the libFuzzer targets and the corpus replay test.
ReadOutcome readCsv(const std::uint8_t* data, std::size_t size);
ReadOutcome readXml(const std::uint8_t* data, std::size_t size);
ReadOutcome readXlsx(const std::uint8_t* data, std::size_t size);
// An XML part read by the plain scanner and by the full parser: where the scanner does not
// decline, both must give the same events and the same outcome.
int fuzzPlainXml(const std::uint8_t* data, std::size_t size);
