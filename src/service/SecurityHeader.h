#pragma once

#include <QDateTime>
#include <QString>
#include <memory>

// Date-time text of the service: local time "yyyy-MM-ddTHH:mm:ss.zzz" followed by the
// zone offset at that moment ("+hh:mm", "-hh:mm", or "Z" when zero).
QString serviceDateTime(const QDateTime& local);

// WS-Security 1.0 header: Timestamp (Created, Expires) and a UsernameToken with the
// password as plain text. Owned by a ServiceConnection; channels hold shared references
// until their next call.
class SecurityHeader {
public:
    static constexpr int kLifetimeSecs = 300;

    QString username;
    QString password;
    QDateTime created;
    QDateTime expires;
    bool mustUnderstand = false;

    // Created := now, Expires := now + 5 minutes (the import's rule, and the candidate
    // passes' before every call).
    void refresh();
    // Expires := now + 5 minutes, Created kept (the rights window's rule).
    void extend();
};

// BuildSecurityHeader: must-understand off, Created = Clock::now(), login and password as given.
std::shared_ptr<SecurityHeader> BuildSecurityHeader(const QString& login, const QString& password);
