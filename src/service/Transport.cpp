#include "service/Transport.h"

#include "service/ServiceError.h"

#include <curl/curl.h>

using namespace Qt::Literals::StringLiterals;

namespace {

void globalInit() {
    static const bool done = [] { return curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; }();
    if (!done)
        throw ServiceError(u"libcurl could not be initialised"_s);
}

size_t collect(char* data, size_t size, size_t count, void* user) {
    static_cast<QByteArray*>(user)->append(data, qsizetype(size * count));
    return size * count;
}

struct SList {
    curl_slist* list = nullptr;
    ~SList() { curl_slist_free_all(list); }
    void add(const QByteArray& line) {
        if (curl_slist* n = curl_slist_append(list, line.constData()))
            list = n;
        else
            throw ServiceError(u"out of memory"_s);
    }
};

} // namespace

struct CurlTransport::Handle {
    CURL* curl = nullptr;
    ~Handle() {
        if (curl)
            curl_easy_cleanup(curl);
    }
};

CurlTransport::CurlTransport(QString caFile)
    : m_handle(std::make_unique<Handle>()), m_caFile(std::move(caFile)) {}
CurlTransport::~CurlTransport() = default;

void CurlTransport::setTimeouts(int connectMs, int receiveMs) {
    m_connectMs = connectMs;
    m_receiveMs = receiveMs;
}

HttpResponse CurlTransport::post(const QString& url, const QByteArray& soapAction,
                                 const QByteArray& body) {
    if (!url.startsWith(u"https://"_s, Qt::CaseInsensitive))
        throw ServiceError(u"Only https:// endpoints are allowed: "_s + url);
    globalInit();
    if (!m_handle->curl && !(m_handle->curl = curl_easy_init()))
        throw ServiceError(u"libcurl handle could not be created"_s);
    CURL* c = m_handle->curl;
    curl_easy_reset(c); // keeps the connection cache, clears every option

    const QByteArray urlBytes = url.toUtf8();
    const QByteArray caBytes = m_caFile.toLocal8Bit();
    HttpResponse response;
    char error[CURL_ERROR_SIZE] = {};
    SList headers;
    headers.add("Content-Type: text/xml; charset=utf-8");
    headers.add("SOAPAction: \"" + soapAction + '"');
    headers.add("Expect:");

    curl_easy_setopt(c, CURLOPT_URL, urlBytes.constData());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(c, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
    if (!m_caFile.isEmpty())
        curl_easy_setopt(c, CURLOPT_CAINFO, caBytes.constData());
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(m_connectMs));
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, long(std::max(1, (m_receiveMs + 999) / 1000)));
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, long(m_connectMs) + long(m_receiveMs));
    curl_easy_setopt(c, CURLOPT_POST, 1L);
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, body.constData());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.list);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &collect);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &response.body);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);

    const CURLcode rc = curl_easy_perform(c);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, nullptr);
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, nullptr);
    if (rc != CURLE_OK) {
        const QString detail =
            error[0] ? QString::fromUtf8(error) : QString::fromUtf8(curl_easy_strerror(rc));
        throw ServiceTransportError(detail);
    }
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &response.status);
    return response;
}
