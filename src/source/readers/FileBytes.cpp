#include "source/readers/FileBytes.h"

#include <QFile>

#ifdef Q_OS_WIN
#include <qt_windows.h>
#endif

namespace FileBytes {

#ifdef Q_OS_WIN

std::optional<QByteArray> read(const QString& path) {
    // Spelled out rather than left to QFile so that the sharing flags are explicit.
    HANDLE h = CreateFileW(reinterpret_cast<LPCWSTR>(path.utf16()), GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN,
                           nullptr);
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

} // namespace FileBytes
