// The channels of a module: their counts and entries, building and freeing
// their blocks, and the links between modules. GUI thread, under the graph
// lock, except the meter and activity getters. The pull that runs a module
// once per cycle is in TrunelPull.cpp.

#include "model/groups/TrunelGroup.h"
#include "model/module/ChannelLayout.h"
#include "model/module/Trunel.h"
#include "model/module/TrunelStorage.h"

#include "engine_records/DSPInfo.h"
#include "engine_records/InstanceEvent.h"
#include "foundation/AlignedMemory.h"
#include "foundation/Log.h"
#include "foundation/MidiActivityFlags.h"
#include "foundation/PeakMeterState.h"
#include "foundation/Translation.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace zentor
{

namespace
{

size_t roundedCount(uint32_t count)
{
    return roundedFloatCount(count);
}

// The output buffers, which the module and its consumers read every block,
// lie packed beside the module objects (TrunelStorage, whole lines), the
// inputs' own buffers (used by summed cables) on the heap. Both go back
// through TrunelStorage::release.
constexpr size_t kChannelAlignment = __STDCPP_DEFAULT_NEW_ALIGNMENT__;

// Returns a zeroed block, or null. A count of 0 gives null and leaves ok alone, so a kind without
// channels is no failure. A failed allocation logs failureLine, clears ok and gives null too. ok
// is not set to true here, so createChannels can pass one flag through all its calls and return it
// at the end.
float* allocateFloats(size_t count, const char* failureLine, bool& ok, bool packed = false)
{
    if (count == 0)
        return nullptr;
    float* block = nullptr;
    const size_t bytes = count * sizeof(float);
    if (!packed)
    {
        block = static_cast<float*>(::operator new(bytes, std::nothrow));
    }
    else
    {
        // The storage reports a lack of memory by throwing, the heap path above by returning null.
        // Dropping the exception leaves block null, so one check below serves both.
        try
        {
            block = static_cast<float*>(TrunelStorage::allocate(bytes, kChannelAlignment));
        }
        catch (const std::bad_alloc&)
        {
        }
    }
    if (!block)
    {
        logError(failureLine);
        ok = false;
        return nullptr;
    }
    std::memset(block, 0, count * sizeof(float));
    return block;
}

// The audio inputs' own buffers, made once an input has two cables to sum.
template <class Block> void allocateInputSums(Block& block, size_t count)
{
    // The flag is not passed on: a failure is logged and leaves the block null, and
    // resolvePullLinks tests for that before it lets an input sum.
    bool ok = true;
    block.reset(allocateFloats(count, "BAD _sampleIn ALLOC!", ok));
}

} // namespace

void Trunel::AlignedDeleter::operator()(float* block) const
{
    // The same alignment as given to allocate. It is also the default one of the plain operator
    // new, which made the unpacked blocks.
    TrunelStorage::release(block, kChannelAlignment);
}

// --- Channel counts and entries ---

int32_t Trunel::getChannelCount(int32_t direction, int32_t kind) const
{
    // The test relies on the kinds being consecutive numbers from audio to frequency. An unknown
    // kind counts as having no channels, and any direction other than output is read as input.
    if (kind < ChannelKindAudio || kind > ChannelKindFrequency)
        return 0;
    return direction == ChannelDirectionOutput ? counts[kind].outputs : counts[kind].inputs;
}

// Records the wanted count, a negative one as 0, and touches no entry or buffer. createChannels
// copies the counts into builtCounts when it builds. Until then getChannelCount already gives the
// new number, while the getters for meters and activity go by the built one.
void Trunel::setChannelCount(int32_t direction, int32_t kind, int32_t count)
{
    if (kind < ChannelKindAudio || kind > ChannelKindFrequency)
        return;
    if (direction == ChannelDirectionOutput)
        counts[kind].outputs = std::max(0, count);
    else
        counts[kind].inputs = std::max(0, count);
}

// Read from the built counts, where createChannels stored the smaller of inputs and outputs: 4
// inputs and 2 outputs make 2 pairs.
int32_t Trunel::getPassThroughPairs(int32_t kind) const
{
    if (kind < ChannelKindAudio || kind > ChannelKindFrequency)
        return 0;
    return builtCounts[kind].pairs;
}

const Trunel::ChannelList& Trunel::getChannelList(int32_t direction) const
{
    return direction == ChannelDirectionOutput ? outputEntries : inputEntries;
}

// Finds the n-th channel of a kind, counted from 0 beginning at entry start, and returns its
// position in the whole list, or -1 when there are too few. With the entries audio, audio, MIDI,
// MIDI and start 0, asking for MIDI with n = 1 passes over positions 0 and 1, counts position 2
// and returns 3.
int32_t Trunel::findChannelOfKind(int32_t kind, int32_t n, bool isInput, int32_t start) const
{
    const ChannelList& list = isInput ? inputEntries : outputEntries;
    int32_t seen = 0;
    for (size_t i = start < 0 ? 0 : size_t(start); i < list.size(); ++i)
    {
        if (list[i].kind != kind)
            continue;
        if (seen == n)
            return list[i].position;
        ++seen;
    }
    return -1;
}

bool Trunel::isChannelConnected(int32_t direction, int32_t index) const
{
    const ChannelList& list = direction == ChannelDirectionOutput ? outputEntries : inputEntries;
    return index >= 0 && size_t(index) < list.size() && list[index].links > 0;
}

// Appends to out without clearing it, so one list can gather several kinds over several calls.
void Trunel::getChannelsOfKind(int32_t direction, int32_t kind, ChannelList& out) const
{
    for (const ChannelEntry& entry : getChannelList(direction))
        if (entry.kind == kind)
            out.push_back(entry);
}

void Trunel::setChannelName(int32_t direction, int32_t index, const std::string& name)
{
    ChannelList& list = direction == ChannelDirectionOutput ? outputEntries : inputEntries;
    if (index >= 0 && size_t(index) < list.size())
        list[index].name = name;
}

// --- Building and freeing ---

void Trunel::freeChannelStorage()
{
    leaveOutputPool();
    sampleInBuffers.reset();
    heapSampleOut.reset();
    // It pointed into the heap block just released or into the inline floats, so it is cleared in
    // either case.
    pull.sampleOut = nullptr;
    magnitudeInFrames.reset();
    frequencyInFrames.reset();
    magnitudeOutFrames.reset();
    frequencyOutFrames.reset();
    // A count of 0 takes the inline branch there: the inline pointers become null and
    // sampleInCount 0, so no input still points at an old block.
    assignInputPointers(0, nullptr);
    spectralInPointers.clear();
    midiIn.clear();
    midiOut.clear();
    pull.hasMIDIInputs = false;
    pull.hasMIDIOutputs = false;
    pull.hasOutputs = false;
    channelValues.reset();
    inputMeters.reset();
    outputMeters.reset();
    midiInActivity.reset();
    midiOutActivity.reset();
    midiOutOrder.reset();
    pull.temporaryMagnitude.clear();
    pull.temporaryFrequency.clear();
    // The built counts go together with the blocks, since getAudioMeter and getMIDIActivity use
    // them as the bounds of the arrays released above. The wanted counts stay, for createChannels
    // to build from again.
    for (ChannelCounts& c : builtCounts)
        c = ChannelCounts();
    // Announced once the blocks are gone. Resolved links hold plain pointers into other modules'
    // blocks, and resolvePullLinks notes in linksLayout which layout they were resolved for.
    channelLayoutChanged();
}

// Drops the entries as well, and with them the link counts. freeChannelStorage alone leaves both
// in place.
void Trunel::destroyChannels()
{
    freeChannelStorage();
    inputEntries.clear();
    outputEntries.clear();
}

// Builds entries, buffers, meters and event lists from the wanted counts and the current DSP
// settings, freeing whatever was there first. The new entries do not carry over the old link
// counts; resetDSPInfo copies those back. When a float block cannot be had, the rest is still
// built, that pointer stays null and the result is false.
bool Trunel::createChannels()
{
    freeChannelStorage();
    inputEntries.clear();
    outputEntries.clear();
    // The old channels are already freed here, so without settings the module is left with empty
    // lists.
    if (!pull.dspInfo)
    {
        logErrorLine() << "createChannels without DSP settings for " << getName() << " - " << getTypeId();
        return false;
    }

    const DSPInfo& dsp = *pull.dspInfo;
    // The distance in floats from one channel to the next within a block: channel k begins at k *
    // audioStride. The strides and frames are set before anything else, because the sizes below
    // are computed from them.
    pull.audioStride = roundedCount(dsp.blockSize);
    binStride = uint32_t(roundedCount(dsp.bins));
    frames = uint32_t(dsp.framesPerBlock);
    // From here on the sizes come from builtCounts, a copy that describes the blocks that really
    // exist. A later setChannelCount therefore cannot move the bounds of a buffer that is already
    // there.
    for (int kind = ChannelKindAudio; kind <= ChannelKindFrequency; ++kind)
    {
        counts[kind].pairs = std::min(counts[kind].inputs, counts[kind].outputs);
        builtCounts[kind] = counts[kind];
    }

    bool ok = true;
    // position is the place in the whole list, index the place within the kind, and the number in
    // the name counts from 1. With two audio inputs and one MIDI input, the MIDI entry gets
    // position 2, index 0 and a name ending in 1. Links and connection calls use the position,
    // buffers and meters the index.
    auto addEntries = [](ChannelList& list, int32_t kind, int32_t count, const char* label)
    {
        const std::string text = translate(label);
        for (int32_t k = 0; k < count; ++k)
        {
            ChannelEntry entry;
            entry.position = static_cast<int32_t>(list.size());
            entry.kind = kind;
            entry.index = k;
            entry.name = text + std::to_string(k + 1);
            list.push_back(entry);
        }
    };
    // The inputs gather the cables' events, the outputs are the module's own
    // to fill; neither grows during a cycle.
    auto makeMIDILists = [](MIDILists& lists, int32_t count, bool inputs)
    {
        lists.resize(size_t(count));
        for (MIDIEventBuffer& list : lists)
            list.setFixedRoom(inputs ? kMIDIInputRoom : kMIDIOutputRoom);
    };
    // The floats of one spectral channel over all its frames. With 4 frames and a bin stride of
    // 520 that is 2080, so channel 2 begins at float 4160 of its block.
    const size_t framesFloats = frames * binStride;
    size_t inputCount = 0;
    size_t outputCount = 0;
    for (int kind = ChannelKindAudio; kind <= ChannelKindFrequency; ++kind)
    {
        inputCount += size_t(std::max<int32_t>(0, builtCounts[kind].inputs));
        outputCount += size_t(std::max<int32_t>(0, builtCounts[kind].outputs));
    }
    inputEntries.reserve(inputCount);
    outputEntries.reserve(outputCount);
    pull.hasOutputs = outputCount > 0;

    // Inputs: audio, MIDI, frequency, magnitude.
    const int32_t audioIn = builtCounts[ChannelKindAudio].inputs;
    addEntries(inputEntries, ChannelKindAudio, audioIn, "Sample Input Channel ");
    // The inputs' own buffers wait for an input with two cables.
    inputMeters.reset(audioIn > 0 ? new PeakMeterState[audioIn] : nullptr);
    // The inputs all start on the shared silent block, so one without a cable reads silence and
    // needs no buffer of its own.
    assignInputPointers(size_t(audioIn), dsp.silentBlock);

    const int32_t midiInCount = builtCounts[ChannelKindMIDI].inputs;
    addEntries(inputEntries, ChannelKindMIDI, midiInCount, "MIDI Input Port ");
    midiInActivity.reset(midiInCount > 0 ? new MidiActivityFlags[midiInCount] : nullptr);
    makeMIDILists(midiIn, midiInCount, true);
    pull.hasMIDIInputs = midiInCount > 0;

    const int32_t frequencyIn = builtCounts[ChannelKindFrequency].inputs;
    addEntries(inputEntries, ChannelKindFrequency, frequencyIn, "Frequency Input Channel ");
    frequencyInFrames.reset(
        allocateFloats(size_t(frequencyIn) * framesFloats, "BAD _frequencyIn ALLOC!", ok));

    const int32_t magnitudeIn = builtCounts[ChannelKindMagnitude].inputs;
    addEntries(inputEntries, ChannelKindMagnitude, magnitudeIn, "Magnitude Input Channel ");
    magnitudeInFrames.reset(
        allocateFloats(size_t(magnitudeIn) * framesFloats, "BAD _magnitudeIn ALLOC!", ok));
    // One pointer for each frame of each spectral input, magnitude and frequency in one table: 2
    // magnitude and 1 frequency inputs with 4 frames make 12 pointers. They start on the shared
    // silent bins.
    spectralInPointers.assign((size_t(std::max(0, magnitudeIn)) + size_t(std::max(0, frequencyIn))) * frames,
                              dsp.silentBins);

    // Outputs in the same order.
    const int32_t audioOut = builtCounts[ChannelKindAudio].outputs;
    addEntries(outputEntries, ChannelKindAudio, audioOut, "Sample Output Channel ");
    const size_t outputFloats = size_t(audioOut) * pull.audioStride;
    // Outputs that fit stay inside the pull state and need no allocation. The inline floats are
    // cleared in full, whatever part is used, so nothing remains from an earlier layout. Without
    // audio outputs sampleOut is null.
    if (outputFloats <= TrunelPullState::kInlineOutputFloats)
    {
        std::fill_n(pull.inlineSampleOut, TrunelPullState::kInlineOutputFloats, 0.0f);
        pull.sampleOut = outputFloats == 0 ? nullptr : pull.inlineSampleOut;
    }
    else
    {
        heapSampleOut.reset(allocateFloats(outputFloats, "BAD _sampleOut ALLOC!", ok, true));
        pull.sampleOut = heapSampleOut.get();
    }
    // Inputs and outputs share one array, which the empty parentheses set to zero. A module
    // without audio channels keeps the null pointer left by freeChannelStorage.
    if (const size_t values = size_t(std::max(0, audioIn)) + size_t(std::max(0, audioOut)))
        channelValues.reset(new float[values]());
    outputMeters.reset(audioOut > 0 ? new PeakMeterState[audioOut] : nullptr);

    const int32_t midiOutCount = builtCounts[ChannelKindMIDI].outputs;
    addEntries(outputEntries, ChannelKindMIDI, midiOutCount, "MIDI Output Port ");
    midiOutActivity.reset(midiOutCount > 0 ? new MidiActivityFlags[midiOutCount] : nullptr);
    midiOutOrder.reset(midiOutCount > 0 ? new std::atomic<uint64_t>[size_t(midiOutCount)] : nullptr);
    // Before C++20 a default-constructed atomic holds no defined value, so each one is stored to
    // before it can be read.
    for (int32_t i = 0; i < midiOutCount; ++i)
        midiOutOrder[size_t(i)].store(kOrderUnknown, std::memory_order_relaxed);
    makeMIDILists(midiOut, midiOutCount, false);
    pull.hasMIDIOutputs = midiOutCount > 0;

    const int32_t frequencyOut = builtCounts[ChannelKindFrequency].outputs;
    addEntries(outputEntries, ChannelKindFrequency, frequencyOut, "Frequency Output Channel ");
    frequencyOutFrames.reset(
        allocateFloats(size_t(frequencyOut) * framesFloats, "BAD _frequencyOut ALLOC!", ok, true));

    const int32_t magnitudeOut = builtCounts[ChannelKindMagnitude].outputs;
    addEntries(outputEntries, ChannelKindMagnitude, magnitudeOut, "Magnitude Output Port ");
    magnitudeOutFrames.reset(
        allocateFloats(size_t(magnitudeOut) * framesFloats, "BAD _magnitudeOut ALLOC!", ok, true));

    // Where a spectral input with several cables takes each cable's frames.
    pull.temporaryMagnitude.assign(magnitudeIn > 0 ? frames : 0, nullptr);
    // One slot for each frame, not for each input, and none when the module has no input of the
    // kind.
    pull.temporaryFrequency.assign(frequencyIn > 0 ? frames : 0, nullptr);
    // Room to defer every link without allocating during a cycle (the
    // links' rebuild keeps it as they change).
    pull.deferredLinks.reserve(pull.links.size());
    nameChannels();
    return ok;
}

// Rebuilds the channels for other settings while the cables stay. inputLinks is not touched, but
// createChannels makes new entries, so the link counts are copied beforehand and put back by
// position; entries beyond the shorter list are left out. When the build fails it returns false at
// once, without calling postDSPInfoChanged.
bool Trunel::resetDSPInfo(DSPInfo* settings)
{
    const ChannelList oldInputs = inputEntries;
    const ChannelList oldOutputs = outputEntries;
    if (isActive())
        destroyChannels();
    pull.dspInfo = settings;
    if (!createChannels())
        return false;
    // createChannels leaves out the buffers for summed audio. An input that already has two cables
    // needs them now, since no new connection will come to ask for them, and resolvePullLinks
    // silences a summed input that has none. One block covers all audio inputs.
    bool summing = false;
    for (size_t i = 0; i < std::min(oldInputs.size(), inputEntries.size()); ++i)
    {
        inputEntries[i].links = oldInputs[i].links;
        summing = summing || (inputEntries[i].kind == ChannelKindAudio && inputEntries[i].links > 1);
    }
    if (summing)
        allocateInputSums(sampleInBuffers, size_t(builtCounts[ChannelKindAudio].inputs) * pull.audioStride);
    for (size_t i = 0; i < std::min(oldOutputs.size(), outputEntries.size()); ++i)
        outputEntries[i].links = oldOutputs[i].links;
    postDSPInfoChanged();
    return true;
}

// index counts within the audio channels and is not a list position. The bound is the built count,
// which is the size of the meter array. The module keeps ownership, and the pointer is good until
// the channels are next freed or rebuilt.
PeakMeterState* Trunel::getAudioMeter(int32_t direction, int32_t index) const
{
    const int32_t count = direction == ChannelDirectionOutput ? builtCounts[ChannelKindAudio].outputs
                                                              : builtCounts[ChannelKindAudio].inputs;
    if (index < 0 || index >= count)
        return nullptr;
    return direction == ChannelDirectionOutput ? &outputMeters[index] : &inputMeters[index];
}

// The same rules as for getAudioMeter, with index counting within the MIDI ports.
MidiActivityFlags* Trunel::getMIDIActivity(int32_t direction, int32_t index) const
{
    const int32_t count = direction == ChannelDirectionOutput ? builtCounts[ChannelKindMIDI].outputs
                                                              : builtCounts[ChannelKindMIDI].inputs;
    if (index < 0 || index >= count)
        return nullptr;
    return direction == ChannelDirectionOutput ? &midiOutActivity[index] : &midiInActivity[index];
}

// --- Links (GUI thread, under the graph lock) ---

void Trunel::channelConnectionOperation(int32_t direction, int32_t index, int32_t op)
{
    // op 0 adds one cable to the entry's count and op 1 takes one away; another value changes no
    // count. index is the position in the whole list. The count decides how an input is fed: with
    // none it reads silence, and from two on it is summed. channelConnectionChange is told of the
    // first cable and of the last one, not of those between.
    const bool output = direction == ChannelDirectionOutput;
    ChannelList& list = output ? outputEntries : inputEntries;
    if (index < 0 || size_t(index) >= list.size())
    {
        logErrorLine() << "channelConnectionOperation." << (output ? "output" : "input")
                       << " ChannelId out of bounds! for " << getName() << " - " << getTypeId() << " : "
                       << index << " but " << list.size();
        return;
    }
    ChannelEntry& entry = list[index];
    channelLayoutChanged();
    if (op == 0)
    {
        // The buffers are there before a pull can see the input summed.
        if (!output && entry.links == 1 && entry.kind == ChannelKindAudio && !sampleInBuffers)
            allocateInputSums(sampleInBuffers,
                              size_t(builtCounts[ChannelKindAudio].inputs) * pull.audioStride);
        // before is the count without the new cable: 0 means the first cable, 1 means the input
        // turns to summing. A third cable finds 2, so the buffer already in use for summing is not
        // cleared again.
        const int32_t before = entry.links++;
        if (!output && before == 1)
        {
            // From now on the input sums into its own buffer.
            if (entry.kind == ChannelKindAudio && sampleInBuffers)
                clearFloats(sampleInBuffers.get() + size_t(entry.index) * pull.audioStride, pull.audioStride);
            else if (entry.kind == ChannelKindMagnitude && magnitudeInFrames)
                clearFloats(magnitudeInFrames.get() + size_t(entry.index) * frames * binStride,
                            frames * binStride);
            else if (entry.kind == ChannelKindFrequency && frequencyInFrames)
                clearFloats(frequencyInFrames.get() + size_t(entry.index) * frames * binStride,
                            frames * binStride);
        }
        if (before == 0)
            channelConnectionChange(direction, index, false);
        return;
    }
    if (op != 1)
        return;
    // Counted down first, so a disconnect without a cable gives -1. That is logged and put back to
    // 0, and no change is announced.
    if (--entry.links < 0)
    {
        logError(output ? "output disconnect?!?!?" : "disconnect?!?!?");
        entry.links = 0;
        return;
    }
    // Going from 3 to 2 or from 2 to 1 ends here. The sum buffer stays, and resolvePullLinks
    // decides from the count whether the input still sums.
    if (entry.links != 0)
        return;
    channelConnectionChange(direction, index, true);
    if (output || !pull.dspInfo)
        return;
    // The pointer may still lead into the former source's output, so it goes back to the silent
    // block. directInputsSet falls with it, as in assignInputPointers, and the input's own buffer
    // is cleared so that no old sum remains.
    if (entry.kind == ChannelKindAudio && uint32_t(entry.index) < pull.sampleInCount)
    {
        pull.sampleInPointers[entry.index] = pull.dspInfo->silentBlock;
        pull.directInputsSet = false;
        if (sampleInBuffers)
            clearFloats(sampleInBuffers.get() + size_t(entry.index) * pull.audioStride, pull.audioStride);
    }
    else if (entry.kind == ChannelKindMagnitude || entry.kind == ChannelKindFrequency)
    {
        const bool magnitude = entry.kind == ChannelKindMagnitude;
        const int32_t inputs = builtCounts[entry.kind].inputs;
        float** pointers = magnitude ? magnitudeInData() : frequencyInData();
        float* own = magnitude ? magnitudeInFrames.get() : frequencyInFrames.get();
        // Each spectral input has as many consecutive pointers as there are frames, beginning at
        // index * frames: with 4 frames, input 2 resets pointers 8 to 11. The test against the
        // built count keeps an index beyond it from writing at all.
        for (size_t f = 0; entry.index < inputs && f < frames; ++f)
            pointers[size_t(entry.index) * frames + f] = pull.dspInfo->silentBins;
        if (own)
            clearFloats(own + size_t(entry.index) * frames * binStride, frames * binStride);
    }
}

// Stores a cable on the receiving module. Both ends are checked against the entry lists, and a
// link that does not fit is logged and dropped without an event. The link counts are not changed
// here; channelConnectionOperation keeps them. The source's id is stored beside the pointer, so
// that removeInputLink can find the record without following the pointer.
void Trunel::addInputLink(Trunel* source, const TrunelLink& link)
{
    if (!source || link.destinationChannel >= inputEntries.size() ||
        link.sourceChannel >= source->outputEntries.size())
    {
        logErrorLine() << "addInputLink: no channel " << link.sourceChannel << " of " << link.sourceId
                       << " or " << link.destinationChannel << " of " << uniqueId;
        return;
    }
    auto record = std::make_unique<InputLink>();
    record->source = source;
    record->inputPosition = static_cast<int32_t>(link.destinationChannel);
    record->sourceOutputPosition = static_cast<int32_t>(link.sourceChannel);
    record->sourceId = link.sourceId;
    inputLinks.push_back(std::move(record));
    rebuildPullLinks();
    postEvent(InstanceEventPatchModified);
}

// Rewrites pull.links from inputLinks with nothing but the source and the two positions; kinds and
// buffers are filled in later by resolvePullLinks. What was derived from the old links is
// therefore dropped at the end: the direct sources, the deferred links and the layout they were
// resolved for.
void Trunel::rebuildPullLinks()
{
    // Taken before the list is swapped or cleared, because linksChanged is given both the old and
    // the new number.
    const size_t linksBefore = pull.links.size();
    // Rebuilt in its own room, which grows by doubling: an input that gets
    // its cables one by one leaves a few rooms behind, not one of every size
    // (the storage reuses a room only for its own size).
    if (pull.links.capacity() < inputLinks.size())
    {
        PullLinks grown;
        // With room for 4 links, a fifth reserves the larger of 5 and 8, and the sixth to eighth
        // then fit without new room. The old room goes with grown at the end of the block.
        grown.reserve(std::max(inputLinks.size(), 2 * pull.links.capacity()));
        pull.links.swap(grown);
    }
    pull.links.clear();
    for (const auto& record : inputLinks)
    {
        PullLink link;
        link.source = record->source;
        link.inputPosition = record->inputPosition;
        link.sourceOutputPosition = record->sourceOutputPosition;
        pull.links.push_back(link);
    }
    pullScheduleArena().linksChanged(linksBefore, pull.links.size());
    pull.directSourceCount = -1;
    pull.directInputsSet = false;
    pullGraphChanged();
    pull.deferredLinks.clear();
    if (pull.deferredLinks.capacity() < pull.links.size())
        pull.deferredLinks.reserve(pull.links.size());
    pull.linksLayout = 0;
}

// Points the inputs at block and chooses where the table of pointers lives: inline up to and
// including kInlineInputs, on the heap above that. sampleInPointers is set anew each time, since
// the heap table may have moved. The inline branch fills all its slots and not just count of them,
// so no old pointer stays behind.
void Trunel::assignInputPointers(size_t count, float* block)
{
    if (count > TrunelPullState::kInlineInputs)
    {
        pull.heapInputPointers.assign(count, block);
        pull.sampleInPointers = pull.heapInputPointers.data();
    }
    else
    {
        pull.heapInputPointers.clear();
        std::fill_n(pull.inlineInputPointers, TrunelPullState::kInlineInputs, block);
        pull.sampleInPointers = pull.inlineInputPointers;
    }
    pull.sampleInCount = uint32_t(count);
    pull.directInputsSet = false;
}

// Turns the positions in pull.links into a kind, an index and pointers straight into the sources'
// buffers and lists. Those pointers last only as long as the sources' channels, so this has to run
// again after either side is rebuilt.
void Trunel::resolvePullLinks()
{
    // In place, without allocating: it may run on a processing thread.
    const uint32_t layout = currentChannelLayout();
    placeOutputs();
    for (PullLink& link : pull.links)
    {
        // Reset first, so that each continue below leaves a link with kind -1 and no pointers: one
        // whose ends are out of range, whose kinds differ, or whose summed input has no buffer.
        link.kind = -1;
        link.sourceBuffer = nullptr;
        link.sourceList = nullptr;
        link.sourceListOrder = nullptr;
        Trunel* source = link.source;
        if (!source || link.inputPosition < 0 || size_t(link.inputPosition) >= inputEntries.size() ||
            link.sourceOutputPosition < 0 ||
            size_t(link.sourceOutputPosition) >= source->outputEntries.size())
            continue;
        const ChannelEntry& input = inputEntries[link.inputPosition];
        const ChannelEntry& output = source->outputEntries[link.sourceOutputPosition];
        if (input.kind != output.kind)
            continue;
        link.kind = input.kind;
        link.inputIndex = input.index;
        link.summed = input.links >= 2;
        // Without its own buffer (out of memory) a summed input stays silent.
        if (link.summed && input.kind == ChannelKindAudio && !sampleInBuffers)
        {
            link.kind = -1;
            continue;
        }
        if (output.kind == ChannelKindAudio && output.index >= 0 &&
            output.index < source->builtCounts[ChannelKindAudio].outputs)
        {
            // Called before the address is read, so the link keeps the one that holds after the
            // source has placed its outputs.
            source->placeOutputs();
            link.sourceBuffer = source->getSampleOut(output.index);
        }
        if (output.kind == ChannelKindMIDI && output.index >= 0 &&
            output.index < source->builtCounts[ChannelKindMIDI].outputs)
        {
            // Both point at elements of the source's own arrays, the list and its order value side
            // by side. Spectral links get neither these nor a sourceBuffer, just their kind and
            // index.
            link.sourceList = &source->midiOut[size_t(output.index)];
            link.sourceListOrder = &source->midiOutOrder[size_t(output.index)];
        }
    }
    // An empty list counts as direct, since all_of is true for no elements. summedAudioLinks below
    // asks for at least one link.
    pull.directAudioLinks = std::all_of(pull.links.begin(), pull.links.end(),
                                        [](const PullLink& link)
                                        {
                                            return link.kind == ChannelKindAudio && !link.summed &&
                                                   link.sourceBuffer && !link.source->pull.ownFetch;
                                        });
    // Holds when the links are all audio and at least one is summed. Cables to inputs 0, 0 and 1
    // make the first two summed, so directAudioLinks is false and this is true. A single MIDI link
    // makes both false.
    pull.summedAudioLinks = !pull.directAudioLinks && !pull.links.empty() &&
                            std::all_of(pull.links.begin(), pull.links.end(),
                                        [](const PullLink& link) {
                                            return link.kind == ChannelKindAudio && link.sourceBuffer &&
                                                   !link.source->pull.ownFetch;
                                        });
    // The sources of direct links, each once, when few enough: the
    // gathering from done sources then checks them without the links.
    pull.directSourceCount = -1;
    pull.directInputsSet = false;
    if (pull.directAudioLinks)
    {
        size_t count = 0;
        bool fits = true;
        for (const PullLink& link : pull.links)
        {
            if (std::find(pull.directSources, pull.directSources + count, link.source) !=
                pull.directSources + count)
                continue;
            if (count == TrunelPullState::kDirectSources)
            {
                fits = false;
                break;
            }
            pull.directSources[count++] = link.source;
        }
        // When a source did not fit, the count stays at -1, so a partly filled directSources is
        // not taken for the whole set. Three links from two modules give 2, no links give 0.
        // kDirectSources has to stay within the range of int8_t.
        if (fits)
            pull.directSourceCount = int8_t(count);
    }
    // Counted from the entries and not from the links, so an input with three cables counts once.
    // Inputs of any kind are included.
    pull.summedInputs = 0;
    for (const ChannelEntry& entry : inputEntries)
        if (entry.links > 1)
            ++pull.summedInputs;
    // The layout read on entry is stored, not the current one, so a change that comes while the
    // links are being resolved is not marked as dealt with.
    pull.linksLayout = layout;
}

// Removes the first record whose source id and both positions match, so of two identical cables
// one stays. The loop has to end after the erase, which makes the iterator invalid. pull.links is
// rebuilt at once because it holds its own copy of the source pointer. The event is posted whether
// or not a record was found.
void Trunel::removeInputLink(const TrunelLink& link)
{
    for (auto it = inputLinks.begin(); it != inputLinks.end(); ++it)
    {
        // By the recorded id: the source may be gone already.
        const InputLink& record = **it;
        if (record.sourceId == link.sourceId &&
            record.inputPosition == static_cast<int32_t>(link.destinationChannel) &&
            record.sourceOutputPosition == static_cast<int32_t>(link.sourceChannel))
        {
            inputLinks.erase(it);
            rebuildPullLinks();
            break;
        }
    }
    postEvent(InstanceEventPatchModified);
}

} // namespace zentor
