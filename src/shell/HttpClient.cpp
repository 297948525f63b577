#include "shell/HttpClient.h"

#include <curl/curl.h>
#include <new>

using namespace Qt::Literals::StringLiterals;

namespace {

bool globalInit() {
    // The static makes libcurl's global set-up run once per process; a failed set-up is remembered
    // and not tried again.
    static const bool done = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return done;
}

struct Sink {
    QByteArray* body;
    qsizetype maxBytes;
};

// Returning less than offered aborts the transfer: the cut-off past the limit.
size_t collect(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<Sink*>(user);
    const qsizetype n = qsizetype(size * count);
    // Checked before appending, so the body never exceeds the limit: with maxBytes 10 and 8 bytes
    // held, 2 more fit, while a chunk of 3 ends the transfer.
    if (sink->maxBytes >= 0 && sink->body->size() + n > sink->maxBytes)
        return 0;
    sink->body->append(data, n);
    return size * count;
}

struct SList {
    curl_slist* list = nullptr;
    ~SList() { curl_slist_free_all(list); }
    void add(const QByteArray& line) {
        // On failure curl_slist_append returns null and leaves the old list as it was. Assigning
        // that null to the member would leak the lines already added.
        if (curl_slist* n = curl_slist_append(list, line.constData()))
            list = n;
        else
            throw std::bad_alloc();
    }
};

} // namespace

struct HttpClient::Handle {
    CURL* curl = nullptr;
    ~Handle() {
        if (curl)
            curl_easy_cleanup(curl);
    }
};

HttpClient::HttpClient() : m_handle(std::make_unique<Handle>()) {}
// Defaulted here, where Handle is complete: unique_ptr cannot delete the type that the header
// merely declares.
HttpClient::~HttpClient() = default;

HttpClient::Response HttpClient::perform(const Request& request) {
    Response response;
    if (!globalInit()) {
        response.error = u"libcurl could not be initialised"_s;
        return response;
    }
    if (!m_handle->curl && !(m_handle->curl = curl_easy_init())) {
        response.error = u"libcurl handle could not be created"_s;
        return response;
    }
    CURL* c = m_handle->curl;
    curl_easy_reset(c); // keeps the connection cache, clears every option

    SList headers;
    try {
        for (const QByteArray& line : request.headers)
            headers.add(line);
    } catch (const std::bad_alloc&) {
        response.error = u"out of memory"_s;
        return response;
    }
    const QByteArray caBytes = request.caFile.toLocal8Bit();
    char error[CURL_ERROR_SIZE] = {};
    Sink sink{&response.body, request.maxBytes};

    curl_easy_setopt(c, CURLOPT_URL, request.url.constData());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, request.protocols.constData());
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, request.protocols.constData());
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, request.maxRedirects > 0 ? 1L : 0L);
    if (request.maxRedirects > 0)
        curl_easy_setopt(c, CURLOPT_MAXREDIRS, request.maxRedirects);
    if (!request.userAgent.isEmpty())
        curl_easy_setopt(c, CURLOPT_USERAGENT, request.userAgent.constData());
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    if (request.tls12OrNewer)
        curl_easy_setopt(c, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
    if (!request.caFile.isEmpty())
        curl_easy_setopt(c, CURLOPT_CAINFO, caBytes.constData());
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    if (!request.noProxy.isEmpty())
        curl_easy_setopt(c, CURLOPT_NOPROXY, request.noProxy.constData());
    if (request.freshConnection)
        curl_easy_setopt(c, CURLOPT_FRESH_CONNECT, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, request.connectTimeoutMs);
    if (request.stallTimeoutS > 0) {
        curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, request.stallTimeoutS);
    }
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, request.totalTimeoutMs);
    if (request.maxBytes >= 0)
        curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(request.maxBytes));
    if (request.method == Method::Post) {
        curl_easy_setopt(c, CURLOPT_POST, 1L);
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, request.body.constData());
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.body.size()));
    }
    if (headers.list)
        curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.list);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &collect);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);

    const CURLcode rc = curl_easy_perform(c);
    // The kept handle must not point at this call's buffers.
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, nullptr);
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, nullptr);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, nullptr);
    if (rc != CURLE_OK) {
        response.outcome = Outcome::Failed;
        response.body.clear();
        response.error =
            error[0] ? QString::fromUtf8(error) : QString::fromUtf8(curl_easy_strerror(rc));
        return response;
    }
    response.outcome = Outcome::Answered;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &response.status);
    return response;
}
