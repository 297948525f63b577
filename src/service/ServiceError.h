#pragma once

#include "shell/KxError.h"

// A failed service call: the SOAP fault's text, or the transport's. Never carries the
// password or a message body.
class ServiceError : public KxError {
public:
    using KxError::KxError;
};

// The service's own refusal: a SOAP fault, with its text.
class SoapFault : public ServiceError {
public:
    using ServiceError::ServiceError;
};

// A call that got no answer at all: the server was not reached, refused the connection,
// failed the TLS handshake or timed out. A SOAP fault or an HTTP status is not one.
class ServiceTransportError : public ServiceError {
public:
    using ServiceError::ServiceError;
};
