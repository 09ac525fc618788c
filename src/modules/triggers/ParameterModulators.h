#pragma once
// Parameter modulators: an audio signal drives the parameters linked to the
// modulator's own parameter.
//
// ParameterModulator writes a value into "Modulation", and its links carry
// it to every target: the largest sample of each block, sent when it
// differs from the last value sent, or, in the trigger variants, the signal
// at the last sample of the block whose trigger input truncates to 1, sent
// on every such block. The value is held inside the parameter's user range;
// samples that are not a number are never sent.
//
// ParameterModulatorRelative leaves "Relative Modulation" alone and steps
// every linked target by trunc(a) of the target's own steps per block, a
// being the sample of largest magnitude (up for positive a, down for
// negative).
//
// The passthrough variants copy the signal to their output and evaluate
// when that output is pulled. The others have no output: they evaluate from
// the clock's post-block list, gathering their inputs for the block first,
// and do nothing while muted or bypassed.
//
// Threads: process and the tick run on the processing thread and fire the
// parameter updates from there; the editor panel changes the user range on
// the GUI thread, read at the next evaluation.

#include "engine_records/ClockListener.h"
#include "model/module/Trunel.h"
#include "modules/common/ClockRegistration.h"

#include <cstdint>

namespace zentor
{

class ParameterModulatorBase : public Trunel, public ClockListener
{
public:
    enum Inputs
    {
        InputSignal = 0,
        InputTrigger = 1
    };
    enum Parameters
    {
        ParameterModulation = 0
    };

    // Leaves the post-block list. GUI thread.
    ~ParameterModulatorBase() override;

    void initialize() override;
    void preDSPInfoChanged() override;
    void postDSPInfoChanged() override;
    // Processing thread.
    void process() override;
    // Processing thread, from the post-block list (variants without output).
    void tick(uint64_t samplePosition, bool beforeBlock) override;

    bool isPassthrough() const { return passthrough; }
    const ClockRegistration& clockRegistration() const { return clock; }

protected:
    explicit ParameterModulatorBase(uint32_t outputs);
    // One block of the signal (and trigger) input; `out` null without output.
    virtual void evaluate(const float* signal, const float* trigger, float* out, uint32_t frames) = 0;
    // Whether the tick evaluates at all.
    virtual bool tickEvaluates() const { return true; }

private:
    const bool passthrough;
    ClockRegistration clock;
};

class ParameterModulator : public ParameterModulatorBase
{
public:
    // outputs 0 or 1 (passthrough); trigger: the variant with a trigger input.
    ParameterModulator(uint32_t outputs, bool trigger);

    void nameChannels() override;
    // GUI thread: the "Modulation" panel, which edits its user range.
    ContainedGUI* createGUI(wxWindow* window) override;

    bool hasTriggerInput() const { return triggered; }

protected:
    void evaluate(const float* signal, const float* trigger, float* out, uint32_t frames) override;

private:
    float heldInUserRange(float value) const;
    void send(float value);

    const bool triggered;
    float lastSent = 0.0f;
};

class ParameterModulatorRelative : public ParameterModulatorBase
{
public:
    // outputs 0 or 1 (passthrough); the second argument is not used.
    ParameterModulatorRelative(uint32_t outputs, int32_t unused);

protected:
    void evaluate(const float* signal, const float* trigger, float* out, uint32_t frames) override;
    bool tickEvaluates() const override;
};

} // namespace zentor
