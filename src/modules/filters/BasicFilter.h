#pragma once
// The basic filter: six first-order low and high passes whose cutoff comes
// from an audio input at every frame. On the value path the one-pole types
// use the poles (1 - 2f/Fs)^2 and -(2f/Fs)^2 and the one-zero low pass
// limits its angle instead of its frequency. Both paths keep the one-zero
// low pass's angle below pi, so its root never sees a negative number. A
// state that ends a block non-finite is cleared.
//
// Threads: parameterUpdate may run on any thread: it writes the type and
// asks for the state to be cleared, atomic words read at the start of each
// block or value; the state belongs to the processing thread.

#include "model/module/Trunel.h"

#include <atomic>

namespace zentor
{

class BasicFilter : public Trunel
{
public:
    enum Type
    {
        OnePoleHighPass = 0,
        OnePoleLowPass = 1,
        OneZeroHighPass = 2,
        OneZeroLowPass = 3,
        PoleZeroHighPass = 4,
        PoleZeroLowPass = 5
    };

    BasicFilter();

    void parameterUpdate(int32_t id, Parameter* parameter) override;
    void nameChannels() override;
    // Processing thread.
    void process() override;
    void start() override;
    void computeValues() override;

private:
    void takeRequests();

    std::atomic<int32_t> type{OnePoleHighPass};
    std::atomic<bool> clearRequested{false};
    double y = 0.0;
    double x1 = 0.0;
};

} // namespace zentor
