#include "import/PhotoDownload.h"

#include <QUrl>
#include <curl/curl.h>

using namespace Qt::Literals::StringLiterals;

namespace PhotoDownload {

namespace {

struct Sink {
    QByteArray* body;
    qsizetype maxBytes;
};

// Returning less than offered aborts the transfer: the cut-off past the limit.
size_t collect(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<Sink*>(user);
    const qsizetype n = qsizetype(size * count);
    if (sink->body->size() + n > sink->maxBytes)
        return 0;
    sink->body->append(data, n);
    return size * count;
}

struct Easy {
    CURL* curl = curl_easy_init();
    ~Easy() {
        if (curl)
            curl_easy_cleanup(curl);
    }
};

} // namespace

bool fetch(const QString& text, QByteArray& body, const Limits& limits) {
    body.clear();
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != u"http"_s && scheme != u"https"_s))
        return false;
    static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    if (!initialised)
        return false;
    Easy easy;
    CURL* c = easy.curl;
    if (!c)
        return false;
    const QByteArray urlBytes = url.toEncoded();
    Sink sink{&body, limits.maxBytes};
    curl_easy_setopt(c, CURLOPT_URL, urlBytes.constData());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(c, CURLOPT_USERAGENT, "URI Client/1.0");
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    // A proxy from the environment never stands between the program and its own machine.
    curl_easy_setopt(c, CURLOPT_NOPROXY, "127.0.0.1,localhost,::1");
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, limits.connectTimeoutMs);
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, limits.totalTimeoutMs);
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(limits.maxBytes));
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
    long status = 0;
    const bool ok = curl_easy_perform(c) == CURLE_OK &&
                    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK &&
                    status >= 200 && status < 300;
    if (!ok)
        body.clear();
    return ok;
}

} // namespace PhotoDownload
