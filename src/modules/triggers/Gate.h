#pragma once
// A constant level switched by the "Gate" parameter: 1.0 while on, 0.0
// while off, from the next block or value on. parameterUpdate (any thread)
// writes the level, the processing thread reads it.

#include "model/module/Trunel.h"

#include <atomic>

namespace zentor
{

class Gate : public Trunel
{
public:
    enum Parameters
    {
        ParameterGate = 0
    };

    Gate();

    void parameterUpdate(int32_t id, Parameter* parameter) override;
    void nameChannels() override;
    // Processing thread.
    void process() override;
    void computeValues() override;

private:
    std::atomic<float> level{0.0f};
};

} // namespace zentor
