#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

struct zip;

// A zip package (an Office Open XML file) read from memory, with bounds against
// decompression bombs: the bytes actually inflated are counted per entry and in total, an
// entry may not inflate beyond its declared size, and a large entry may not inflate more
// than a fixed ratio of its compressed size. Every failure raises ReaderError with
// "Incorrect Excel file" (followed by the reason for a refused bomb).
class ZipPackage {
public:
    static constexpr qint64 kMaxEntryBytes = qint64(1) << 30;
    static constexpr qint64 kMaxTotalBytes = qint64(2) << 30;
    static constexpr qint64 kRatioFrom = qint64(64) << 20; // entries smaller than this: any ratio
    static constexpr qint64 kMaxRatio = 200;
    // Entries from this size on are inflated on a second thread while the sink reads.
    static constexpr qint64 kThreadFrom = qint64(4) << 20;

    explicit ZipPackage(QByteArray bytes);
    ~ZipPackage();
    ZipPackage(const ZipPackage&) = delete;
    ZipPackage& operator=(const ZipPackage&) = delete;

    bool contains(const QString& name) const;
    // Streams an entry's inflated bytes to `sink` in chunks, in order, on the calling thread.
    void read(const QString& name, const std::function<void(const char*, qsizetype)>& sink);
    QByteArray readAll(const QString& name);

private:
    QByteArray m_bytes; // the archive reads from here; it must outlive m_zip
    struct Closer {
        void operator()(zip* z) const;
    };
    std::unique_ptr<zip, Closer> m_zip;
    qint64 m_inflated = 0;
};
