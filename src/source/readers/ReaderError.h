#pragma once

#include <QString>
#include <stdexcept>

// What a reader raises when a file cannot be read: the message the operator sees.
class ReaderError : public std::runtime_error {
public:
    explicit ReaderError(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString& message() const { return m_message; }

private:
    QString m_message;
};
