/*
 * Turns processed frames into an elapsed time and the followed transport's position into a musical
 * one, and shows both as text parameters. Work starts when initialize joins the idle list and the
 * post-block list, and ends when the destructor leaves them. In between, tick only counts and
 * publishes numbers, while onIdle does the formatting and the parameter updates, so no text is
 * built on the processing thread. The two sides share the atomic sample count and the fields
 * guarded by the sequence counter.
 */
#include "modules/triggers/TrunelClock.h"

#include "engine_records/DSPInfo.h"
#include "engine_records/TrunelContext.h"
#include "model/parameters/Parameter.h"

#include <cinttypes>
#include <cstdio>

namespace zentor
{

TrunelClock::TrunelClock() : clock(*this, ClockRegistration::List::PostBlock)
{
    setTypeName("Clock");
    setName("Clock");
    addText(ParameterTime, "Time").defaultValue("00:00:00").control(GuiType::LargeLabel);
    addText(ParameterMusicalTime, "Musical Time").defaultValue("00.00.00").control(GuiType::LargeLabel);
    addToggle(ParameterResetClock, "Reset clock").control(GuiType::Button).parameter().setStrictBool(true);
    setCapabilityFlags((getCapabilityFlags() | TrunelFlags::FollowsSync) &
                       ~(TrunelFlags::RandomizeMutate | TrunelFlags::Presets));
}

TrunelClock::~TrunelClock()
{
    // Left in the destructor body, while every member that onIdle and tick use still exists.
    idle.leave();
    clock.leave(*this);
}

void TrunelClock::parameterUpdate(int32_t id, Parameter* parameter)
{
    // The two displays are saved, but showing the next second is not an
    // edit of the patch: the base would mark it modified every second.
    if (id == ParameterTime || id == ParameterMusicalTime)
        return;
    Trunel::parameterUpdate(id, parameter);
    if (id != ParameterResetClock)
        return;
    bool on = false;
    if (Parameter* reset = getParameter(ParameterResetClock))
        reset->getValue(on);
    // Only the change to on clears the count. The musical position stays, since it comes from the
    // transport and not from this count.
    if (on)
        elapsed.store(0);
}

void TrunelClock::initialize()
{
    idle.join(*this);
    clock.join(*this);
}

void TrunelClock::preDSPInfoChanged()
{
    clock.beforeSettingsChange();
}

void TrunelClock::postDSPInfoChanged()
{
    clock.afterSettingsChange(*this);
}

void TrunelClock::publish(const Snapshot& snapshot)
{
    // A relaxed load is enough because tick is the only writer. A counter at 6 goes to 7 before
    // the fields change and to 8 after them.
    const uint32_t start = sequence.load(std::memory_order_relaxed);
    sequence.store(start + 1, std::memory_order_relaxed);
    // Keeps the field stores from becoming visible ahead of the odd counter; without it a reader
    // could take new fields under the old even value.
    std::atomic_thread_fence(std::memory_order_release);
    publishedQuarterNotes.store(snapshot.quarterNotes, std::memory_order_relaxed);
    publishedNumerator.store(snapshot.numerator, std::memory_order_relaxed);
    publishedDenominator.store(snapshot.denominator, std::memory_order_relaxed);
    sequence.store(start + 2, std::memory_order_release);
}

TrunelClock::Snapshot TrunelClock::readPublished() const
{
    Snapshot snapshot;
    // The tick writes three words once a block: a few tries always find a quiet moment.
    for (int attempt = 0; attempt < 64; ++attempt)
    {
        const uint32_t before = sequence.load(std::memory_order_acquire);
        snapshot.quarterNotes = publishedQuarterNotes.load(std::memory_order_relaxed);
        snapshot.numerator = publishedNumerator.load(std::memory_order_relaxed);
        snapshot.denominator = publishedDenominator.load(std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_acquire);
        // A copy counts only if the counter was even before it and is the same after it: 6 and 6
        // is accepted, while 7, or 6 followed by 8, means that a write overlapped and the fields
        // may be mixed.
        if (!(before & 1u) && sequence.load(std::memory_order_relaxed) == before)
            break;
    }
    return snapshot;
}

void TrunelClock::tick(uint64_t, bool)
{
    const DSPInfo* dsp = getDSPInfo();
    if (!dsp)
        return;
    // One atomic addition, so that a reset from another thread between a read and a write cannot
    // be overwritten with the old total.
    elapsed.fetch_add(int64_t(dsp->blockSize), std::memory_order_relaxed);
    // Without a transport the position falls back to 0 but the signature stays at the last one
    // seen: after a transport in 3/4 goes away, the display starts from 0 in 3/4.
    Snapshot snapshot{0.0, tickNumerator, tickDenominator};
    const TimePosition* transport = getSource() ? SyncListener::getPosition() : nullptr;
    if (transport)
    {
        snapshot.quarterNotes = transport->ppqPos;
        snapshot.numerator = transport->timeSigNumerator;
        snapshot.denominator = transport->timeSigDenominator;
        tickNumerator = snapshot.numerator;
        tickDenominator = snapshot.denominator;
    }
    publish(snapshot);
}

std::string TrunelClock::formatSpan(int64_t seconds)
{
    if (seconds < 0)
        seconds = 0;
    char text[32];
    // 3725 seconds give 01:02:05. The width of 2 is a minimum, so 360000 seconds give 100:00:00.
    std::snprintf(text, sizeof text, "%02" PRId64 ":%02d:%02d", seconds / 3600, int(seconds / 60 % 60),
                  int(seconds % 60));
    return text;
}

void TrunelClock::onIdle()
{
    const DSPInfo* dsp = getDSPInfo();
    if (!dsp || dsp->sampleRate <= 0.0)
        return;
    // Truncated to whole seconds: 95999 samples at 48000 Hz are still second 1, 96000 are second
    // 2.
    const int64_t second = int64_t(double(elapsed.load(std::memory_order_relaxed)) / dsp->sampleRate);
    // Starts at 0 to match the default text "00:00:00", so nothing is fired before second 1.
    // Testing for a difference and not for an increase lets a reset bring the display back.
    if (second != lastSecondShown)
    {
        if (Parameter* time = getParameter(ParameterTime))
        {
            setParameterText(time, formatSpan(second));
            fireParameterUpdate(time, true);
        }
        lastSecondShown = second;
    }
    const Snapshot snapshot = readPublished();
    int numerator = 4;
    int denominator = 4;
    musical.getTimeSignature(numerator, denominator);
    if (snapshot.numerator != numerator || snapshot.denominator != denominator)
        musical.setTimeSignature(snapshot.numerator, snapshot.denominator);
    musical.setQuarterNotes(snapshot.quarterNotes, true);
    // Compares what musical holds after the call above, not the snapshot, so the text is fired
    // only when the stored position moved.
    if (!musicalShown || musical.quarterNotes() != lastQuarterNotesShown)
    {
        if (Parameter* text = getParameter(ParameterMusicalTime))
        {
            setParameterText(text, musical.text());
            fireParameterUpdate(text, true);
        }
        lastQuarterNotesShown = musical.quarterNotes();
        musicalShown = true;
    }
}

} // namespace zentor
