#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

namespace xls {

// A compound file (structured storage) held in memory, read strictly: every sector chain is
// checked for range, cycles and length against the file before a stream is copied out.
// Failures raise ReaderError with a message for the operator.
class CompoundFile {
public:
    explicit CompoundFile(QByteArray bytes);

    // The bytes of the stream with this name (compared without regard to case), or nothing.
    std::optional<QByteArray> stream(const QString& name) const;
    bool hasStream(const QString& name) const;

private:
    struct Entry {
        QString name;
        quint8 type = 0;
        quint32 start = 0;
        quint64 size = 0;
    };

    const char* sector(quint32 id) const;
    std::vector<quint32> chain(quint32 start, const std::vector<quint32>& table, quint64 limit,
                               const char* what) const;
    QByteArray readChain(const std::vector<quint32>& sectors, int sectorSize, quint64 size,
                         const QByteArray* base) const;
    const Entry* find(const QString& name) const;

    QByteArray m_bytes;
    int m_sectorSize = 512;
    quint32 m_sectorCount = 0;
    quint32 m_miniCutoff = 4096;
    std::vector<quint32> m_fat;
    std::vector<quint32> m_miniFat;
    std::vector<Entry> m_entries;
    QByteArray m_miniStream;
};

} // namespace xls
