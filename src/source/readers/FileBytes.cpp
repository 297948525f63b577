#include "source/readers/FileBytes.h"

#include <QFile>
#include <cstdlib>
#include <cstring>
#include <new>

#ifdef __linux__
#include <sys/mman.h>
#endif

#ifdef Q_OS_WIN
#include <qt_windows.h>
#endif

namespace FileBytes {

#ifdef Q_OS_WIN

std::optional<QByteArray> read(const QString& path) {
    // Spelled out rather than left to QFile so that the sharing flags are explicit.
    HANDLE h =
        CreateFileW(reinterpret_cast<LPCWSTR>(path.utf16()), GENERIC_READ,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return std::nullopt;
    QByteArray bytes;
    LARGE_INTEGER size{};
    if (GetFileSizeEx(h, &size) && size.QuadPart > 0 && size.QuadPart < (qint64(1) << 31))
        bytes.reserve(qsizetype(size.QuadPart));
    char buffer[1 << 16];
    DWORD got = 0;
    bool ok = true;
    while ((ok = ReadFile(h, buffer, sizeof buffer, &got, nullptr)) && got > 0)
        bytes.append(buffer, qsizetype(got));
    CloseHandle(h);
    if (!ok)
        return std::nullopt;
    return bytes;
}

#else

std::optional<QByteArray> read(const QString& path) {
    // POSIX files carry no share modes; read to the end rather than to the size seen at
    // open, since a writer may still be appending.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return std::nullopt;
    // One read for the size seen at open, straight into the result, then on to the end.
    QByteArray bytes;
    const qint64 size = file.size();
    if (size > 0 && size < (qint64(1) << 31))
        bytes.resize(qsizetype(size));
    qsizetype have = 0;
    while (have < bytes.size()) {
        const qint64 got = file.read(bytes.data() + have, bytes.size() - have);
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            break;
        have += qsizetype(got);
    }
    bytes.truncate(have);
    char buffer[1 << 16];
    for (;;) {
        const qint64 got = file.read(buffer, sizeof buffer);
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            break;
        bytes.append(buffer, qsizetype(got));
    }
    return bytes;
}

#endif

void Large::Free::operator()(char* p) const {
    std::free(p);
}

std::optional<Large> Large::read(const QString& path) {
#ifdef __linux__
    constexpr qsizetype kPage = qsizetype(2) << 20;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return std::nullopt;
    const qint64 size = file.size();
    if (size > 0 && size < (qint64(1) << 31)) {
        Large out;
        // Room for the size seen at open and a little more; a file still growing past
        // that falls back to the plain read.
        const qsizetype room = (qsizetype(size) + (1 << 16) + kPage - 1) / kPage * kPage;
        out.m_data.reset(static_cast<char*>(std::aligned_alloc(kPage, std::size_t(room))));
        if (out.m_data) {
            madvise(out.m_data.get(), std::size_t(room), MADV_HUGEPAGE);
            qsizetype have = 0;
            for (;;) {
                const qint64 got = file.read(out.m_data.get() + have, room - have);
                if (got < 0)
                    return std::nullopt;
                if (got == 0)
                    break;
                have += qsizetype(got);
                if (have == room)
                    break;
            }
            if (have < room) {
                out.m_size = have;
                return out;
            }
        }
    }
#endif
    std::optional<QByteArray> plain = FileBytes::read(path);
    if (!plain)
        return std::nullopt;
    Large out;
    out.m_size = plain->size();
    out.m_data.reset(
        static_cast<char*>(std::malloc(std::size_t(std::max<qsizetype>(out.m_size, 1)))));
    if (!out.m_data)
        throw std::bad_alloc();
    std::memcpy(out.m_data.get(), plain->constData(), std::size_t(out.m_size));
    return out;
}

} // namespace FileBytes
