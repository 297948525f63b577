#pragma once

#include "shell/KxError.h"

// A failed service call: the SOAP fault's text, or the transport's. Never carries the
// password or a message body.
class ServiceError : public KxError {
public:
    using KxError::KxError;
};

// The service answered with a SOAP fault; the text is the fault's.
class ServiceFaultError : public ServiceError {
public:
    using ServiceError::ServiceError;
};

// A call that got no answer at all: the server was not reached, refused the connection,
// failed the TLS handshake or timed out. A SOAP fault or an HTTP status is not one.
class ServiceTransportError : public ServiceError {
public:
    using ServiceError::ServiceError;
};
