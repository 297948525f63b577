#pragma once

#include <QtGlobal>

// A full disk without a mount: while it lives, no file of this process grows past `bytes`
// (RLIMIT_FSIZE, with SIGXFSZ ignored). A write across the limit is cut short and the next
// one fails, as when a disk fills half way. Unix only: elsewhere available() is false.
// Set it around the writes under test only: the test's own output files are limited too.
class FileSizeLimit {
public:
    explicit FileSizeLimit(qint64 bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool available() const { return m_set; }

private:
    bool m_set = false;
    unsigned long long m_previous = 0;
    void (*m_previousHandler)(int) = nullptr;
};
