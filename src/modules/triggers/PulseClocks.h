#pragma once
// The clocks of the family. TriggerClock: a pulse every P samples (P =
// trunc(|period input|), read at each reload; below 2 a pulse on every
// sample), the first P - 1 samples after a reset. GateClock: a gate of N
// samples (N = trunc(|length input|), -1 while the input has no cable)
// from each reset on. Both only while "Activate" is on; switching it on
// and stopping processing count as a reset at the next sample.
//
// Threads: parameterUpdate (any thread) writes the active flag and asks for
// a reset through an atomic; the counts belong to the processing thread;
// stop runs while processing is stopped.

#include "model/module/Trunel.h"

#include <atomic>
#include <cstdint>

namespace zentor
{

class ResettableClock : public Trunel
{
public:
    enum Parameters
    {
        ParameterActivate = 0
    };
    enum Inputs
    {
        InputLength = 0,
        InputReset = 1
    };

    void parameterUpdate(int32_t id, Parameter* parameter) override;
    void stop() override;

protected:
    ResettableClock(const char* typeName);
    // Processing thread, at the start of a block or value: false while
    // inactive; takes a reset asked for since the last one.
    bool beginPass();

    // Set by a reset request, taken by the next frame.
    bool resetPending = false;

private:
    std::atomic<bool> active{false};
    std::atomic<bool> resetRequested{false};
};

class TriggerClock : public ResettableClock
{
public:
    TriggerClock();
    void nameChannels() override;
    // Processing thread.
    void process() override;
    void computeValues() override;

private:
    int64_t countdown = 0;
};

class GateClock : public ResettableClock
{
public:
    GateClock();
    void nameChannels() override;
    // Processing thread.
    void process() override;
    void computeValues() override;

private:
    float frame(float length, float reset, bool lengthLinked);

    int64_t remaining = 0;
};

} // namespace zentor
