#pragma once
// A two-dimensional control: "X" and "Y" (0 to 1) as two constant outputs.
// With "Origin at bottom left" on, the Y output is 1 - "Y" on every path
// (reading all parameters, the switch and a change of "Y" alike).
//
// Threads: parameterUpdate (any thread) writes the two values, the
// processing thread reads them once per block.

#include "model/module/Trunel.h"

#include <atomic>

namespace zentor
{

class XY : public Trunel
{
public:
    enum Parameters
    {
        ParameterX = 0,
        ParameterY = 1,
        ParameterOriginAtBottom = 2
    };

    XY();

    void parameterUpdate(int32_t id, Parameter* parameter) override;
    void nameChannels() override;
    // GUI thread: the pad panel, which sets "X" and "Y".
    ContainedGUI* createGUI(wxWindow* window) override;
    // Processing thread.
    void process() override;

private:
    std::atomic<double> x{0.5};
    std::atomic<double> y{0.5};
};

} // namespace zentor
