#pragma once

#include <cstddef>
#include <cstdint>

// One entry per reader: feeds the bytes to the reader's in-memory load. Reader errors are
// the expected outcome for bad input; anything else (a crash, a sanitizer report) is a bug.
// Shared by the libFuzzer targets and the corpus replay test.
int fuzzCsv(const std::uint8_t* data, std::size_t size);
int fuzzXml(const std::uint8_t* data, std::size_t size);
int fuzzXlsx(const std::uint8_t* data, std::size_t size);
// An XML part read by the plain scanner and by the full parser: where the scanner does not
// decline, both must give the same events and the same outcome.
int fuzzPlainXml(const std::uint8_t* data, std::size_t size);
