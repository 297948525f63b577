#include "service/Transport.h"

#include "service/ServiceError.h"
#include "shell/HttpClient.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

CurlTransport::CurlTransport(QString caFile)
    : m_client(std::make_unique<HttpClient>()), m_caFile(std::move(caFile)) {}
CurlTransport::~CurlTransport() = default;

void CurlTransport::setTimeouts(int connectMs, int receiveMs) {
    m_connectMs = connectMs;
    m_receiveMs = receiveMs;
}

HttpResponse CurlTransport::post(const QString& url, const QByteArray& soapAction,
                                 const QByteArray& body) {
    return send(url, soapAction, body, false);
}

HttpResponse CurlTransport::postOnce(const QString& url, const QByteArray& soapAction,
                                     const QByteArray& body) {
    return send(url, soapAction, body, true);
}

HttpResponse CurlTransport::send(const QString& url, const QByteArray& soapAction,
                                 const QByteArray& body, bool fresh) {
    if (!url.startsWith(u"https://"_s, Qt::CaseInsensitive))
        throw ServiceError(u"Only https:// endpoints are allowed: "_s + url);
    HttpClient::Request request;
    request.url = url.toUtf8();
    request.method = HttpClient::Method::Post;
    request.headers = {"Content-Type: text/xml; charset=utf-8", "SOAPAction: \"" + soapAction + '"',
                       "Expect:"};
    request.body = body;
    request.protocols = "https";
    request.maxRedirects = 0;
    request.tls12OrNewer = true;
    request.caFile = m_caFile;
    request.connectTimeoutMs = m_connectMs;
    request.stallTimeoutS = std::max(1, (m_receiveMs + 999) / 1000);
    request.totalTimeoutMs = long(m_connectMs) + long(m_receiveMs);
    request.freshConnection = fresh;

    HttpClient::Response answer = m_client->perform(request);
    switch (answer.outcome) {
    case HttpClient::Outcome::NotSent:
        throw ServiceError(answer.error);
    case HttpClient::Outcome::Failed:
        throw ServiceTransportError(answer.error);
    case HttpClient::Outcome::Answered:
        break;
    }
    return HttpResponse{answer.status, std::move(answer.body)};
}
