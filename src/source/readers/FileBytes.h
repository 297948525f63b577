#pragma once

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>

// Reads a data file whole, as the readers need it. The file is opened for reading only and
// shared with writers and deleters, so a list still held open by the program that exports
// it (a spreadsheet, an HR system) can be read.
namespace FileBytes {

// The file's bytes, or nothing when it cannot be opened or read.
std::optional<QByteArray> read(const QString& path);

// The same in memory of its own, in large pages where the system has them (faster for
// lists of many megabytes); bytes() is valid while the object lives.
class Large {
public:
    static std::optional<Large> read(const QString& path);
    QByteArray bytes() const { return QByteArray::fromRawData(m_data.get(), m_size); }

private:
    struct Free {
        void operator()(char* p) const;
    };
    std::unique_ptr<char, Free> m_data;
    qsizetype m_size = 0;
};

} // namespace FileBytes
