#pragma once

#include "ports/Ports.h"

#include <functional>
#include <utility>

// The progress of a secondary window's state (CandidateList, RightsList), which sets value
// and maximum together, as a Progress port for a LongLoop. setMaximum only keeps the
// maximum for the values that follow.
class WindowProgress : public Progress {
public:
    using Show = std::function<void(int value, int maximum)>;
    WindowProgress(Show show, int maximum) : m_show(std::move(show)), m_maximum(maximum) {}

    void setMaximum(int maximum) override { m_maximum = maximum; }
    void setValue(int value) override { m_show(value, m_maximum); }

private:
    Show m_show;
    int m_maximum;
};
