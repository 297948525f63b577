#pragma once

#include "shell/KxError.h"

// A failed service call: the SOAP fault's text, or the transport's. Never carries the
// password or a message body.
class ServiceError : public KxError {
public:
    using KxError::KxError;
};
