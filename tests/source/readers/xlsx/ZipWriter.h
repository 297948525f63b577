#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

// Builds small zip packages in memory for reader tests: stored entries, and deflated ones
// made of one prefix and a filler repeated to a given size (decompression bombs), with the
// size in the directory set to the truth or to a lie.
class ZipWriter {
public:
    void addStored(const QString& name, const QByteArray& data);
    // prefix + `filler` bytes repeated until `inflated` bytes; `declared` is the size the
    // directory states (-1: the true size).
    void addDeflatedFill(const QString& name, const QByteArray& prefix, char filler,
                         qint64 inflated, qint64 declared = -1);
    QByteArray finish() const;

private:
    struct Entry {
        QByteArray name;
        quint16 method;
        quint32 crc;
        quint32 compressedSize;
        quint32 size;
        quint32 offset;
    };
    void add(const QString& name, quint16 method, quint32 crc, const QByteArray& data,
             quint32 size);
    QByteArray m_data;
    std::vector<Entry> m_entries;
};
