#pragma once
// Delay-based filters for reverberators and resonators.
//
// Millisecond modules, a buffer of one second: CombFilter, a feedback comb
// with a one-pole damping filter in its loop, and AllpassFilter, a
// delay-line allpass diffuser. Their delay D = time x samples per ms lies in
// [2, L - 1]; the delay input is read once per block, or every 8 frames.
//
// Sample modules, on a growable DelayRing: CombFilter2, a feedback comb
// with a one-pole low pass in its loop and a cubic-interpolated output tap,
// and AllpassFilter2, a cubic-interpolated fractional delay followed by a
// first-order allpass. Their rings grow on the idle pass (the processing
// thread never allocates): until then the lengths are read within the ring
// they have. Lengths that are negative, no number or beyond the largest ring
// are limited to it.
//
// A state that ends a block non-finite is cleared. Threads: parameters are
// single atomic words written on any thread; buffers, rings and states
// belong to the processing thread; initialize, start and stop run while the
// module is not processing.

#include "foundation/IdleListeners.h"
#include "model/module/Trunel.h"
#include "modules/common/DelayRingExchange.h"

#include <atomic>
#include <cmath>
#include <cstdint>

namespace zentor
{

// What the two millisecond modules share: the buffer and its delay length.
class MillisecondDelayFilter : public Trunel
{
public:
    void postDSPInfoChanged() override;
    // Processing thread.
    void process() override;
    void start() override;
    void computeValues() override;
    void initialize() override;
    void nameChannels() override;
    ~MillisecondDelayFilter() override;

    int32_t getDelay() const { return delay; }
    int32_t getLength() const { return length; }

protected:
    explicit MillisecondDelayFilter(bool comb);
    // One frame of the module's recursion; valuePath asks for the double
    // precision of the value path.
    virtual float frame(float x, bool valuePath) = 0;
    virtual void clearState() {}
    void readDelayTime(float time);
    // The frame's place in the buffer, read before the frame writes it.
    float& place()
    {
        if (index >= delay)
            index = 0;
        return buffer[index];
    }
    // After the frame's write: notes a sample that is no number, steps on.
    void stepOn()
    {
        wroteNonFinite = wroteNonFinite || !std::isfinite(buffer[index]);
        ++index;
    }

    float* buffer = nullptr;
    int32_t length = 0;
    int32_t delay = 2;
    int32_t index = 0;
    // A sample that is no number went into the buffer this block.
    bool wroteNonFinite = false;

private:
    const bool comb;
    float samplesPerMs = 0.0f;
    float lastDelayTime = -1.0f;
};

class CombFilter : public MillisecondDelayFilter
{
public:
    CombFilter();
    void parameterUpdate(int32_t id, Parameter* parameter) override;

private:
    float frame(float x, bool valuePath) override;
    void clearState() override { filterStore = 0.0f; }

    std::atomic<double> feedback{0.5};
    std::atomic<float> damp1{0.5f};
    std::atomic<float> damp2{0.5f};
    float filterStore = 0.0f;
};

class AllpassFilter : public MillisecondDelayFilter
{
public:
    AllpassFilter();
    void parameterUpdate(int32_t id, Parameter* parameter) override;

private:
    float frame(float x, bool valuePath) override;

    std::atomic<double> coefficient{0.5};
};

// What the two sample modules share: the ring and its growth.
class SampleDelayFilter : public Trunel, public NonGuiIdleListener
{
public:
    ~SampleDelayFilter() override;
    // Processing thread.
    void process() override;
    void start() override;
    void stop() override;
    void computeValues() override;
    void initialize() override;
    // Idle pass (GUI thread): the ring asked for.
    void onIdle() override;
    void nameChannels() override;

    const DelayRing* getRing() const { return rings.current(); }

protected:
    SampleDelayFilter();
    virtual float frame(DelayRing& ring, float x, float d, float f) = 0;
    virtual void clearState() = 0;
    virtual bool stateFinite() const = 0;
    // The four-point output tap of d' = max(d, 1) after a write at w; asks
    // for a larger ring when it cannot hold o + 2.
    double outputTap(DelayRing& ring, float d);
    void ask(uint64_t samples) { rings.ask(samples); }

private:
    DelayRingExchange rings;
    bool listening = false;
};

class CombFilter2 : public SampleDelayFilter
{
public:
    CombFilter2();
    void parameterUpdate(int32_t id, Parameter* parameter) override;
    void nameChannels() override;

private:
    float frame(DelayRing& ring, float x, float d, float f) override;
    void clearState() override { y = 0.0; }
    bool stateFinite() const override;

    std::atomic<double> feedback{0.5};
    double y = 0.0;
};

class AllpassFilter2 : public SampleDelayFilter
{
public:
    AllpassFilter2();

private:
    float frame(DelayRing& ring, float x, float d, float f) override;
    void clearState() override { u = y = 0.0; }
    bool stateFinite() const override;

    double u = 0.0;
    double y = 0.0;
};

} // namespace zentor
