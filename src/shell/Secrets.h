#pragma once

#include <QString>

// The protected form of stored secrets (service password, connection string).
// Windows: DPAPI for the current user. Elsewhere: libsodium secretbox with a random
// per-user key kept in a 0600 file inside a 0700 folder of the user's config directory.
// A key file or folder open to others is tightened when the user owns it and refused
// (the protected values then read as empty) when another user does.
// A stored value carries a prefix naming its form; a value without one is the legacy
// scramble of earlier versions.
namespace Secrets {

inline constexpr const char16_t* kSodiumPrefix = u"KXS1:";
inline constexpr const char16_t* kDpapiPrefix = u"KXD1:";

struct Unprotected {
    QString text; // empty when the value could not be read
    bool ok = true;
    QString reason; // why not, for one log line; never contains the value
    QString notice; // set once when the key file's permissions were tightened; one log line
};

// Empty text stays empty. Returns an empty string (and `error`) when protecting failed.
QString protect(const QString& plain, QString* error = nullptr);
Unprotected unprotect(const QString& stored);
bool isProtected(const QString& stored);

// Where the per-user key lives (non-Windows): <config>/kximport/secret.key
QString keyFilePath();

} // namespace Secrets
