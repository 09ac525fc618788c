#pragma once
// The trigger processors. SampleAndHold takes the signal on an edge of the
// trigger input (rising, falling or either) and holds it. GateTriggerDivider
// passes every N-th rising edge of its gate/trigger input, at the level of
// that edge's first sample, until the input falls. GateTriggerSequencer
// steps through N on/off steps, one per rising edge, between a start and an
// end step (backwards when the start is not below the end), and passes the
// gate or trigger while its step is on. A rising edge is the first sample
// above 0 after one at or below 0; a reset is a sample of exactly 1.0.
//
// Threads: parameterUpdate (any thread) writes atomics that the processing
// thread reads once per block; the sequencer's current step is read by the
// GUI thread.

#include "model/editors/EditorPorts.h"
#include "model/module/Trunel.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace zentor
{

class SampleAndHold : public Trunel
{
public:
    enum Parameters
    {
        ParameterTriggerType = 0
    };
    enum TriggerType
    {
        RisingEdge = 0,
        FallingEdge = 1,
        EitherEdge = 2
    };

    SampleAndHold();

    void parameterUpdate(int32_t id, Parameter* parameter) override;
    void nameChannels() override;
    // Processing thread.
    void process() override;
    void computeValues() override;

private:
    float frame(int32_t type, float signal, float trigger);

    std::atomic<int32_t> triggerType{RisingEdge};
    // Asks the processing thread to make the sign +1 again.
    std::atomic<bool> signReset{false};
    float held = 0.0f;
    bool armed = true;
    int sign = 1;
};

class GateTriggerDivider : public Trunel
{
public:
    enum Parameters
    {
        ParameterDivideBy = 0
    };

    GateTriggerDivider();

    void parameterUpdate(int32_t id, Parameter* parameter) override;
    void nameChannels() override;
    // Processing thread.
    void process() override;

private:
    std::atomic<int32_t> divisor{0};
    std::atomic<bool> countReset{false};
    int32_t edges = 0;
    float level = 0.0f;
    bool armed = true;
};

class GateTriggerSequencer : public Trunel, public StepPosition
{
public:
    explicit GateTriggerSequencer(int steps);

    void parameterUpdate(int32_t id, Parameter* parameter) override;
    void nameChannels() override;
    // Processing thread.
    void process() override;
    // GUI thread: the step panel, which reads stepCount and currentStep.
    ContainedGUI* createGUI(wxWindow* window) override;

    int stepCount() const override { return steps; }
    // The 0-based step played last. Any thread.
    int currentStep() const override { return current.load(std::memory_order_relaxed); }

private:
    // A 1-based point parameter as a 0-based step in range.
    int32_t stepOf(int32_t id) const;

    const int steps;
    std::unique_ptr<std::atomic<bool>[]> stepOn;
    std::atomic<int32_t> start{0};
    std::atomic<int32_t> end{0};
    std::atomic<int32_t> current{0};
    float level = 0.0f;
    bool armed = true;
};

} // namespace zentor
