#pragma once

#include "shell/KxError.h"

// A programming error: a data contract was asked for a member it does not declare, or
// through the accessor of another kind of member. Not a ServiceError: no call failed.
class ContractMemberError : public KxError {
public:
    using KxError::KxError;
};
