/*
 * Plays pool files from MIDI notes. A chosen file travels in a Holding: choose puts it in pending,
 * takePending moves it to current, and once replaced it waits in retired until onIdle or the
 * destructor releases it. process cuts the block at MIDI events, lets handleEvent start and stop
 * voices, and has render fill the stretches between. process and onIdle hold the claim while they
 * touch current, voices and retired.
 */
#include "modules/samplers/CheapoSampler.h"

#include "engine_records/DSPInfo.h"
#include "engine_records/TrunelContext.h"
#include "foundation/MIDIEvent.h"
#include "media/ZxAudioFile.h"
#include "model/parameters/Parameter.h"
#include "modules/MediaPoolShortcut.h"
#include "modules/common/GainParameter.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace zentor
{

const char* const CheapoSampler::kNoFile = "        None";

namespace
{
const char* const kSlotNames[CheapoSampler::kSlots] = {"C",  "C#", "D",  "D#", "E",  "F",
                                                       "F#", "G",  "G#", "A",  "A#", "B"};
} // namespace

CheapoSampler::CheapoSampler()
{
    setTypeName("Tassik Sampler");
    addMIDIInputs(1);
    addAudioOutputs(kSlots);
    MediaPool& pool = Singleton<MediaPool>::instance();
    pool.addUser(this, MediaPool::kAudio);
    std::vector<std::string> choices{kNoFile};
    std::vector<std::string> paths;
    pool.getPaths(MediaPool::kAudio, paths);
    for (const std::string& path : paths)
        choices.push_back(pool.getName(path));
    for (int32_t k = 0; k < kSlots; ++k)
    {
        Parameter& file = addText(k, std::string("File for ") + kSlotNames[k])
                              .defaultValue(kNoFile)
                              .control(GuiType::Choice)
                              .parameter();
        file.addChoices(choices);
        file.setAttribute("isFilename", "1");
        file.setAttribute("isMediaPoolAudio", "1");
        pending[k].store(nullptr, std::memory_order_relaxed);
    }
    mediaPoolShortcut(addNumber(ParameterMediaPoolShortcut, kMediaPoolShortcutName));
    gainParameter(addNumber(ParameterMasterVolume, "Master Volume"), 0.01)
        .defaultValue(1.0)
        .mirror(masterVolume);
    segments.reserve(midiSliceReserve);
}

CheapoSampler::~CheapoSampler()
{
    // Leaving first keeps onIdle from running while the holdings are released.
    idle.leave();
    // No block runs any more.
    for (int32_t k = 0; k < kSlots; ++k)
    {
        releaseHolding(pending[k].exchange(nullptr));
        releaseHolding(current[k]);
        current[k] = nullptr;
    }
    releaseRetired();
    if (MediaPool* pool = Singleton<MediaPool>::get())
        pool->removeUser(this, MediaPool::kAudio);
}

void CheapoSampler::initialize()
{
    idle.join(*this);
}

// Gives back the reference that choose took, if there was a file, and deletes the holding. Null is
// accepted, and without a pool only the holding goes.
void CheapoSampler::releaseHolding(Holding* holding)
{
    if (!holding)
        return;
    if (holding->file)
        if (MediaPool* pool = Singleton<MediaPool>::get())
            pool->removeRef(holding->path);
    delete holding;
}

void CheapoSampler::releaseRetired()
{
    Holding* list = retired;
    retired = nullptr;
    while (list)
    {
        Holding* next = list->next;
        releaseHolding(list);
        list = next;
    }
}

// Makes a Holding even when no file is found, because null in pending means no change. The empty
// one replaces the current file and so silences the slot.
void CheapoSampler::choose(int32_t slot)
{
    std::string name;
    if (Parameter* parameter = getParameter(slot))
        parameter->getValue(name);
    MediaPool& pool = Singleton<MediaPool>::instance();
    auto* holding = new Holding;
    holding->path = pool.getPathFromName(name);
    holding->file = holding->path.empty() ? nullptr : pool.getAudioFile(holding->path);
    // The reference must be taken before the exchange, since the processing thread may use the
    // file right after it.
    if (holding->file)
        pool.addRef(holding->path);
    // A pending file nobody took is ours to release.
    releaseHolding(pending[slot].exchange(holding, std::memory_order_acq_rel));
}

void CheapoSampler::parameterUpdate(int32_t id, Parameter* parameter)
{
    Trunel::parameterUpdate(id, parameter);
    if (id == BuiltinParameter::ChannelsCreated)
        for (int32_t k = 0; k < kSlots; ++k)
            choose(k);
    else if (id >= 0 && id < kSlots)
        choose(id);
}

// The voice stops before the swap because its data pointer reaches into the old file. Linking the
// old holding through next needs no allocation on the processing thread.
void CheapoSampler::takePending()
{
    for (int32_t k = 0; k < kSlots; ++k)
    {
        Holding* taken = pending[k].exchange(nullptr, std::memory_order_acq_rel);
        if (!taken)
            continue;
        voices[k].playing = false;
        if (current[k])
        {
            current[k]->next = retired;
            retired = current[k];
        }
        current[k] = taken;
    }
}

void CheapoSampler::onIdle()
{
    // While a block holds the claim nothing is done; a later idle call tries again.
    if (!claim())
        return;
    takePending();
    // The list is detached under the claim but released after it, so pool calls do not keep
    // process waiting.
    Holding* list = retired;
    retired = nullptr;
    unclaim();
    while (list)
    {
        Holding* next = list->next;
        releaseHolding(list);
        list = next;
    }
}

void CheapoSampler::handleEvent(const MIDIEvent& event)
{
    const uint8_t kind = statusKind(event);
    // Notes 36, 48 and 60 give slot 0, and 38 gives slot 2.
    const int32_t slot = (event.data1 & 0x7F) % kSlots;
    // A note-on with velocity 0 counts as a note-off and goes to the next branch.
    if (kind == MIDIStatus::NoteOn && (event.data2 & 0x7F) > 0)
    {
        const Holding* holding = current[slot];
        const ZxAudioFile* file = holding ? holding->file : nullptr;
        const float* data = file && file->getNumChannels() > 0 ? file->getChannelData(0) : nullptr;
        if (!data)
            return;
        Voice& voice = voices[slot];
        voice.position = 0.0;
        // The factor is about 1/127, so velocity 127 gives about 1.0 and 64 about 0.504.
        voice.gain = float(event.data2 & 0x7F) * 0.007874016f;
        voice.data = data;
        voice.frames = file->getNumFrames();
        voice.end = float(voice.frames);
        // A 44100 Hz file at an output rate of 48000 Hz advances 0.91875 file frames per output
        // frame.
        voice.rate = file->getSampleRate() * (1.0 / getDSPInfo()->sampleRate);
        voice.playing = true;
    }
    else if (kind == MIDIStatus::NoteOff || kind == MIDIStatus::NoteOn)
        voices[slot].playing = false;
    else if (kind == MIDIStatus::ControlChange &&
             ((event.data1 & 0x7F) == 120 || (event.data1 & 0x7F) == 123))
        for (Voice& voice : voices)
            voice.playing = false;
}

// A group of four is written only if the position after it is still within the file. With 10
// frames at rate 1, the groups from 0 and 4 are written; the one from 8 would lead to 12, so
// render stops and leaves the rest of out untouched.
void CheapoSampler::render(Voice& voice, uint32_t groups, float* out)
{
    double x = voice.position;
    const double r = voice.rate;
    const double e = voice.end;
    const double a = voice.gain;
    const float* d = voice.data;
    const uint64_t frames = voice.frames;
    for (uint32_t g = 0; g < groups; ++g)
    {
        double p[4];
        p[0] = x;
        p[1] = p[0] + r;
        p[2] = p[1] + r;
        p[3] = p[2] + r;
        const double next = p[3] + r;
        if (next > e)
        {
            // A position past the end makes process skip the voice until a note-on resets it,
            // although playing stays true.
            voice.position = next;
            return;
        }
        for (int j = 0; j < 4; ++j)
        {
            const uint64_t i = uint64_t(p[j]);
            // The frame after the last one reads 0.
            const double d0 = d[i];
            const double d1 = i + 1 < frames ? double(d[i + 1]) : 0.0;
            *out++ = float(a * (d0 + (d1 - d0) * (p[j] - double(i))));
        }
        x = next;
    }
    voice.position = x;
}

void CheapoSampler::process()
{
    const uint32_t frames = getDSPInfo()->blockSize;
    // render writes only where a voice sounds, so the outputs must start at zero. On the early
    // return below they stay silent and no event of the block is handled.
    for (int32_t k = 0; k < kSlots; ++k)
        std::fill_n(getSampleOut(k), frames, 0.0f);
    // The idle call holds the claim for a few pointer moves only; should it be
    // preempted there, this block stays silent rather than wait.
    if (!claimWithin(kClaimSpins))
        return;
    getMIDIIn(0).splitIntoSegments(segments, frames, 4, midiSliceUnlimitedRun);
    // Done before the events, so a note-on in this block already plays the new file.
    takePending();
    uint32_t written = 0;
    for (const MIDISlice& segment : segments)
    {
        if (segment.hasEvent)
        {
            handleEvent(segment.event);
            continue;
        }
        const uint32_t n = uint32_t(segment.length);
        for (int32_t k = 0; k < kSlots; ++k)
        {
            Voice& voice = voices[k];
            // render works in whole groups, while written advances by the full n to keep later
            // segments in place. The bound keeps writes inside the block.
            if (voice.playing && voice.position < double(voice.end) && written + n <= frames)
                render(voice, n / 4, getSampleOut(k) + written);
        }
        written += n;
    }
    // Held through the rendering, so onIdle cannot swap or release a file that a voice is reading.
    unclaim();
}

void CheapoSampler::mediaFileLoaded(const std::string&, const std::string& name)
{
    for (int32_t k = 0; k < kSlots; ++k)
        if (Parameter* file = getParameter(k))
            file->addChoice(name);
}

// Removes only the choice; a holding of that file keeps its pool reference here.
void CheapoSampler::mediaFileUnloaded(const std::string&, const std::string& name)
{
    for (int32_t k = 0; k < kSlots; ++k)
        if (Parameter* file = getParameter(k))
            file->removeChoice(name);
}

} // namespace zentor
