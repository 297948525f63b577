#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

// The program's one exception type: text() is what the operator reads, what() the same
// text in UTF-8. Reader, database and service errors derive from it, so callers catch
// this type once instead of telling them apart.
class KxError : public std::exception {
public:
    explicit KxError(QString text) : m_text(std::move(text)), m_bytes(m_text.toUtf8()) {}
    const QString& text() const { return m_text; }
    const char* what() const noexcept override { return m_bytes.constData(); }

    // The operator's text of any exception: text() of a KxError, else what() read as UTF-8.
    static QString textOf(const std::exception& e) {
        if (const auto* kx = dynamic_cast<const KxError*>(&e))
            return kx->text();
        return QString::fromUtf8(e.what());
    }

private:
    QString m_text;
    QByteArray m_bytes;
};
