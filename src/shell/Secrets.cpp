/*
 * Turns secrets into prefixed Base64 text for storage and back again. protect() picks the form by
 * platform: DPAPI on Windows, elsewhere a secretbox under a key from readKey(), which creates the
 * key file on first use. unprotect() picks the form by the prefix of the stored text and reports a
 * form of the other platform as unreadable; text without a known prefix goes to the legacy
 * decoder. Only protect() may create a key, since a new one could not open values that already
 * exist.
 */
#include "shell/Secrets.h"

#include "shell/LegacyScramble.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#ifdef Q_OS_WIN
#include <windows.h>
// wincrypt.h needs the types of windows.h.
#include <wincrypt.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace Qt::Literals::StringLiterals;

namespace Secrets {

namespace {

#ifndef Q_OS_WIN
// An empty key means failure, with the reason in error; a notice can accompany either outcome.
struct KeyResult {
    QByteArray key;
    QString error;
    QString notice; // the permissions were tightened
};

// The key file and its folder must be the user's own and closed to others. Modes that
// let others in (a copy left at 0666) are tightened when the user owns the file; a
// file or folder of another user, or a link, is refused. Empty when the file may be
// used; `notice` says what was tightened.
QString checkKeyPermissions(int fd, const QString& dir, QString& notice) {
    // The open descriptor is examined, not the path, so the checks and the later read concern the
    // same file even if the name is replaced meanwhile.
    struct stat fs {};
    if (::fstat(fd, &fs) != 0 || !S_ISREG(fs.st_mode))
        return u"файл ключа не является обычным файлом"_s;
    if (fs.st_uid != ::geteuid())
        return u"файл ключа принадлежит другому пользователю, ключ не используется"_s;
    struct stat ds {};
    const QByteArray dirName = QFile::encodeName(dir);
    if (::stat(dirName.constData(), &ds) != 0 || !S_ISDIR(ds.st_mode))
        return u"папка ключа недоступна"_s;
    if (ds.st_uid != ::geteuid())
        return u"папка ключа принадлежит другому пользователю, ключ не используется"_s;
    // Both owners have been checked by now, so modes are changed only on the user's own file and
    // folder.
    QStringList fixed;
    // 077 covers the group and other bits: 0644 leaves 044 and is tightened to 0600, while 0600
    // leaves 0 and stays as it is.
    if ((fs.st_mode & 077) != 0) {
        if (::fchmod(fd, 0600) != 0)
            return u"файл ключа доступен другим пользователям, права не исправить"_s;
        fixed << u"файл 0600"_s;
    }
    if ((ds.st_mode & 077) != 0) {
        if (::chmod(dirName.constData(), 0700) != 0)
            return u"папка ключа доступна другим пользователям, права не исправить"_s;
        fixed << u"папка 0700"_s;
    }
    if (!fixed.isEmpty())
        notice = u"Права доступа к ключу шифрования были шире нужного и исправлены ("_s +
                 fixed.join(u", "_s) + u")"_s;
    return {};
}

bool ensureSodium() {
    // The static runs the initialisation once per process; sodium_init() returns 1 when the
    // library is already initialised, which is also a success.
    static const bool ok = sodium_init() >= 0;
    return ok;
}

// Returns the existing key or, with `create`, makes one when the file cannot be opened. Without
// `create` a missing key is an error and nothing is written.
KeyResult readKey(bool create) {
    const QString path = keyFilePath();
    // O_NOFOLLOW makes the open fail with ELOOP when the last path component is a symbolic link;
    // that case is told apart below.
    const int rfd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (rfd >= 0) {
        QString notice;
        const QString refused = checkKeyPermissions(rfd, QFileInfo(path).absolutePath(), notice);
        // The spare byte exposes a file that is too long: it reads as one byte more than the key
        // size and is rejected, just like a short one.
        QByteArray k(crypto_secretbox_KEYBYTES + 1, Qt::Uninitialized);
        const ssize_t n = refused.isEmpty() ? ::read(rfd, k.data(), size_t(k.size())) : -1;
        ::close(rfd);
        if (!refused.isEmpty())
            return {{}, refused, {}};
        if (n != ssize_t(crypto_secretbox_KEYBYTES))
            return {{}, u"файл ключа повреждён"_s, notice};
        k.truncate(n);
        return {k, {}, notice};
    }
    // errno still belongs to the failed open, so no other call may come between the two.
    if (errno == ELOOP)
        return {{}, u"файл ключа является ссылкой, ключ не используется"_s, {}};
    if (!create)
        return {{}, u"ключ шифрования пользователя не найден"_s, {}};

    // An existing key that merely could not be opened also gets here with `create`, but is not
    // overwritten: link() below refuses a name that is taken.
    const QString dir = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(dir))
        return {{}, u"не удалось создать папку ключа"_s, {}};
    ::chmod(QFile::encodeName(dir).constData(), 0700);

    QByteArray k(crypto_secretbox_KEYBYTES, Qt::Uninitialized);
    randombytes_buf(k.data(), size_t(k.size()));
    // The key is written and synced under a temporary name and only then linked to its final one,
    // so a half-written key never appears under the final name.
    const QByteArray tmp = QFile::encodeName(path + u".tmp"_s);
    // The mode given to open() applies only to a newly created file; the fchmod() below also
    // covers a leftover temporary file.
    const int fd = ::open(tmp.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return {{}, u"не удалось создать файл ключа"_s, {}};
    ::fchmod(fd, 0600);
    const bool written =
        ::write(fd, k.constData(), size_t(k.size())) == k.size() && ::fsync(fd) == 0;
    ::close(fd);
    // link() fails when another process created the key first; then use that one.
    if (!written || ::link(tmp.constData(), QFile::encodeName(path).constData()) != 0) {
        ::unlink(tmp.constData());
        // The key was written but the link failed. Reading with create=false ends the recursion
        // after one step and reports an error if there is no usable key after all.
        if (written)
            return readKey(false);
        return {{}, u"не удалось записать файл ключа"_s, {}};
    }
    ::unlink(tmp.constData());
    return {k, {}, {}};
}
#endif

} // namespace

QString keyFilePath() {
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (base.isEmpty())
        base = QDir::homePath() + u"/.config"_s;
    return base + u"/kximport/secret.key"_s;
}

// Looks at the prefix only; true does not mean that the value can be decrypted here.
bool isProtected(const QString& stored) {
    return stored.startsWith(QString::fromUtf16(kSodiumPrefix)) ||
           stored.startsWith(QString::fromUtf16(kDpapiPrefix));
}

QString protect(const QString& plain, QString* error) {
    // Returns before any key is touched, so saving an empty secret creates no key file. An empty
    // result therefore means failure only when `plain` was not empty.
    if (plain.isEmpty())
        return {};
    const QByteArray clear = plain.toUtf8();
#ifdef Q_OS_WIN
    // DATA_BLOB has no const form, hence the cast; the input is only read.
    DATA_BLOB in{DWORD(clear.size()), reinterpret_cast<BYTE*>(const_cast<char*>(clear.data()))};
    DATA_BLOB out{};
    if (!CryptProtectData(&in, L"kximport", nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                          &out)) {
        if (error)
            *error = u"DPAPI отказал в шифровании"_s;
        return {};
    }
    // DPAPI allocates the output buffer, so it is copied first and then released with LocalFree().
    const QByteArray blob(reinterpret_cast<const char*>(out.pbData), int(out.cbData));
    LocalFree(out.pbData);
    return QString::fromUtf16(kDpapiPrefix) + QString::fromLatin1(blob.toBase64());
#else
    if (!ensureSodium()) {
        if (error)
            *error = u"библиотека шифрования не запустилась"_s;
        return {};
    }
    const KeyResult key = readKey(true);
    if (key.key.isEmpty()) {
        if (error)
            *error = key.error;
        return {};
    }
    // Layout: nonce, then authentication tag and ciphertext. With a 24-byte nonce and a 16-byte
    // tag, 10 bytes of text give 50 bytes, or 68 Base64 characters after the prefix.
    QByteArray box(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + clear.size(),
                   Qt::Uninitialized);
    auto* nonce = reinterpret_cast<unsigned char*>(box.data());
    // A nonce must not repeat under one key, so each call draws a new one; the same text therefore
    // gives a different stored value each time.
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(clear.constData()),
                          size_t(clear.size()), nonce,
                          reinterpret_cast<const unsigned char*>(key.key.constData()));
    return QString::fromUtf16(kSodiumPrefix) + QString::fromLatin1(box.toBase64());
#endif
}

Unprotected unprotect(const QString& stored) {
    if (stored.isEmpty())
        return {};
    const QString sodiumPrefix = QString::fromUtf16(kSodiumPrefix);
    const QString dpapiPrefix = QString::fromUtf16(kDpapiPrefix);
    if (stored.startsWith(dpapiPrefix)) {
#ifdef Q_OS_WIN
        const QByteArray blob = QByteArray::fromBase64(stored.mid(dpapiPrefix.size()).toLatin1());
        DATA_BLOB in{DWORD(blob.size()), reinterpret_cast<BYTE*>(const_cast<char*>(blob.data()))};
        DATA_BLOB out{};
        if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                                &out))
            return {{}, false, u"значение защищено для другого пользователя или повреждено"_s, {}};
        const QString text =
            QString::fromUtf8(reinterpret_cast<const char*>(out.pbData), int(out.cbData));
        LocalFree(out.pbData);
        return {text, true, {}, {}};
#else
        return {{}, false, u"значение защищено средствами Windows"_s, {}};
#endif
    }
    if (stored.startsWith(sodiumPrefix)) {
#ifdef Q_OS_WIN
        return {{}, false, u"значение защищено ключом другой системы"_s, {}};
#else
        if (!ensureSodium())
            return {{}, false, u"библиотека шифрования не запустилась"_s, {}};
        const QByteArray box = QByteArray::fromBase64(stored.mid(sodiumPrefix.size()).toLatin1());
        // Guards the subtractions below: a shorter box would give a negative length. A box of
        // exactly this size holds an empty text.
        if (box.size() < int(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES))
            return {{}, false, u"значение повреждено"_s, {}};
        const KeyResult key = readKey(false);
        if (key.key.isEmpty())
            return {{}, false, key.error, key.notice};
        const auto* nonce = reinterpret_cast<const unsigned char*>(box.constData());
        const qsizetype cipherLen = box.size() - qsizetype(crypto_secretbox_NONCEBYTES);
        QByteArray clear(cipherLen - qsizetype(crypto_secretbox_MACBYTES), Qt::Uninitialized);
        // The tag is verified before anything is decrypted, so a wrong key and altered data both
        // end here and cannot be told apart.
        if (crypto_secretbox_open_easy(
                reinterpret_cast<unsigned char*>(clear.data()), nonce + crypto_secretbox_NONCEBYTES,
                size_t(cipherLen), nonce,
                reinterpret_cast<const unsigned char*>(key.key.constData())) != 0)
            return {
                {},
                false,
                u"значение зашифровано другим ключом (другой пользователь или утерянный ключ)"_s,
                {}};
        const QString text = QString::fromUtf8(clear);
        // Wipes the UTF-8 working copy; the returned QString still holds the text.
        sodium_memzero(clear.data(), size_t(clear.size()));
        return {text, true, {}, key.notice};
#endif
    }
    // The legacy form has no check of its own here, so the result is reported as ok whatever the
    // decoder returns.
    return {LegacyScramble::decode(stored), true, {}, {}};
}

} // namespace Secrets
