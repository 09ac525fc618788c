#pragma once
// "Audio Stats": the first, last, smallest and largest sample and the mean
// of every block, published as five read-only parameters whenever one
// changes. The passthrough form copies its input to output 0 and puts the
// five values out as constant signals on outputs 1 to 5; the plain form has
// no output and works from the clock's post-block list.
//
// Threads: process and tick run on the processing thread and set the
// parameters from there (the setters only mark an open editor); start runs
// when processing starts.

#include "engine_records/ClockListener.h"
#include "model/module/Trunel.h"
#include "modules/common/ClockRegistration.h"

#include <cstdint>

namespace zentor
{

class AudioStats : public Trunel, public ClockListener
{
public:
    enum Parameters
    {
        ParameterFirst = 0,
        ParameterLast = 1,
        ParameterMinimum = 2,
        ParameterMaximum = 3,
        ParameterAverage = 4,
        StatisticCount = 5
    };

    explicit AudioStats(bool passthrough = false);
    ~AudioStats() override;

    void postDSPInfoChanged() override;
    void nameChannels() override;
    void process() override;
    // The next block publishes every statistic that is not 0.
    void start() override;
    void preDSPInfoChanged() override;
    void initialize() override;

    void tick(uint64_t samplePosition, bool beforeBlock) override;

    bool isPassthrough() const { return passthrough; }
    const ClockRegistration& clockRegistration() const { return clock; }

private:
    void measure(const float* in, uint32_t frames, bool withOutputs);

    const bool passthrough;
    ClockRegistration clock;
    float published[StatisticCount] = {};
};

} // namespace zentor
