/*
 * Drives one module by hand: a feeder module supplies its inputs, each block is pulled from its
 * outputs, and what comes back is kept in maps by channel. The sample position is the shared
 * clock: it stamps each pull, selects what the feeder plays, and is visible to the context through
 * a pointer. A module must be made or adopted before an input is fed or a block run, since the
 * feeder copies its channel counts. Work done for the module runs inside real-time sections, while
 * the bench does its own allocating outside them. The context holds listeners as plain pointers
 * and posted events as copies, which the test takes out in batches.
 */
#include "support/ModuleBench.h"

#include "engine_records/Clock.h"
#include "engine_records/ClockListener.h"
#include "engine_records/FFTSyncListener.h"
#include "factory/BasicTrunelsFactory.h"
#include "foundation/IdleListeners.h"
#include "foundation/Lockable.h"
#include "foundation/LookupTables.h"
#include "foundation/Random.h"
#include "foundation/RealtimeSection.h"
#include "model/parameters/Parameter.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace zentor::test
{

namespace
{

// The MIDI a pull may copy out without the bench's list growing.
constexpr size_t kMIDIRoom = 4096;

// Takes out one entry per call, so a listener registered twice needs two removals. The order of
// the rest is kept, and with it the order of the calls; false means the item was not in the list.
template <class T> bool removeFirst(std::vector<T*>& list, T* item)
{
    auto found = std::find(list.begin(), list.end(), item);
    if (found == list.end())
        return false;
    list.erase(found);
    return true;
}

// Keeps null out of the lists, because the loops that call the listeners use each pointer without
// a check. Duplicates are let in and are called once per entry.
template <class T> void addUnlessNull(std::vector<T*>& list, T* item)
{
    if (item)
        list.push_back(item);
}

} // namespace

// --- BenchContext ---

void BenchContext::addGuiIdleListener(GuiIdleListener* listener)
{
    addUnlessNull(guiIdleListeners, listener);
}
void BenchContext::addNonGuiIdleListener(NonGuiIdleListener* listener)
{
    addUnlessNull(idleListeners, listener);
}
void BenchContext::addFFTSyncListener(FFTSyncListener* listener)
{
    addUnlessNull(fftSyncListeners, listener);
}
void BenchContext::addPreClockListener(ClockListener* listener)
{
    addUnlessNull(preClockListeners, listener);
}
void BenchContext::addPostClockListener(ClockListener* listener)
{
    addUnlessNull(postClockListeners, listener);
}
bool BenchContext::removeGuiIdleListener(GuiIdleListener* listener)
{
    return removeFirst(guiIdleListeners, listener);
}
bool BenchContext::removeNonGuiIdleListener(NonGuiIdleListener* listener)
{
    return removeFirst(idleListeners, listener);
}
bool BenchContext::removeFFTSyncListener(FFTSyncListener* listener)
{
    return removeFirst(fftSyncListeners, listener);
}
bool BenchContext::removePreClockListener(ClockListener* listener)
{
    return removeFirst(preClockListeners, listener);
}
bool BenchContext::removePostClockListener(ClockListener* listener)
{
    return removeFirst(postClockListeners, listener);
}

// The kind is noted even when the event is null; the record itself is copied only for the four
// kinds tested below, and the pointer is not kept.
void BenchContext::pushEvent(int32_t kind, InstanceEvent* event)
{
    SpinHold hold(lock);
    // A list that is full drops the entry instead of growing, as a push_back at capacity would
    // allocate on the posting thread while the spin lock is held.
    if (eventKinds.size() < eventKinds.capacity())
        eventKinds.push_back(kind);
    if (kind == InstanceEventTrunelCommand && event && commandEvents.size() < kCommandRoom)
        commandEvents.push_back(*event);
    if (kind == InstanceEventRenameTrunel && event && renames.size() < renames.capacity())
        renames.push_back(*event);
    if (kind == InstanceEventLoadMediaFile && event && mediaLoads.size() < mediaLoads.capacity())
        mediaLoads.push_back(*event);
    if (kind == InstanceEventShowError && event && errors.size() < errors.capacity())
        errors.push_back(*event);
}

std::vector<std::string> BenchContext::takeErrors()
{
    return takeTexts(errors, kErrorRoom);
}

// The posted records are swapped out under the spin lock, with room made
// beforehand: the processing side never waits for an allocation.
std::vector<std::string> BenchContext::takeTexts(std::vector<InstanceEvent>& kept, size_t room)
{
    // The swap leaves this list behind as the new store, so its reserved room is what later posts
    // fill. Without the reserve the store would have no capacity and the size checks in pushEvent
    // would drop every later event of that kind.
    std::vector<InstanceEvent> taken;
    taken.reserve(room);
    {
        SpinHold hold(lock);
        taken.swap(kept);
    }
    // Building the strings allocates, so it waits until the spin lock has been let go.
    std::vector<std::string> texts;
    for (const InstanceEvent& event : taken)
        texts.emplace_back(event.getText());
    return texts;
}

std::vector<InstanceEvent> BenchContext::takeCommandEvents()
{
    // Room is made before the lock is taken, so that a poster spins for no longer than the swap.
    // The full reserve matters here too: pushEvent compares with the constant, not the capacity,
    // and would make a smaller list grow.
    std::vector<InstanceEvent> taken;
    taken.reserve(kCommandRoom);
    SpinHold hold(lock);
    taken.swap(commandEvents);
    return taken;
}

std::vector<std::string> BenchContext::takeRenames()
{
    return takeTexts(renames, kRenameRoom);
}

std::vector<std::string> BenchContext::takeMediaLoads()
{
    return takeTexts(mediaLoads, kRenameRoom);
}

std::vector<int32_t> BenchContext::takeEventKinds()
{
    std::vector<int32_t> taken;
    // The same exchange as for the commands: the emptied store must come back with full room, or
    // further kinds would be dropped.
    taken.reserve(kEventRoom);
    SpinHold hold(lock);
    taken.swap(eventKinds);
    return taken;
}

// --- ScriptedSyncSource ---

ScriptedSyncSource::ScriptedSyncSource()
{
    setName("ScriptedSyncSource");
}

void ScriptedSyncSource::connectListeners()
{
    // The script has to write before the base class passes the record on, or followers would see
    // the cycle's values one cycle late. With no script, what the test wrote through record() goes
    // out.
    if (writer)
        writer(cycleStamp, position);
    SyncSource::connectListeners();
}

// --- HeldLock ---

HeldLock::HeldLock(Lockable& lockable)
{
    // The lock is both taken and released on this thread, so that it has a single owner
    // throughout. The lockable is captured by reference and must outlive this object.
    holder = std::thread(
        [this, &lockable]
        {
            lockable.lock();
            std::unique_lock<std::mutex> guard(state);
            taken = true;
            changed.notify_all();
            // Waiting gives up the state mutex, which lets the constructor see the flag and the
            // destructor set the other one; the lockable itself stays held meanwhile.
            changed.wait(guard, [this] { return release; });
            lockable.unlock();
        });
    std::unique_lock<std::mutex> guard(state);
    // The constructor returns only once the lock is really held, so a try-lock made right
    // afterwards meets it. The flag covers the case where the thread notified before this wait
    // began.
    changed.wait(guard, [this] { return taken; });
}

HeldLock::~HeldLock()
{
    {
        std::lock_guard<std::mutex> guard(state);
        release = true;
    }
    // The flag is set before the notice, and the join then makes sure that the lockable has been
    // unlocked when the destructor ends.
    changed.notify_all();
    holder.join();
}

// --- The source module ---

struct ModuleBench::Feed
{
    Signal signal;
    std::vector<float> samples;
    uint64_t samplesStart = 0;
    std::vector<std::pair<uint64_t, MIDIEvent>> events;
    SpectralSignal spectral;

    float at(uint64_t frame) const
    {
        // A signal wins over samples, so whoever sets samples must empty the signal first.
        if (signal)
            return signal(frame);
        // The first test keeps the unsigned subtraction from wrapping for frames before the start.
        // With four samples set at frame 512, frame 514 gives samples[2], and frame 516 falls
        // through to zero.
        if (frame >= samplesStart && frame - samplesStart < samples.size())
            return samples[frame - samplesStart];
        return 0.0f;
    }
};

// Outputs as many channels of each kind as the module has inputs; the cycle
// stamp of a block is its first frame.
class ModuleBench::Source : public Trunel
{
public:
    explicit Source(const Trunel& module)
    {
        setTypeId("com.zentor.test.BenchSource");
        setTypeName("BenchSource");
        // Equal counts per kind let output n of a kind feed input n of the same kind, which
        // connect relies on.
        for (int32_t kind : {ChannelKindAudio, ChannelKindMIDI, ChannelKindMagnitude, ChannelKindFrequency})
            setChannelCount(ChannelDirectionOutput, kind,
                            module.getChannelCount(ChannelDirectionInput, kind));
    }

    // Makes an empty feed on first use; an empty audio feed plays zeros and an empty MIDI feed
    // sends nothing.
    Feed& feed(int32_t kind, int index) { return feeds[{kind, index}]; }

    void process() override
    {
        const DSPInfo& dsp = *getDSPInfo();
        const uint64_t first = getCurrentStamp();
        for (auto& [key, feed] : feeds)
        {
            const auto [kind, index] = key;
            if (kind == ChannelKindAudio)
            {
                float* out = getSampleOut(index);
                for (uint32_t i = 0; i < dsp.blockSize; ++i)
                    out[i] = feed.at(first + i);
            }
            else if (kind == ChannelKindMIDI)
            {
                // Events stay in the feed after playing, and the block's range alone picks them.
                // With blocks of 256, an event at frame 300 goes out in the block starting at 256
                // with offset 44; one at 512 belongs to the next block. An event added for a frame
                // already passed is not played.
                for (const auto& [frame, event] : feed.events)
                    if (frame >= first && frame < first + dsp.blockSize)
                    {
                        MIDIEvent copy = event;
                        copy.frame = int32_t(frame - first);
                        getMIDIOut(index).push_back(copy);
                    }
            }
            else if (feed.spectral)
            {
                // The block number follows from the stamp, not from a counter: stamp 1024 with
                // blocks of 256 is block 4. After a change of block size it is counted in the new
                // size.
                const uint64_t block = first / dsp.blockSize;
                for (uint32_t f = 0; f < dsp.framesPerBlock; ++f)
                {
                    float* bins = kind == ChannelKindMagnitude ? getMagnitudeOut(index, int32_t(f))
                                                               : getFrequencyOut(index, int32_t(f));
                    feed.spectral(block, f, bins, dsp.bins);
                }
            }
        }
    }

    // The one-frame counterpart of process: an event must match the stamp exactly and its offset
    // becomes 0. Spectral feeds have no part in this path.
    void computeValues() override
    {
        const uint64_t frame = getCurrentStamp();
        for (auto& [key, feed] : feeds)
        {
            const auto [kind, index] = key;
            if (kind == ChannelKindAudio)
                outputValue(index) = feed.at(frame);
            else if (kind == ChannelKindMIDI)
                for (const auto& [at, event] : feed.events)
                    if (at == frame)
                    {
                        MIDIEvent copy = event;
                        copy.frame = 0;
                        getMIDIOut(index).push_back(copy);
                    }
        }
    }

private:
    std::map<std::pair<int32_t, int>, Feed> feeds;
};

// --- ModuleBench ---

ModuleBench::ModuleBench(int sampleRate, int blockSize, int fftSize, unsigned overlap, bool ownClock)
    : initialSettings(sampleRate, blockSize, fftSize, overlap, 0, ownClock), current(&initialSettings),
      benchContext(&initialSettings), factory(std::make_unique<BasicTrunelsFactory>())
{
    buildStartupTables();
    // The context reads the position through this pointer, so modules that ask for it see each
    // advance without being told.
    benchContext.position = &position;
    std::vector<TrunelDescription> descriptions;
    factory->getDescriptions(descriptions);
}

ModuleBench::~ModuleBench()
{
    // The module drops its links before the source goes.
    subject.reset();
    feeder.reset();
    companions.clear();
    if (scripted)
        benchContext.syncSources.removeSource(scripted.get());
    scripted.reset();
}

Trunel& ModuleBench::create(const std::string& typeIdentifier)
{
    std::unique_ptr<Trunel> made(factory->createTrunel(&benchContext, typeIdentifier));
    if (!made)
    {
        ADD_FAILURE() << "the factory made no module for " << typeIdentifier;
        throw std::runtime_error("no module " + typeIdentifier);
    }
    return adopt(std::move(made));
}

// Needs a non-null module. The feeder goes along with the old module, as its channels were counted
// from it, so inputs must be fed again. The position and the recorded outputs carry on.
Trunel& ModuleBench::adopt(std::unique_ptr<Trunel> module)
{
    subject.reset();
    feeder.reset();
    subject = std::move(module);
    if (!subject->init(&benchContext, current))
    {
        ADD_FAILURE() << "init failed for " << subject->getTypeId();
        throw std::runtime_error("init failed for " + subject->getTypeId());
    }
    return *subject;
}

Trunel& ModuleBench::createCompanion(const std::string& typeIdentifier)
{
    std::unique_ptr<Trunel> made(factory->createTrunel(&benchContext, typeIdentifier));
    if (!made || !made->init(&benchContext, current))
    {
        ADD_FAILURE() << "no companion module " << typeIdentifier;
        throw std::runtime_error("no module " + typeIdentifier);
    }
    // The list holds owning pointers, so references handed out earlier stay good when it grows.
    companions.push_back(std::move(made));
    return *companions.back();
}

// Sets both ends of the link: the module is told its source, and the source gets the module as a
// listener.
void ModuleBench::follow(SyncSource& followed)
{
    subject->setSource(&followed);
    followed.addListener(subject.get());
}

ScriptedSyncSource& ModuleBench::scriptedSource()
{
    if (!scripted)
    {
        scripted = std::make_unique<ScriptedSyncSource>();
        benchContext.syncSources.addSource(scripted.get());
    }
    return *scripted;
}

// Built at the first feed rather than with the bench, because it needs the module's channel
// counts.
ModuleBench::Source& ModuleBench::source()
{
    if (!feeder)
    {
        feeder = std::make_unique<Source>(*subject);
        feeder->init(&benchContext, current);
        // The feeder appends events while a pull is under way, inside a real-time section; room
        // reserved here keeps that from allocating.
        for (int32_t i = 0; i < feeder->getChannelCount(ChannelDirectionOutput, ChannelKindMIDI); ++i)
            feeder->getMIDIOut(i).reserve(kMIDIRoom);
    }
    return *feeder;
}

void ModuleBench::connect(int32_t kind, int index)
{
    Source& from = source();
    const int32_t output = from.findChannelOfKind(kind, index, false, 0);
    const int32_t input = subject->findChannelOfKind(kind, index, true, 0);
    if (output < 0 || input < 0)
    {
        ADD_FAILURE() << "the module has no input of kind " << kind << " number " << index;
        throw std::out_of_range("no such input");
    }
    // Feeding the same input again only changes the feed; the link is made once.
    if (subject->isChannelConnected(ChannelDirectionInput, input))
        return;
    from.channelConnectionOperation(ChannelDirectionOutput, output, 0);
    subject->channelConnectionOperation(ChannelDirectionInput, input, 0);
    subject->addInputLink(&from,
                          TrunelLink{from.getUID(), uint32_t(output), subject->getUID(), uint32_t(input)});
}

void ModuleBench::setParameter(int32_t id, double value)
{
    Parameter* parameter = subject->getParameter(id);
    // A failed ASSERT returns from this helper only: the test is marked as failed, but its body
    // goes on after the call.
    ASSERT_NE(parameter, nullptr) << "no parameter " << id;
    subject->setParameterDouble(parameter, value);
    subject->fireParameterUpdate(parameter, true);
}

void ModuleBench::setParameterText(int32_t id, const std::string& text)
{
    Parameter* parameter = subject->getParameter(id);
    ASSERT_NE(parameter, nullptr) << "no parameter " << id;
    subject->setParameterText(parameter, text);
    subject->fireParameterUpdate(parameter, true);
}

void ModuleBench::setAudioInput(int index, float value)
{
    setAudioInput(index, Signal([value](uint64_t) { return value; }));
}

void ModuleBench::setAudioInput(int index, Signal signal)
{
    connect(ChannelKindAudio, index);
    Feed& feed = source().feed(ChannelKindAudio, index);
    feed.signal = std::move(signal);
    // A signal replaces earlier samples, so the old ones are freed; they would not be played
    // anyway.
    feed.samples.clear();
}

void ModuleBench::setAudioSamples(int index, std::vector<float> samples)
{
    connect(ChannelKindAudio, index);
    Feed& feed = source().feed(ChannelKindAudio, index);
    feed.signal = nullptr;
    feed.samples = std::move(samples);
    // Playback starts at the next frame to run, whatever has been run before.
    feed.samplesStart = position;
}

void ModuleBench::addMIDIInput(int index, uint64_t frame, const MIDIEvent& event)
{
    connect(ChannelKindMIDI, index);
    // Events add up over calls, unlike an audio feed, which each call replaces.
    source().feed(ChannelKindMIDI, index).events.emplace_back(frame, event);
}

void ModuleBench::setSpectralInput(int32_t kind, int index, SpectralSignal signal)
{
    connect(kind, index);
    source().feed(kind, index).spectral = std::move(signal);
}

void ModuleBench::run(int blocks)
{
    for (int b = 0; b < blocks; ++b)
        runBlock();
}

void ModuleBench::runFrames(uint64_t frames)
{
    const uint64_t block = current->blockSize;
    // Rounds up to whole blocks: 48000 frames in blocks of 256 make 188 blocks, or 48128 frames,
    // so the output may be longer than asked. Zero frames run nothing.
    run(int((frames + block - 1) / block));
}

void ModuleBench::changeSettings(int sampleRate, int blockSize, int fftSize, unsigned overlap, bool ownClock)
{
    std::vector<Trunel*> modules;
    if (subject)
        modules.push_back(subject.get());
    if (feeder)
        modules.push_back(feeder.get());
    for (const std::unique_ptr<Trunel>& companion : companions)
        modules.push_back(companion.get());
    // Every module gets this notice while the old settings and transform are still in place; only
    // then are they exchanged.
    for (Trunel* module : modules)
        module->preDSPInfoChanged();
    auto replacement = std::make_unique<DSPInfo>(sampleRate, blockSize, fftSize, overlap, 0, ownClock);
    current = replacement.get();
    benchContext.dspInfo = current;
    benchContext.replaceFFTReal(int(current->fftSize));
    // The count was kept against the old period, so it starts afresh.
    frameSyncCount = 0;
    for (Trunel* module : modules)
        EXPECT_TRUE(module->resetDSPInfo(current)) << "no rebuild of " << module->getTypeId();
    // The room for MIDI is reserved again after the rebuild, so that the feeder can still append
    // during a pull without allocating.
    if (feeder)
        for (int32_t i = 0; i < feeder->getChannelCount(ChannelDirectionOutput, ChannelKindMIDI); ++i)
            feeder->getMIDIOut(i).reserve(kMIDIRoom);
    // Assigned last because this frees the settings of an earlier change, which modules may refer
    // to until they have been reset. The first settings are a member and live as long as the
    // bench.
    replacedSettings = std::move(replacement);
}

void ModuleBench::runBlock()
{
    pullBlock();
    position += current->blockSize;
}

void ModuleBench::runCycles(int blocks)
{
    for (int b = 0; b < blocks; ++b)
    {
        tickClock(true);
        // The stamp is set ahead of the update pass, in which the script reads it. The position
        // moves only at the end of the cycle, so clock, script, pull and frame listeners all see
        // the same value.
        if (scripted)
            scripted->setStamp(position);
        {
            RealtimeSection section;
            benchContext.syncSources.updateSources();
        }
        pullBlock();
        tickClock(false);
        countFrameSync();
        position += current->blockSize;
    }
}

void ModuleBench::skipCycle()
{
    tickClock(true);
    tickClock(false);
    countFrameSync();
    position += current->blockSize;
}

void ModuleBench::countFrameSync()
{
    // The period is the hop in blocks, rounded up. A transform of 2048 with overlap 4 and blocks
    // of 128 gives 4, so listeners run every fourth cycle; 512 with overlap 2 and blocks of 192
    // gives 1.33, hence 2. A hop shorter than a block counts as 1.
    const double blocks = double(current->fftSize) / current->overlap / current->blockSize;
    const uint32_t period = blocks > 1.0 ? uint32_t(std::ceil(blocks)) : 1u;
    if (++frameSyncCount < period)
        return;
    frameSyncCount = 0;
    // The copy is made before the section opens, as it allocates, and lets a listener register or
    // leave during the calls. One that leaves is still called in this round if its turn has not
    // come.
    const std::vector<FFTSyncListener*> listeners = benchContext.fftSyncListeners;
    RealtimeSection section;
    for (FFTSyncListener* listener : listeners)
        listener->onFrameBoundary(position);
}

void ModuleBench::pullBlock()
{
    const CycleStamp stamp = position;
    // One pointer per spectral frame, null until the pull fills it in; null frames are skipped
    // when recording.
    std::vector<float*> magnitude(current->framesPerBlock), frequency(current->framesPerBlock);
    // One list for every pull, so that a bench does not take and free its room each block.
    MIDIEventBuffer& events = pulledEvents;
    events.reserve(kMIDIRoom);
    for (const ChannelEntry& entry : subject->getChannelList(ChannelDirectionOutput))
    {
        float* audio = nullptr;
        events.clear();
        {
            // The section covers the pull alone. Recording grows the output lists, which would
            // count as an allocation if it were inside.
            RealtimeSection section;
            subject->fetchOutput(entry, stamp, &audio, &events, magnitude.data(), frequency.data());
        }
        switch (entry.kind)
        {
        case ChannelKindAudio:
            // An output that hands back no buffer adds nothing for this block, so its recording
            // can be shorter than the frames run.
            if (audio)
                audioOut[entry.index].insert(audioOut[entry.index].end(), audio, audio + current->blockSize);
            break;
        case ChannelKindMIDI:
            for (MIDIEvent event : events)
            {
                // The offset within the block becomes an absolute frame: offset 44 in the block
                // starting at 256 is recorded as 300.
                event.frame += int32_t(position);
                midiOut[entry.index].push_back(event);
            }
            break;
        default:
        {
            std::vector<float>& kept = spectralOut[{entry.kind, entry.index}];
            for (float* bins : entry.kind == ChannelKindMagnitude ? magnitude : frequency)
                if (bins)
                    kept.insert(kept.end(), bins, bins + current->bins);
            break;
        }
        }
    }
}

// Each output is pulled at one stamp before the position moves on by a single frame. Blocks run
// afterwards start from wherever this ends, which need not be a multiple of the block size.
void ModuleBench::runValues(uint64_t frames)
{
    for (uint64_t f = 0; f < frames; ++f)
    {
        for (const ChannelEntry& entry : subject->getChannelList(ChannelDirectionOutput))
        {
            float value = 0.0f;
            MIDIEventBuffer& events = pulledEvents;
            events.clear();
            events.reserve(kMIDIRoom);
            {
                RealtimeSection section;
                subject->pullValue(entry, position, &value, &events);
            }
            if (entry.kind == ChannelKindAudio)
                audioOut[entry.index].push_back(value);
            else if (entry.kind == ChannelKindMIDI)
                for (MIDIEvent event : events)
                {
                    // Overwritten, not added to, since a value pull covers just one frame.
                    event.frame = int32_t(position);
                    midiOut[entry.index].push_back(event);
                }
        }
        ++position;
    }
}

// An output with nothing recorded gives a shared empty list. The reference follows later
// recording, but pointers into its data may not survive the next block, and clearOutputs ends the
// reference itself.
const std::vector<float>& ModuleBench::output(int index) const
{
    static const std::vector<float> none;
    auto found = audioOut.find(index);
    return found == audioOut.end() ? none : found->second;
}

const std::vector<MIDIEvent>& ModuleBench::midiOutput(int index) const
{
    static const std::vector<MIDIEvent> none;
    auto found = midiOut.find(index);
    return found == midiOut.end() ? none : found->second;
}

const std::vector<float>& ModuleBench::spectralOutput(int32_t kind, int index) const
{
    static const std::vector<float> none;
    auto found = spectralOut.find({kind, index});
    return found == spectralOut.end() ? none : found->second;
}

// Forgets the recordings only; the position, the feeds and the links stay.
void ModuleBench::clearOutputs()
{
    audioOut.clear();
    midiOut.clear();
    spectralOut.clear();
}

void ModuleBench::tickClock(bool beforeBlock)
{
    // Copied outside the real-time section, for the same reasons as the frame listeners.
    const std::vector<ClockListener*> listeners =
        beforeBlock ? benchContext.preClockListeners : benchContext.postClockListeners;
    RealtimeSection section;
    for (ClockListener* listener : listeners)
        listener->tick(position, beforeBlock);
    if (Clock* own = current->ownClock)
    {
        if (beforeBlock)
            own->firePreClock(position);
        else
            own->firePostClock(position);
    }
}

void ModuleBench::guiIdle(double elapsedMs)
{
    // Works on a copy, so a listener may add or remove itself while being called.
    const std::vector<GuiIdleListener*> listeners = benchContext.guiIdleListeners;
    for (GuiIdleListener* listener : listeners)
        listener->onGuiIdle(elapsedMs);
}

void ModuleBench::idle()
{
    const std::vector<NonGuiIdleListener*> listeners = benchContext.idleListeners;
    for (NonGuiIdleListener* listener : listeners)
        listener->onIdle();
}

size_t ModuleBench::deliverCommands()
{
    // The batch is taken before any is handled, so commands that handlers post wait for the next
    // call. The result counts the whole batch, including events whose module is no longer found.
    const std::vector<InstanceEvent> events = benchContext.takeCommandEvents();
    for (const InstanceEvent& event : events)
        if (Trunel* target = Trunel::findTrunelById(std::string(event.getTrunelId())))
            target->handleCommand(std::string(event.getFirstText()), std::string(event.getSecondText()));
    return events.size();
}

void ModuleBench::stop()
{
    subject->stop();
}

void ModuleBench::start()
{
    subject->start();
}

void ModuleBench::seedRandom(uint32_t seed)
{
    // The qualifier picks the library's function; without it this method would call itself.
    zentor::seedRandom(seed);
}

bool ModuleBench::writeWav(const std::string& path, const std::vector<float>& samples, int sampleRate)
{
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file)
        return false;
    const sf_count_t written = sf_writef_float(file, samples.data(), sf_count_t(samples.size()));
    // Closing comes first in the test, so the file is closed after a short write too. With one
    // channel a frame is one sample, and an empty list still writes a valid file and gives true.
    return sf_close(file) == 0 && written == sf_count_t(samples.size());
}

bool ModuleBench::writeWav(const std::string& path, int index) const
{
    // The whole recording is labelled with the rate now in use, including samples recorded before
    // a change of settings.
    return writeWav(path, output(index), int(current->sampleRateInt));
}

} // namespace zentor::test
