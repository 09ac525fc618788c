/*
 * Passes audio, values and MIDI straight through, or, in the terminal form, only draws them in. A
 * plain module works in process() when it is pulled. A terminal one sits in a clock's post-block
 * list, whose tick gathers its inputs, and the shared base moves that registration whenever the
 * DSP settings gain, lose or replace a clock. The notice before a change must come ahead of the
 * one after it, because the second relies on what the first recorded.
 */
#include "devices/DummyDevices.h"

#include "engine_records/Clock.h"
#include "engine_records/DSPInfo.h"
#include "engine_records/TrunelContext.h"
#include "factory_binder/BuiltinModuleBinder.h"

#include <cstring>

namespace zentor
{

namespace
{

constexpr uint32_t kAudioDummyFlags =
    (TrunelFlags::Default & ~(TrunelFlags::Presets | TrunelFlags::RandomizeMutate)) |
    TrunelFlags::OneSampleBlock;
constexpr uint32_t kMIDIDummyFlags =
    TrunelFlags::Default & ~(TrunelFlags::Presets | TrunelFlags::RandomizeMutate);

} // namespace

// --- The clock registration ---

DummyClockSubscriber::~DummyClockSubscriber()
{
    unsubscribe();
}

// The listener is in one list at most, so one removal is enough. Both marks are cleared, which
// makes the base destructor's second call do nothing.
void DummyClockSubscriber::unsubscribe()
{
    if (ownClock)
        ownClock->removePostClockListener(this);
    else if (instanceClock && getContext())
        getContext()->removePostClockListener(this);
    ownClock = nullptr;
    instanceClock = false;
}

void DummyClockSubscriber::initialize()
{
    const DSPInfo* dsp = getDSPInfo();
    // Recorded for plain variants too, though only terminal ones go on to register.
    settingsClock = dsp && dsp->ownClock;
    if (!terminal)
        return;
    if (settingsClock)
    {
        ownClock = dsp->ownClock;
        ownClock->addPostClockListener(this);
    }
    else if (TrunelContext* context = getContext())
    {
        context->addPostClockListener(this);
        instanceClock = true;
    }
}

void DummyClockSubscriber::preDSPInfoChanged()
{
    // The old settings are still in place here; afterwards it can no longer be seen whether they
    // had a clock.
    const DSPInfo* dsp = getDSPInfo();
    settingsClock = dsp && dsp->ownClock;
}

void DummyClockSubscriber::postDSPInfoChanged()
{
    const DSPInfo* dsp = getDSPInfo();
    const bool hasOwnClock = dsp && dsp->ownClock;
    if (terminal)
    {
        if (hasOwnClock)
        {
            // Only the instance's clock outlives the change, so it is the only one the listener is
            // removed from.
            if (!settingsClock && instanceClock && getContext())
                getContext()->removePostClockListener(this);
            instanceClock = false;
            // The clock of the settings replaced is gone with them.
            ownClock = dsp->ownClock;
            ownClock->addPostClockListener(this);
        }
        else if (settingsClock)
        {
            ownClock = nullptr;
            if (TrunelContext* context = getContext())
            {
                context->addPostClockListener(this);
                instanceClock = true;
            }
        }
    }
    settingsClock = hasOwnClock;
}

// --- Audio ---

AudioDummy::AudioDummy() : AudioDummy(2u, false) {}

// A negative count becomes 0 rather than wrapping to a huge unsigned number.
AudioDummy::AudioDummy(int channels) : AudioDummy(channels > 0 ? unsigned(channels) : 0u, false) {}

AudioDummy::AudioDummy(unsigned int channels, bool terminal)
    : DummyClockSubscriber(terminal), channels(channels)
{
    setTypeName("Audio Dummy");
    addAudioInputs(int32_t(channels));
    addAudioOutputs(terminal ? 0 : int32_t(channels));
    // Two channels are copied whole every block; other counts copy the
    // cabled ones only.
    if (channels == 2 && !terminal)
        setWritesOutputsEveryBlock();
    setEditorKind(EditorKindNone);
    setCapabilityFlags(kAudioDummyFlags);
}

void AudioDummy::process()
{
    if (isTerminal())
        return;
    const size_t bytes = size_t(getDSPInfo()->blockSize) * sizeof(float);
    // Copies both channels without asking for cables, as the constructor promised with
    // setWritesOutputsEveryBlock().
    if (channels == 2)
    {
        std::memcpy(getSampleOut(0), getSampleIn(0), bytes);
        std::memcpy(getSampleOut(1), getSampleIn(1), bytes);
        return;
    }
    // An output whose input has no cable is not written.
    for (uint32_t i = 0; i < channels; ++i)
        if (isChannelConnected(ChannelDirectionInput, int32_t(i)))
            std::memcpy(getSampleOut(int32_t(i)), getSampleIn(int32_t(i)), bytes);
}

void AudioDummy::computeValues()
{
    if (isTerminal())
        return;
    for (uint32_t i = 0; i < channels; ++i)
        outputValue(int32_t(i)) = getInputValue(int32_t(i));
}

void AudioDummy::tick(uint64_t samplePosition, bool)
{
    // Gathering is the terminal variant's whole work: it makes the feeding modules run, and
    // process() has nothing to add.
    if (getProcessingMode() == ProcessingModeProcess)
        gatherInputs(CycleStamp(samplePosition), true);
}

// --- MIDI ---

MIDIDummy::MIDIDummy() : MIDIDummy(false) {}

MIDIDummy::MIDIDummy(bool terminal) : DummyClockSubscriber(terminal)
{
    setTypeName("MIDI Dummy");
    addMIDIInputs(1);
    addMIDIOutputs(terminal ? 0 : 1);
    setEditorKind(EditorKindNone);
    setCapabilityFlags(kMIDIDummyFlags);
}

void MIDIDummy::process()
{
    if (isTerminal())
        return;
    MIDIEventBuffer& input = getMIDIIn(0);
    MIDIEventBuffer& output = getMIDIOut(0);
    // Appends, so events already in the output buffer stay in front.
    output.insert(output.end(), input.begin(), input.end());
}

void MIDIDummy::tick(uint64_t samplePosition, bool)
{
    if (getProcessingMode() == ProcessingModeProcess && isChannelConnected(ChannelDirectionInput, 0))
        gatherInputs(CycleStamp(samplePosition), true);
}

// --- Registry ---

void bindDummyDeviceModules(BuiltinModuleBinder& binder)
{
    // Each argument list must match a constructor of the class.
    binder.bind<AudioDummy, BuiltinModuleBinder::Arguments<>, BuiltinModuleBinder::Arguments<int>,
                BuiltinModuleBinder::Arguments<unsigned int, bool>>("AudioDummy");
    binder.bind<MIDIDummy, BuiltinModuleBinder::Arguments<>, BuiltinModuleBinder::Arguments<bool>>(
        "MIDIDummy");
}

} // namespace zentor
