#pragma once

#include <QByteArray>
#include <QString>

// The body of an HTTP GET of a photo URL taken from a cell. Only http and https are
// fetched, redirects only to http or https and at most kMaxRedirects of them; the
// transfer is bounded in time and cut off past `maxBytes`.
namespace PhotoDownload {

inline constexpr long kMaxRedirects = 5;
inline constexpr long kConnectTimeoutMs = 10000;
inline constexpr long kTotalTimeoutMs = 60000;

struct Limits {
    qsizetype maxBytes = 3000000;
    long connectTimeoutMs = kConnectTimeoutMs;
    long totalTimeoutMs = kTotalTimeoutMs;
};

// Fills `body` (emptied first) and returns true for a 2xx answer within the limits;
// every other outcome (bad URL, other scheme, transport error, HTTP error status,
// body past the limit) gives false and an empty `body`.
bool fetch(const QString& url, QByteArray& body, const Limits& limits = {});

} // namespace PhotoDownload
