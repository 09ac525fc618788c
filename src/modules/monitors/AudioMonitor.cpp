/*
 * Turns an audio input into a text log with a running range. Each tick gathers the input, updates
 * the minimum and maximum and now and then appends a line to a page; a full page or a reset joins
 * summary, column header and page into one text and publishes it. The idle call takes that text
 * and puts it into the activity parameter. While a published text waits to be taken, the page is
 * neither cleared nor extended.
 */
#include "modules/monitors/AudioMonitor.h"

#include "engine_records/DSPInfo.h"
#include "engine_records/TrunelContext.h"
#include "model/parameters/Parameter.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <limits>

namespace zentor
{

namespace
{
constexpr float largestFloat = std::numeric_limits<float>::max();
constexpr char header[] = "Tick          value\n";
} // namespace

AudioMonitor::AudioMonitor() : clock(*this, ClockRegistration::List::PostBlock)
{
    setTypeId("com.zentor.AudioMonitor");
    setTypeName("Audio Monitor");
    setName("Audio Monitor");
    addAudioInputs(1);
    Parameter& freeze = addToggle(ParameterFreeze, "Freeze").parameter();
    freeze.setSaved(false);
    Parameter& activity = addText(ParameterAudioActivity, "Audio Activity")
                              .defaultValue(header)
                              .control(GuiType::Textarea)
                              .parameter();
    activity.setExposed(false);
    activity.setSaved(false);
    Parameter& resetSwitch =
        addToggle(ParameterResetMinMax, "Reset min/max").control(GuiType::Button).parameter();
    resetSwitch.setStrictBool(true);
    resetSwitch.setSaved(false);
    setCapabilityFlags(getCapabilityFlags() & ~(TrunelFlags::RandomizeMutate | TrunelFlags::Presets));
    // The page and summary arrays have no initialisers, so both are made valid strings before
    // anything can read them.
    page[0] = '\0';
    restartMinMax();
    formatMinMax();
}

AudioMonitor::~AudioMonitor()
{
    // Both subscriptions end before the members that their callbacks use are destroyed.
    clock.leave(*this);
    idle.leave();
}

void AudioMonitor::initialize()
{
    // The running values and the page are set up before joining the clock, as a tick reads them
    // all.
    reset();
    clock.join(*this);
    idle.join(*this);
}

void AudioMonitor::preDSPInfoChanged()
{
    clock.beforeSettingsChange();
}

void AudioMonitor::postDSPInfoChanged()
{
    reset();
    clock.afterSettingsChange(*this);
}

void AudioMonitor::parameterUpdate(int32_t id, Parameter* parameter)
{
    Trunel::parameterUpdate(id, parameter);
    bool on = false;
    if (id == ParameterFreeze && parameter && parameter->getValue(on))
        frozen.store(on, std::memory_order_relaxed);
    else if (id == ParameterResetMinMax && parameter && parameter->getValue(on) && on)
        resetRequested.store(true, std::memory_order_release);
}

void AudioMonitor::restartMinMax()
{
    // Each value starts at the far end of the float range, so the first ordinary sample replaces
    // both. formatMinMax recognises these two values as "no sample yet".
    runningMinimum = largestFloat;
    runningMaximum = -largestFloat;
}

void AudioMonitor::reset()
{
    restartMinMax();
    const DSPInfo* dsp = getDSPInfo();
    // At 44100 Hz and 64 frames this gives 4096 / 64 = 64 blocks a line. At 8192 frames it
    // truncates to 0, and the test in tick then makes a line due on every block.
    if (dsp && dsp->blockSize > 0)
        blocksPerLine = int32_t(dsp->sampleRate * 4096.0 / 44100.0 / dsp->blockSize);
    formatMinMax();
    page[0] = '\0';
    pageLength = 0;
    linesOnPage = 0;
}

void AudioMonitor::formatMinMax()
{
    // Two halves, a blank and the line feed stay within the 127 characters.
    char minimum[62];
    char maximum[62];
    // The placeholder is padded to the nine characters of a value such as +0.500000, so the
    // columns keep their place.
    if (runningMinimum == largestFloat)
        std::snprintf(minimum, sizeof minimum, "Min: +oo      ");
    else
        std::snprintf(minimum, sizeof minimum, "Min: %+9f", double(runningMinimum));
    if (runningMaximum == -largestFloat)
        std::snprintf(maximum, sizeof maximum, "Max: -oo      ");
    else
        std::snprintf(maximum, sizeof maximum, "Max: %+9f", double(runningMaximum));
    std::snprintf(summary, sizeof summary, "%s %s\n", minimum, maximum);
}

void AudioMonitor::composeDisplay()
{
    // At their longest the parts have 127, 20 and 2047 characters, 2194 in all, within the 2304
    // the hand-over is declared with.
    std::snprintf(display.back(), display.capacity, "%s%s%s", summary, header, page);
    display.publish();
}

void AudioMonitor::tick(uint64_t samplePosition, bool)
{
    if (getProcessingMode() != ProcessingModeProcess || !isChannelConnected(ChannelDirectionInput, 0))
        return;
    const DSPInfo* dsp = getDSPInfo();
    ++blockCounter;
    // Gathering and counting come before the activity test, so both go on while the module is
    // inactive.
    gatherInputs(CycleStamp(samplePosition), true);
    if (!dsp || !isActive())
        return;
    const float* in = getSampleIn(0);
    const uint32_t frames = dsp->blockSize;
    const float first = in[0];
    const bool isFrozen = frozen.load(std::memory_order_relaxed);

    bool lineDue = false;
    if (blockCounter >= blocksPerLine)
    {
        lineDue = true;
        blockCounter = 0;
    }
    // While frozen the page stays, so a reset then shows the same lines under the new summary.
    if (!isFrozen && linesOnPage >= linesPerPage && !display.isDue())
    {
        page[0] = '\0';
        pageLength = 0;
        linesOnPage = 0;
    }

    bool changed = false;
    // Reading and clearing are one step: several requests before a tick act as one, and a request
    // arriving afterwards is kept for the next tick.
    const bool resetNow = resetRequested.exchange(false, std::memory_order_acquire);
    if (resetNow)
    {
        restartMinMax();
        changed = true;
    }
    for (uint32_t i = 0; i < frames; ++i)
    {
        // Two separate tests, because the first sample after a restart must set both ends: 0.25
        // becomes maximum and minimum. A NaN fails both and leaves the range alone.
        if (in[i] > runningMaximum)
        {
            runningMaximum = in[i];
            changed = true;
        }
        if (in[i] < runningMinimum)
        {
            runningMinimum = in[i];
            changed = true;
        }
    }
    if (changed)
        formatMinMax();

    bool showPage = false;
    // A line that falls due while frozen or while a text waits is dropped, not postponed, since
    // the counter has already restarted.
    if (lineDue && !isFrozen && !display.isDue())
    {
        char line[128];
        const int length =
            std::snprintf(line, sizeof line, "0x%" PRIx64 " %+9f\n", samplePosition, double(first));
        // A line has at most 67 characters, so ten fit in the page. The extra byte copied is the
        // terminator, which the next line overwrites.
        if (length > 0 && pageLength + size_t(length) < sizeof page)
        {
            std::memcpy(page + pageLength, line, size_t(length) + 1);
            pageLength += size_t(length);
        }
        if (++linesOnPage >= linesPerPage)
            showPage = true;
    }
    if (showPage || resetNow)
        composeDisplay();
}

void AudioMonitor::onIdle()
{
    std::string text;
    if (!display.take(text))
        return;
    Parameter* activity = getParameter(ParameterAudioActivity);
    setParameterText(activity, text);
    fireParameterUpdate(activity, true);
    // Releasing the button asks for no second reset, because parameterUpdate reacts only to true.
    setParameterBool(getParameter(ParameterResetMinMax), false);
}

} // namespace zentor
