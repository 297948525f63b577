/*
 * Checks the URL text first and opens a connection only for a valid http or https address with a
 * host. The redirect, time and size limits all go into one request, and the body is handed over
 * only after the status check, so a failed fetch leaves it empty.
 */
#include "import/PhotoDownload.h"

#include "shell/HttpClient.h"

#include <QUrl>

using namespace Qt::Literals::StringLiterals;

namespace PhotoDownload {

bool fetch(const QString& text, QByteArray& body, const Limits& limits) {
    body.clear();
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != u"http"_s && scheme != u"https"_s))
        return false;
    HttpClient::Request request;
    request.url = url.toEncoded();
    request.protocols = "http,https";
    request.maxRedirects = kMaxRedirects;
    request.userAgent = "URI Client/1.0";
    // A proxy from the environment never stands between the program and its own machine.
    request.noProxy = "127.0.0.1,localhost,::1";
    request.connectTimeoutMs = limits.connectTimeoutMs;
    request.totalTimeoutMs = limits.totalTimeoutMs;
    request.maxBytes = limits.maxBytes;
    HttpClient client; // a fresh connection for every photo
    HttpClient::Response answer = client.perform(request);
    // An answer can still carry an error status such as 404, whose page would otherwise be taken
    // for a photo.
    if (answer.outcome != HttpClient::Outcome::Answered || answer.status < 200 ||
        answer.status >= 300)
        return false;
    body = std::move(answer.body);
    return true;
}

} // namespace PhotoDownload
