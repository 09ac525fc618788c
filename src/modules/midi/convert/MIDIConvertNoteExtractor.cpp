/*
 * Plays one voice from a MIDI input and writes it as frequency, amplitude, gate and trigger
 * signals. Parameter changes are stored in atomics; process copies the stealing mode and glide
 * length once a block, so that every event in the block sees the same ones. It then walks the
 * block in order: handle changes the voice's targets, steps and gate, and writeSpan renders the
 * frames up to the next event from that state. Mode changes and mutes only raise flags, which
 * process picks up at its next block.
 */
#include "modules/midi/convert/MIDIConvertNoteExtractor.h"

#include "engine_records/DSPInfo.h"
#include "foundation/MIDIEvent.h"
#include "foundation/MidiHelpers.h"
#include "foundation/TextConversions.h"
#include "model/parameters/Parameter.h"
#include "modules/midi/MIDIEventTools.h"
#include "modules/midi/convert/MIDIConvertHelpers.h"

#include <algorithm>
#include <cmath>

namespace zentor
{

namespace
{

constexpr char kWheelRangeMethod[] = "wheel_range_set";

} // namespace

TrunelMIDIToFreqAmp::TrunelMIDIToFreqAmp()
{
    setTypeName("Note Extractor");
    setName("Note Extractor");
    addMIDIInputs(1);
    addAudioOutputs(4);
    addChoice(ParameterStealingMode, "Stealing Mode",
              {"Always Steal", "Use Lowest", "Use Highest", "Use Newest"});
    // Glide time has no mirror because process needs it in frames, which computeGlideFrames
    // derives from the sample rate.
    addNumber(ParameterGlideTime, "Glide Time")
        .range(0, 60000)
        .step(0.01)
        .decimals(3)
        .unit("ms")
        .defaultValue(1);
    // Neither linkable nor exported.
    addNumber(ParameterWheelRange, "Wheel Range")
        .range(0, 14400)
        .step(0.01)
        .decimals(5)
        .unit("cents")
        .defaultValue(1200)
        .control(GuiType::Textbox)
        .mirror(wheelRange)
        .parameter()
        .setExposed(false);
    addToggle(ParameterAlwaysRetrig, "Always Retrig").mirror(alwaysRetrig);
    addToggle(ParameterSmoothAmplitude, "Smooth amplitude changes")
        .defaultValue(true)
        .mirror(smoothAmplitude);
    slices.reserve(kConverterSliceRoom);
}

void TrunelMIDIToFreqAmp::nameChannels()
{
    nameOutput(OutputFrequency, "Frequency Output (Hz) [7.943, 12911.417]");
    nameOutput(OutputAmplitude, "Amplitude Output [0, 1]");
    nameOutput(OutputGate, "Gate");
    nameOutput(OutputTrigger, "Trigger");
}

// Runs again whenever the time or the DSP info changes, since the result depends on both: 10 ms at
// 48000 Hz gives 480 frames. The result is truncated, so 0.01 ms (0.48 frames) becomes 0 and the
// pitch jumps without a glide.
void TrunelMIDIToFreqAmp::computeGlideFrames()
{
    const DSPInfo* dsp = getDSPInfo();
    Parameter* glide = getParameter(ParameterGlideTime);
    if (!dsp || !glide)
        return;
    double ms = 0.0;
    glide->getValue(ms);
    glideFrames.store(truncateToInt32(ms * dsp->sampleRate / 1000.0), std::memory_order_relaxed);
}

void TrunelMIDIToFreqAmp::parameterUpdate(int32_t id, Parameter* parameter)
{
    Trunel::parameterUpdate(id, parameter);
    // This id stands for no single parameter; it loads all the settings handled here.
    const bool all = id == BuiltinParameter::ChannelsCreated;
    if (all || id == ParameterStealingMode)
    {
        int mode = 0;
        if (Parameter* p = getParameter(ParameterStealingMode))
            p->getValue(mode);
        stealingMode.store(mode, std::memory_order_relaxed);
        // In Always Steal each note-on retriggers anyway, so the toggle has no effect there.
        setParameterState(getParameter(ParameterAlwaysRetrig), mode != AlwaysSteal);
        // The value of currentNote that means "no note" depends on the mode, so a mode change has
        // to renew it.
        noteMarkPending.store(true, std::memory_order_release);
    }
    if (all || id == ParameterGlideTime)
        computeGlideFrames();
    if (id == BuiltinParameter::Mode && parameter)
    {
        int mode = 0;
        parameter->getValue(mode);
        // The voice is not touched here; process closes the gate when it sees the flag.
        if (mode == ProcessingModeMute || mode == ProcessingModeBypass)
            resetPending.store(true, std::memory_order_release);
    }
}

void TrunelMIDIToFreqAmp::initialize()
{
    Trunel::initialize();
    std::fill(std::begin(noteHeld), std::end(noteHeld), false);
    std::fill(std::begin(noteCents), std::end(noteCents), 0.0f);
}

void TrunelMIDIToFreqAmp::postDSPInfoChanged()
{
    Trunel::postDSPInfoChanged();
    computeGlideFrames();
}

// Both steps are 0, so no ramp runs and the frequency output rests at 7.943, the low end named in
// its label. With a glide set, the first note after a start glides up from there.
void TrunelMIDIToFreqAmp::resetVoice()
{
    bendFactor = 1.0f;
    currentFrequency = 7.943f;
    targetFrequency = 0.0f;
    frequencyStep = 0.0f;
    currentAmplitude = 0.0f;
    targetAmplitude = 0.0f;
    amplitudeStep = 0.0f;
    gate = 0.0f;
    pendingTrigger = 0.0f;
    currentNote = noNoteMark(stealingMode.load(std::memory_order_relaxed));
    std::fill(std::begin(noteHeld), std::end(noteHeld), false);
    std::fill(std::begin(noteCents), std::end(noteCents), 0.0f);
    newestCount = 0;
}

void TrunelMIDIToFreqAmp::start()
{
    Trunel::start();
    resetVoice();
}

void TrunelMIDIToFreqAmp::stop()
{
    Trunel::stop();
    resetVoice();
}

void TrunelMIDIToFreqAmp::getOSCMethods(std::vector<std::string>& methods)
{
    Trunel::getOSCMethods(methods);
    methods.push_back(kWheelRangeMethod);
}

bool TrunelMIDIToFreqAmp::getOSCMethodDescription(const std::string& method, std::string& help)
{
    if (Trunel::getOSCMethodDescription(method, help))
        return true;
    if (method != kWheelRangeMethod)
        return false;
    help = "Set the Wheel Range value:\n[float]";
    return true;
}

void TrunelMIDIToFreqAmp::oscCallback(const std::string& address, const OSCArgumentList& arguments)
{
    std::vector<std::string> parts;
    splitString(address, "/", parts);
    // The last part of the address alone decides, whatever path precedes it; other methods go to
    // the base class.
    if (parts.empty() || parts.back() != kWheelRangeMethod)
    {
        Trunel::oscCallback(address, arguments);
        return;
    }
    // A first argument of any kind but Float is dropped without changing the range.
    if (arguments.empty() || arguments[0].kind != OSCArgument::Float)
        return;
    Parameter* range = getParameter(ParameterWheelRange);
    setParameterFloat(range, arguments[0].floatValue);
    fireParameterUpdate(range, true);
}

// --- The voice ---

void TrunelMIDIToFreqAmp::glideTo(int32_t note)
{
    // The target leaves out the pitch bend, which is multiplied in at the output, so moving the
    // wheel does not disturb a running glide.
    targetFrequency = frequencyOfNote(note, noteCents[note]);
    frequencyRising = targetFrequency > currentFrequency;
    // The glide is linear in Hz and takes the same number of frames for any distance: 220 to 440
    // Hz over 480 frames is about 0.458 Hz a frame.
    if (blockGlide >= 1)
        frequencyStep = (targetFrequency - currentFrequency) / float(blockGlide);
    else
    {
        frequencyStep = 0.0f;
        currentFrequency = targetFrequency;
    }
}

void TrunelMIDIToFreqAmp::pushNewest(int32_t note)
{
    // The list runs from oldest to newest. When it is full the oldest note gives way, so the note
    // just played can always be stored.
    if (newestCount == kNewestRoom)
    {
        std::copy(newestNotes + 1, newestNotes + kNewestRoom, newestNotes);
        --newestCount;
    }
    newestNotes[newestCount++] = note;
}

void TrunelMIDIToFreqAmp::removeNewest(int32_t note)
{
    int32_t* end = newestNotes + newestCount;
    int32_t* found = std::find(newestNotes, end, note);
    // A note that was pushed out of the full list is no longer here to remove.
    if (found == end)
        return;
    std::copy(found + 1, end, found);
    --newestCount;
}

void TrunelMIDIToFreqAmp::noteOn(int32_t note, int32_t velocity, float detune)
{
    // Recorded before the takeover test, because a note that does not sound now may be the one
    // noteOff falls back to, with its detune.
    noteHeld[note] = true;
    noteCents[note] = detune;
    bool takesOver = true;
    bool retrigger = alwaysRetrig.load(std::memory_order_relaxed);
    switch (blockMode)
    {
    case UseLowest:
        // With 60 sounding, 64 is only remembered while 55 takes over. The comparison is strict,
        // so repeating the sounding note changes neither amplitude nor trigger.
        takesOver = note < currentNote;
        break;
    case UseHighest:
        takesOver = note > currentNote;
        break;
    case UseNewest:
        pushNewest(note);
        break;
    default:
        retrigger = true;
        break;
    }
    if (!takesOver)
        return;
    // Saved before the gate opens, because the trigger test below asks whether the voice was
    // silent until now.
    const float gateBefore = gate;
    currentNote = note;
    gate = 1.0f;
    targetAmplitude = float(velocity) * kInverse127;
    const uint32_t fade = getDSPInfo()->fadeLength;
    amplitudeRising = targetAmplitude > currentAmplitude;
    // Velocity 100 from silence with a fade of 64 frames gives a target of about 0.787 and a step
    // of about 0.0123. The test for a fade above 0 also guards the division.
    if (smoothAmplitude.load(std::memory_order_relaxed) && fade > 0)
        amplitudeStep = (targetAmplitude - currentAmplitude) / float(fade);
    else
    {
        currentAmplitude = targetAmplitude;
        amplitudeStep = 0.0f;
    }
    glideTo(note);
    // A takeover while the gate is open is legato and gives no trigger, unless the mode or the
    // toggle asks for one.
    if (gateBefore == 0.0f || retrigger)
        pendingTrigger = 1.0f;
}

void TrunelMIDIToFreqAmp::noteOff(int32_t note)
{
    // Cleared first, so that the searches below cannot pick the note being released.
    noteHeld[note] = false;
    noteCents[note] = 0.0f;
    int32_t next = -1;
    switch (blockMode)
    {
    case AlwaysSteal:
        // This mode has no fallback to another held note. Only the gate drops; frequency and
        // amplitude hold their last values.
        gate = 0.0f;
        return;
    case UseLowest:
        // The first hit ends the search: with 55, 60 and 64 held, releasing 55 falls back to 60.
        for (int32_t n = 0; n < 128 && next < 0; ++n)
            if (noteHeld[n])
                next = n;
        break;
    case UseHighest:
        for (int32_t n = 127; n >= 0 && next < 0; --n)
            if (noteHeld[n])
                next = n;
        break;
    default:
        removeNewest(note);
        if (newestCount > 0)
            next = newestNotes[newestCount - 1];
        break;
    }
    if (next >= 0)
    {
        // The fallback changes pitch only: the gate stays open, no trigger is sent and the
        // amplitude remains that of the last note that took over. If the note is already sounding
        // at its target, the new step is 0.
        currentNote = next;
        glideTo(next);
        return;
    }
    gate = 0.0f;
    currentNote = noNoteMark(blockMode);
}

void TrunelMIDIToFreqAmp::allNotesOff()
{
    gate = 0.0f;
    currentNote = noNoteMark(blockMode);
}

void TrunelMIDIToFreqAmp::handle(const MIDIEvent& event)
{
    const int kind = statusKind(event);
    // data1 is the note for note messages and the controller number for control changes, hence the
    // tests for 123 and 120 below.
    const int note = event.data1 & 0x7F;
    const int velocity = event.data2 & 0x7F;
    // A note-on with velocity 0 fails this test and is treated as a note-off by the next one, as
    // MIDI defines it.
    if (kind == MIDIStatus::NoteOn && velocity > 0)
        noteOn(note, velocity, event.detune);
    else if (kind == MIDIStatus::NoteOff || kind == MIDIStatus::NoteOn)
        noteOff(note);
    else if (kind == MIDIStatus::ControlChange && (note == 123 || note == 120))
        allNotesOff();
    else if (kind == MIDIStatus::PitchBend)
    {
        const int v = joinMidi14Bit(event.data1, event.data2);
        // With a range of 1200 cents, a value of 12288 is half of the upward travel, 600 cents, or
        // a factor of about 1.414; 8192 gives 1. The range is read here, so a new one applies from
        // the next bend message.
        bendFactor = std::exp2(float(v - 8192) * 0.0001220703125f *
                               wheelRange.load(std::memory_order_relaxed) * 0.00083333335f);
    }
}

namespace
{

// One ramp's state, copied out of the module so that the frame loop keeps
// it in registers.
struct Ramp
{
    float current, step, target;
};

// Adds the step and stops at the target once reached or passed.
template <bool Rising> inline void advance(Ramp& ramp)
{
    ramp.current += ramp.step;
    // Repeated additions round, so the ramp may pass the target or reach it a frame late;
    // assigning the target makes it land exactly. The zeroed step lets writeSpan return to
    // constant fills.
    if (Rising ? ramp.current >= ramp.target : ramp.current <= ramp.target)
    {
        ramp.current = ramp.target;
        ramp.step = 0.0f;
    }
}

// The directions are template arguments, so the frame loop does not test them. Each frame steps
// before it writes, so a ramp's first frame is already one step away from its start.
template <bool AmplitudeRising, bool FrequencyRising>
void rampFrames(Ramp& amplitude, Ramp& frequency, float bend, float* __restrict frequencyOut,
                float* __restrict amplitudeOut, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        advance<AmplitudeRising>(amplitude);
        advance<FrequencyRising>(frequency);
        frequencyOut[i] = frequency.current * bend;
        amplitudeOut[i] = amplitude.current;
    }
}

} // namespace

void TrunelMIDIToFreqAmp::writeSpan(uint32_t from, uint32_t count)
{
    float* frequency = getSampleOut(OutputFrequency) + from;
    float* amplitude = getSampleOut(OutputAmplitude) + from;
    float* gateOut = getSampleOut(OutputGate) + from;
    float* trigger = getSampleOut(OutputTrigger) + from;
    // Comparing with exactly 0 works because advance and the jumps set the steps to 0 themselves.
    if (frequencyStep != 0.0f || amplitudeStep != 0.0f)
    {
        Ramp a{currentAmplitude, amplitudeStep, targetAmplitude};
        Ramp f{currentFrequency, frequencyStep, targetFrequency};
        // A bend message ends the span, so the factor is constant within it.
        const float bend = bendFactor;
        if (amplitudeRising)
            frequencyRising ? rampFrames<true, true>(a, f, bend, frequency, amplitude, count)
                            : rampFrames<true, false>(a, f, bend, frequency, amplitude, count);
        else
            frequencyRising ? rampFrames<false, true>(a, f, bend, frequency, amplitude, count)
                            : rampFrames<false, false>(a, f, bend, frequency, amplitude, count);
        // Written back so that a ramp longer than this span goes on in the next span or block.
        currentAmplitude = a.current;
        amplitudeStep = a.step;
        currentFrequency = f.current;
        frequencyStep = f.step;
    }
    else
    {
        std::fill_n(frequency, count, currentFrequency * bendFactor);
        std::fill_n(amplitude, count, currentAmplitude);
    }
    std::fill_n(gateOut, count, gate);
    std::fill_n(trigger, count, 0.0f);
    // The trigger is a pulse of one frame at the start of the span, so count must be at least 1.
    // Several notes at the same frame share one pulse.
    trigger[0] = pendingTrigger;
    pendingTrigger = 0.0f;
}

void TrunelMIDIToFreqAmp::process()
{
    const uint32_t frames = getDSPInfo()->blockSize;
    blockMode = stealingMode.load(std::memory_order_relaxed);
    blockGlide = glideFrames.load(std::memory_order_relaxed);
    // The plain load keeps the costlier exchange out of blocks where nothing is pending.
    if (noteMarkPending.load(std::memory_order_relaxed) &&
        noteMarkPending.exchange(false, std::memory_order_acquire))
        currentNote = noNoteMark(blockMode);
    // After this block's messages at frame 0, before its first span.
    bool resetDue = resetPending.load(std::memory_order_relaxed) &&
                    resetPending.exchange(false, std::memory_order_acquire);

    walkEventsAndSpans(
        getMIDIIn(0), slices, frames, [this](const MIDIEvent& event) { handle(event); },
        [&](uint32_t from, uint32_t count)
        {
            // An empty span has no frame for the pulse; skipping it keeps pendingTrigger for the
            // next span that has frames.
            if (count == 0)
                return;
            if (resetDue)
            {
                allNotesOff();
                resetDue = false;
            }
            writeSpan(from, count);
        });
    // The flag has already been taken, so a block without a non-empty span must still apply the
    // reset here or it would be lost.
    if (resetDue)
        allNotesOff();
}

} // namespace zentor
