#pragma once
// "Audio Monitor": keeps the running minimum and maximum of its input and
// writes a log line with the sample position and the first sample of the
// block about every 4096/44100 s (whole blocks), ten lines a page. It has no
// output, so it works from the clock's post-block list.
//
// Threads: tick runs on the processing thread and owns the running values,
// the page and the summary line. A full page (or a reset) is composed into
// a hand-over buffer there; the slower idle call on the GUI thread shows it
// as "Audio Activity". "Freeze" and "Reset min/max" reach the processing
// thread as flags, so the GUI thread never writes what the tick uses; a reset
// is carried out by the next tick and shown by the idle call after it.

#include "engine_records/ClockListener.h"
#include "foundation/IdleListeners.h"
#include "model/editors/IdleSubscription.h"
#include "model/module/Trunel.h"
#include "modules/common/ClockRegistration.h"
#include "modules/monitors/HandOver.h"

#include <atomic>
#include <cstdint>

namespace zentor
{

class AudioMonitor : public Trunel, public ClockListener, public NonGuiIdleListener
{
public:
    enum Parameters
    {
        ParameterFreeze = 0,
        ParameterAudioActivity = 1,
        ParameterResetMinMax = 2
    };

    static constexpr int32_t linesPerPage = 10;

    AudioMonitor();
    // Leaves its clock and the idle list. GUI thread.
    ~AudioMonitor() override;

    void parameterUpdate(int32_t id, Parameter* parameter) override;
    void postDSPInfoChanged() override;
    void process() override {}
    void preDSPInfoChanged() override;
    void initialize() override;

    // Processing thread, from the post-block list.
    void tick(uint64_t samplePosition, bool beforeBlock) override;
    // GUI thread: shows a page that is due.
    void onIdle() override;

    int32_t getBlocksPerLine() const { return blocksPerLine; }
    // Processing thread: the summary line as last formatted.
    const char* summaryLine() const { return summary; }
    const ClockRegistration& clockRegistration() const { return clock; }

private:
    // Restarts the running values, the line rate and the page; the module is
    // not being processed (initialise, DSP change) or this is the tick.
    void reset();
    void restartMinMax();
    void formatMinMax();
    void composeDisplay();

    ClockRegistration clock;
    float runningMinimum;
    float runningMaximum;
    int32_t blocksPerLine = 1;
    int32_t blockCounter = 0;
    int32_t linesOnPage = 0;
    size_t pageLength = 0;
    char page[2048];
    char summary[128];
    TextHandOver<2304> display;
    std::atomic<bool> frozen{false};
    std::atomic<bool> resetRequested{false};
    NonGuiIdleSubscription idle;
};

} // namespace zentor
