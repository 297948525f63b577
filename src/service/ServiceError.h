#pragma once

#include <QString>
#include <exception>

// A failed service call: the SOAP fault's text, or the transport's. Never carries the
// password or a message body.
class ServiceError : public std::exception {
public:
    explicit ServiceError(QString text) : m_text(std::move(text)), m_bytes(m_text.toUtf8()) {}
    const QString& text() const { return m_text; }
    const char* what() const noexcept override { return m_bytes.constData(); }

private:
    QString m_text;
    QByteArray m_bytes;
};
