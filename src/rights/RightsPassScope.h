#pragma once

#include "workspace/RightsList.h"

// Marks a pass of the rights window as running for its whole extent, early ends included,
// so that the window keeps every command but "Остановить процесс" disabled meanwhile.
class RightsPassScope {
public:
    explicit RightsPassScope(RightsList& rights) : m_rights(rights) {
        m_rights.setPassRunning(true);
    }
    ~RightsPassScope() { m_rights.setPassRunning(false); }
    RightsPassScope(const RightsPassScope&) = delete;
    RightsPassScope& operator=(const RightsPassScope&) = delete;

private:
    RightsList& m_rights;
};
