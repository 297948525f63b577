#pragma once

#include "shell/KxError.h"

// Errors that end one row of the import as a critical error of that row (the run goes on
// with the next row): neither the database nor the service refused anything.

// The row's key number is not a decimal number the service can take.
class KeyNumberError : public KxError {
public:
    using KxError::KxError;
};

// Every draw of a generated value (a PIN code, a key number) was already taken.
class NoFreeValueError : public KxError {
public:
    using KxError::KxError;
};
