#pragma once

#include "shell/KxError.h"

// What a reader raises when a file cannot be read: the message the operator sees.
class ReaderError : public KxError {
public:
    using KxError::KxError;
    const QString& message() const { return text(); }
};
