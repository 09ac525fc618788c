#pragma once
// Shows the time processed since the module was made or reset ("Time",
// hours:minutes:seconds, the hours not wrapping at 24) and the musical
// position of the followed transport ("Musical Time", bar.beat.tick; 1.01.000
// without a transport). The post-block tick counts the block's frames and
// publishes the transport's position and time signature; the slow idle call
// on the GUI thread turns them into the two texts when they changed.
//
// Threads: the tick writes the count and the published position on the
// processing thread; the idle call takes a consistent copy of the position
// through a sequence counter (retrying while the tick writes it) and keeps
// its own MusicalPosition for the text. "Reset clock" may come from any
// thread.

#include "engine_records/ClockListener.h"
#include "foundation/IdleListeners.h"
#include "foundation/MusicalPosition.h"
#include "model/editors/IdleSubscription.h"
#include "model/module/Trunel.h"
#include "modules/common/ClockRegistration.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace zentor
{

class TrunelClock : public Trunel, public ClockListener, public NonGuiIdleListener
{
public:
    enum Parameters
    {
        ParameterTime = 0,
        ParameterMusicalTime = 1,
        ParameterResetClock = 2
    };

    TrunelClock();
    // Leaves the idle list and the clock's post-block list. GUI thread.
    ~TrunelClock() override;

    void parameterUpdate(int32_t id, Parameter* parameter) override;
    void initialize() override;
    void preDSPInfoChanged() override;
    void postDSPInfoChanged() override;
    // Nothing: the tick counts.
    void process() override {}
    // Processing thread, from the post-block list.
    void tick(uint64_t samplePosition, bool beforeBlock) override;
    // GUI thread, ten times a second.
    void onIdle() override;

    int64_t elapsedSamples() const { return elapsed.load(std::memory_order_relaxed); }
    // "%H:%M:%S" of a span of whole seconds; the hours do not wrap.
    static std::string formatSpan(int64_t seconds);
    const ClockRegistration& clockRegistration() const { return clock; }

private:
    struct Snapshot
    {
        double quarterNotes = 0.0;
        int32_t numerator = 4;
        int32_t denominator = 4;
    };
    void publish(const Snapshot& snapshot);
    Snapshot readPublished() const;

    std::atomic<int64_t> elapsed{0};
    // Odd while the tick writes the three fields below.
    std::atomic<uint32_t> sequence{0};
    std::atomic<double> publishedQuarterNotes{0.0};
    std::atomic<int32_t> publishedNumerator{4};
    std::atomic<int32_t> publishedDenominator{4};
    // The tick's last published signature (processing thread).
    int32_t tickNumerator = 4;
    int32_t tickDenominator = 4;

    // GUI thread.
    int64_t lastSecondShown = 0;
    MusicalPosition musical;
    double lastQuarterNotesShown = 0.0;
    // The first idle call shows the position, 1.01.000 without a transport.
    bool musicalShown = false;
    NonGuiIdleSubscription idle;
    ClockRegistration clock;
};

} // namespace zentor
