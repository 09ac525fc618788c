/*
 * Records several channels into RAM, plays them back and saves the loop range as audio files. In
 * the plain form process runs its own play and record positions inside the loop; in the extended
 * form both positions arrive on inputs. Size edits, deferred clears and saves are raised as flags
 * and carried out by onIdle. process in turn raises dataChanged and contextChanged, which
 * onGuiIdle passes to the waveform view through Provider. The loop points live in two atomics that
 * updateLoopPoints writes, and usedLoop fits them to the current sample count before use.
 */
#include "modules/audiofile/BasicAudioBuffer2.h"

#include "engine_records/DSPInfo.h"
#include "engine_records/InstanceEvent.h"
#include "engine_records/TrunelContext.h"
#include "foundation/FileUtilities.h"
#include "foundation/Log.h"
#include "foundation/Prefs.h"
#include "foundation/SenderPaths.h"
#include "foundation/Singleton.h"
#include "foundation/Translation.h"
#include "foundation/TriggerSample.h"
#include "media/MediaPool.h"
#include "media/ZxAudioFile.h"
#include "model/editors/EditorHost.h"
#include "model/parameters/Parameter.h"
#include "modules/TakeNames.h"
#include "modules/audiofile/SampleInterpolation.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <iterator>

namespace zentor
{

namespace
{

constexpr double kBuffer2DefaultSizeMs = 5000.0;
// The generic panel's file selector.
constexpr int32_t kBuffer2FileSelector = 7;
constexpr char kSizeMethod[] = "buffersize_set";
constexpr char kBuffer2FileMethod[] = "filename_set";
constexpr char kClearMethod[] = "buffer_clear";

} // namespace

ContainedGUI* BasicAudioBuffer2::createGUI(wxWindow* window)
{
    // Without a panel factory the module has no panel, and null is returned.
    ModulePanelFactory* factory = getModulePanelFactory();
    return factory ? factory->createModulePanel("WaveViewContained", *this, window) : nullptr;
}

uint32_t BasicAudioBuffer2::Provider::getNumFrames() const
{
    // Reports 0 frames while there is no storage, matching getChannelData, which then gives null.
    return owner.storage.valid() ? uint32_t(owner.getSampleCount()) : 0;
}

uint32_t BasicAudioBuffer2::Provider::getNumChannels() const
{
    return owner.channelCount;
}

const float* BasicAudioBuffer2::Provider::getChannelData(uint32_t channel) const
{
    if (!owner.storage.valid() || channel >= owner.channelCount)
        return nullptr;
    return owner.storage.channel(channel);
}

float BasicAudioBuffer2::Provider::getCursorPosition(uint32_t cursor) const
{
    // The cursor is a fraction of the buffer, multiplied by an activity of 0 or 1. Position 60000
    // of 240000 shows at 0.25 while playing and at 0 once a block passes without playing. The
    // early return keeps the division away from a count of 0.
    const int32_t count = owner.getSampleCount();
    if (count <= 0)
        return 0.0f;
    if (cursor == 0)
        return float(owner.playPosition.load(std::memory_order_relaxed) / double(count) *
                     owner.playActivity.load(std::memory_order_relaxed));
    if (cursor == 1)
        return float(owner.recordIndex.load(std::memory_order_relaxed)) / float(count) *
               owner.recordActivity.load(std::memory_order_relaxed);
    return 0.0f;
}

BasicAudioBuffer2::BasicAudioBuffer2(unsigned int channels, bool ex)
    : channelCount(std::max(1u, std::min(channels, ZxAudioFile::kMaxChannels))), extended(ex),
      bufferLock("TAB")
{
    setTypeName(extended ? "Basic Audio Buffer 2 Ex" : "Basic Audio Buffer 2");
    // The audio channels come first and the controls follow from index channelCount on;
    // nameChannels, runPlain and processExtended all count on this layout. For two channels the
    // plain form has 6 inputs and 3 outputs, the extended form 7 and 5.
    addAudioInputs(int32_t(channelCount) + (extended ? 5 : 4));
    addAudioOutputs(int32_t(channelCount) + (extended ? 3 : 1));
    addNumber(ParameterSize, "Size in ms")
        .range(0.00001, 360000.0)
        .step(0.01)
        .decimals(6)
        .defaultValue(kBuffer2DefaultSizeMs)
        .control(GuiType::Textbox);
    addChoice(ParameterInterpolation, "Interpolation", sampleInterpolationChoices())
        .defaultValue(InterpolationHermite4)
        .mirror(interpolation);
    addInteger(ParameterInPoint, "In Point").range(0, 2147483646);
    addInteger(ParameterOutPoint, "Out Point").range(1, 2147483647).defaultValue(1);
    Parameter& file = addText(ParameterFile, "File").control(kBuffer2FileSelector).parameter();
    file.setAttribute("fileOperation", "save");
    file.setAttribute("fileType", "audio");
    file.setAttribute("isDisabled", "1");
    Parameter& save = addToggle(ParameterSave, "Save").control(GuiType::Button).parameter();
    save.setSaved(false);
    save.setStrictBool(true);
    // Starts disabled; parameterUpdate enables it as soon as the file parameter holds a name.
    save.setEnabled(false);
    addToggle(ParameterMonoFiles, "Save to mono files");
    addToggle(ParameterImmediateClear, "Immediate buffer clearing").mirror(immediateClear);
    addToggle(ParameterNeverOverwrite, "Never overwrite files");
    setCapabilityFlags(getCapabilityFlags() & ~TrunelFlags::RandomizeMutate);
}

BasicAudioBuffer2::~BasicAudioBuffer2()
{
    nonGuiIdle.leave();
    guiIdle.leave();
}

void BasicAudioBuffer2::initialize()
{
    // Kept when it already exists, so a pointer to the provider stays good if initialize runs
    // again.
    if (!provider)
        provider = std::make_unique<Provider>(*this);
    nonGuiIdle.join(*this);
    guiIdle.join(*this);
}

void BasicAudioBuffer2::parameterUpdate(int32_t id, Parameter* parameter)
{
    Trunel::parameterUpdate(id, parameter);
    const bool all = id == BuiltinParameter::ChannelsCreated;
    auto flag = [this](int32_t which)
    {
        bool on = false;
        if (Parameter* p = getParameter(which))
            p->getValue(on);
        return on;
    };
    if (id == ParameterSize)
        resizePending.store(true, std::memory_order_release);
    if (all)
    {
        // The loaded loop points are noted before resizeBuffer runs, because the first allocation
        // changes the count from 0 and so resets the loop to the whole buffer. postLoad puts the
        // noted values back.
        if (Parameter* p = getParameter(ParameterInPoint))
            p->getValue(initialIn);
        if (Parameter* p = getParameter(ParameterOutPoint))
            p->getValue(initialOut);
        resizeBuffer();
    }
    if (all || id == ParameterInPoint || id == ParameterOutPoint)
        updateLoopPoints();
    // Saving needs a name to build the take's name from, so the button follows whether the file
    // text is empty.
    if (all || id == ParameterFile)
        if (Parameter* file = getParameter(ParameterFile))
            setParameterState(getParameter(ParameterSave), !file->getTextValue().empty());
    // Only the press counts, not the return to off. The file is written from onIdle, so the caller
    // does not wait for the disk.
    if (id == ParameterSave && flag(ParameterSave))
        savePending.store(true, std::memory_order_release);
    if (all || id == ParameterMonoFiles)
        saveToMonoFiles = flag(ParameterMonoFiles);
    if (all || id == ParameterNeverOverwrite)
        neverOverwrite = flag(ParameterNeverOverwrite);
}

void BasicAudioBuffer2::updateLoopPoints()
{
    int in = 0;
    int out = 0;
    if (Parameter* p = getParameter(ParameterInPoint))
        p->getValue(in);
    if (Parameter* p = getParameter(ParameterOutPoint))
        p->getValue(out);
    // The points may be given in either order: in 500 and out 100 become 100 to 500. Equal points
    // are widened by one, so 7 and 7 become 7 to 8 and the loop keeps a length above 0, which
    // runPlain uses as the divisor in fmod.
    const uint64_t first = uint64_t(std::max(0, std::min(in, out)));
    uint64_t last = uint64_t(std::max(0, std::max(in, out)));
    if (in == out)
        last += 1;
    loopStart.store(first, std::memory_order_release);
    loopEnd.store(last, std::memory_order_release);
}

void BasicAudioBuffer2::usedLoop(int32_t count, uint64_t& first, uint64_t& last) const
{
    // Needs a count of at least 2, since n - 2 is unsigned and would wrap below that; the callers
    // check it. With 1000 samples, a loop of 5000 to 9000 becomes 998 to 999.
    const uint64_t n = uint64_t(count);
    last = std::min(loopEnd.load(std::memory_order_acquire), n - 1);
    first = std::min(loopStart.load(std::memory_order_acquire), n - 2);
    // The two points are stored one after the other, so a reader may meet a new start with an old
    // end. Moving from 0..100 to 200..300, it can see end 100 and start 200, and then uses 99 to
    // 100 for that block.
    if (first >= last)
        first = last - 1;
}

void BasicAudioBuffer2::postLoad()
{
    Trunel::postLoad();
    Parameter* in = getParameter(ParameterInPoint);
    Parameter* out = getParameter(ParameterOutPoint);
    if (!in || !out)
        return;
    // Brings back the points noted at channel creation, which resizeBuffer has meanwhile
    // overwritten with the whole buffer. updateLoopPoints then carries them to the atomics that
    // process reads.
    setParameterInt(in, initialIn);
    setParameterInt(out, initialOut);
    updateLoopPoints();
}

void BasicAudioBuffer2::postDSPInfoChanged()
{
    lockByPolling(bufferLock);
    storage.release();
    // With the count at 0, resizeBuffer sees a changed size and sets the loop to the whole new
    // buffer. That is wanted here, as the old points were sample numbers at the former rate.
    sampleCount.store(0, std::memory_order_release);
    bufferLock.unlock();
    resizeBuffer();
    // The old positions counted samples of the released buffer, so both start again from 0.
    playPosition.store(0.0, std::memory_order_relaxed);
    recordIndex.store(0, std::memory_order_relaxed);
    if (provider)
        provider->notifyDataChanged();
}

void BasicAudioBuffer2::nameChannels()
{
    const auto n = int32_t(channelCount);
    nameInput(n, "Play Gate");
    if (extended)
    {
        nameInput(n + 1, "Playback position");
        nameInput(n + 2, "Record Gate");
        nameInput(n + 3, "Record position");
        nameInput(n + 4, "Clear Contents Trigger");
        nameOutput(n, "Number of samples in buffer");
        nameOutput(n + 1, "Loop in point");
        nameOutput(n + 2, "Loop out point");
    }
    else
    {
        nameInput(n + 1, "Playback speed multiplier");
        nameInput(n + 2, "Record Gate");
        nameInput(n + 3, "Clear Contents Trigger");
        nameOutput(n, "Number of samples in buffer");
    }
}

void BasicAudioBuffer2::resizeBuffer()
{
    const DSPInfo* dsp = getDSPInfo();
    if (!dsp)
        return;
    double v = 0.0;
    if (!readSizeParameter(*this, ParameterSize,
                           allocatedMs > 0.0f ? allocatedMs : float(kBuffer2DefaultSizeMs), v))
        return;
    const uint32_t n = samplesForMs(v, dsp->samplesPerMs);
    // Read before the count is replaced, to tell further down whether the size really changed.
    const int32_t before = sampleCount.load(std::memory_order_acquire);
    // A size within the storage already held only moves the count. process reads the count once
    // per block, so a block under way finishes with the old one and still stays inside the
    // storage.
    if (storage.valid() && v <= allocatedMs)
        sampleCount.store(int32_t(n), std::memory_order_release);
    else
    {
        lockByPolling(bufferLock);
        if (storage.allocate(channelCount, n))
        {
            sampleCount.store(int32_t(n), std::memory_order_release);
            allocatedMs = float(v);
        }
        else
        {
            sampleCount.store(0, std::memory_order_release);
            allocatedMs = 0.0f;
            logErrorLine() << getTypeName() << ": can't allocate a buffer of " << channelCount << " x " << n
                           << " samples";
        }
        bufferLock.unlock();
    }
    const int32_t count = sampleCount.load(std::memory_order_acquire);
    Parameter* in = getParameter(ParameterInPoint);
    Parameter* out = getParameter(ParameterOutPoint);
    if (!in || !out)
        return;
    // The in point stops one sample short of the out point's limit, so a loop always has room for
    // one step. With 240000 samples the limits are 239998 and 239999.
    in->setUserMax(double(count) - 2.0);
    out->setUserMax(double(count) - 1.0);
    // The loop stays where the user put it while the buffer keeps its size.
    if (count == before)
        return;
    // A changed size selects the whole buffer: 0 to count - 1, and at least 1 for the end. One
    // update, fired for the out point, is enough because updateLoopPoints reads both parameters.
    setParameterInt(in, 0);
    setParameterInt(out, std::max(1, count - 1));
    fireParameterUpdate(out, true);
}

void BasicAudioBuffer2::clearBuffer()
{
    lockByPolling(bufferLock);
    storage.zero(storage.stride());
    // Tells onGuiIdle to redraw. This matters for the OSC clear, which calls this method without
    // notifying the provider itself.
    dataChanged.store(true, std::memory_order_release);
    bufferLock.unlock();
}

void BasicAudioBuffer2::onIdle()
{
    // The order resize, clear, save decides what a take holds when several requests wait together:
    // the save sees the new size and the cleared content.
    if (resizePending.exchange(false, std::memory_order_acq_rel))
    {
        resizeBuffer();
        if (provider)
            provider->notifyDataChanged();
    }
    if (clearPending.load(std::memory_order_acquire))
    {
        clearBuffer();
        if (provider)
            provider->notifyDataChanged();
        // Lowered after the zeroing, since playback is silent while it is set; lowering it earlier
        // would let the old content sound again.
        clearPending.store(false, std::memory_order_release);
    }
    if (savePending.load(std::memory_order_acquire))
    {
        saveTake();
        savePending.store(false, std::memory_order_release);
    }
}

void BasicAudioBuffer2::onGuiIdle(double elapsedMs)
{
    // Limits view updates to one per 50 ms or more. With idle calls 20 ms apart, the third call,
    // at 60 ms, does the work and the sum starts again at 0.
    idleElapsedMs += elapsedMs;
    if (idleElapsedMs < 50.0)
        return;
    if (provider)
    {
        // Changed samples go before a moved cursor. When both flags are up, the context flag is
        // not touched and waits for the next round.
        if (dataChanged.exchange(false, std::memory_order_acq_rel))
            provider->notifyDataChanged();
        else if (contextChanged.exchange(false, std::memory_order_acq_rel))
            provider->notifyContextChanged();
    }
    idleElapsedMs = 0.0;
}

std::string BasicAudioBuffer2::takeName(const std::string& text, uint64_t counter, int32_t channel,
                                        const std::string& stamp)
{
    // A dot counts as the start of the extension only after the last slash. "drums.aif" with
    // counter 12 and channel 1 gives "drums_0012_1.aif", while "a.b/take" with counter 3 and
    // channel -1 has no extension and gives "a.b/take_0003.wav".
    const size_t slash = text.find_last_of('/');
    const size_t dot = text.rfind('.');
    const bool hasDot = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    const std::string base = hasDot ? text.substr(0, dot) : text;
    const std::string extension = hasDot ? text.substr(dot + 1) : std::string("wav");
    char number[32];
    // Four digits are the least width, not a limit: 12345 is written in full.
    std::snprintf(number, sizeof number, "_%04llu", static_cast<unsigned long long>(counter));
    std::string name = base + number;
    if (channel >= 0)
        name += "_" + std::to_string(channel);
    if (!stamp.empty())
        name += "_" + stamp;
    return name + "." + extension;
}

// Writes the listed channels interleaved into one file, a chunk at a time, and returns true only
// if every frame was written and the file closed properly. scratch must hold one chunk for all
// listed channels.
bool BasicAudioBuffer2::writeTake(const std::string& path, const std::vector<uint32_t>& channels,
                                  uint64_t first, uint64_t last, int32_t wavKind, std::vector<float>& scratch)
{
    ZxAudioFile file(path);
    const auto width = uint32_t(channels.size());
    if (!file.openForWriting(int32_t(getDSPInfo()->sampleRateInt), 32, int32_t(width), wavKind))
    {
        logErrorLine() << getTypeName() << ": can't open the take " << path;
        showTakeError("Can not open file for writing : " + path);
        return false;
    }
    const uint64_t chunk = chunkFrames();
    // Both ends belong to the take: 100 to 499 is 400 frames.
    const uint64_t wanted = last + 1 - first;
    uint64_t written = 0;
    for (uint64_t frame = first; frame <= last; frame += chunk)
    {
        // The last chunk is cut to what is left. If a chunk were 1000 frames, 2500 frames would go
        // out as 1000, 1000 and 500.
        const uint64_t count = std::min(chunk, last + 1 - frame);
        for (uint32_t c = 0; c < width; ++c)
        {
            const float* s = storage.channel(channels[c]) + frame;
            // Frame i of channel c lands at i * width + c, so for two channels the order is left
            // 0, right 0, left 1, right 1.
            for (uint64_t i = 0; i < count; ++i)
                scratch[i * width + c] = s[i];
        }
        const int64_t done = file.write(scratch.data(), int64_t(count));
        // A negative result counts as nothing written, so the total stays right for the message.
        // Any short write ends the loop.
        written += uint64_t(std::max<int64_t>(done, 0));
        if (done < int64_t(count))
            break;
    }
    const bool closed = file.close();
    if (written == wanted && closed)
        return true;
    // A full disk: what was written stays in the file, which is no whole take.
    logErrorLine() << getTypeName() << ": the take " << path << " holds " << written << " of " << wanted
                   << " frames";
    showTakeError("Error while writing " + path + ": " + std::to_string(written) + " of " +
                  std::to_string(wanted) + " frames written");
    return false;
}

void BasicAudioBuffer2::showTakeError(const std::string& text)
{
    InstanceEvent event(InstanceEventShowError);
    event.setText(text);
    postEvent(InstanceEventShowError, event);
}

std::string BasicAudioBuffer2::unusedTakeName(const std::string& text, uint64_t counter, int32_t channel)
{
    std::string name = takeName(text, counter, channel, std::string());
    // Without the never-overwrite option the numbered name is used even if such a file exists.
    if (!neverOverwrite || !fileExists(name))
        return name;
    // Two takes in one second get one stamp: a count after it keeps both.
    const std::string stamp = takeStamp();
    name = takeName(text, counter, channel, stamp);
    // Tries _1, _2 and so on behind the stamp until a name is free. The existence test is repeated
    // for each name, so the loop ends at the first gap.
    for (int k = 1; fileExists(name); ++k)
        name = takeName(text, counter, channel, stamp + "_" + std::to_string(k));
    return name;
}

void BasicAudioBuffer2::saveTake()
{
    std::string text;
    if (Parameter* file = getParameter(ParameterFile))
        text = file->getTextValue();
    const int32_t count = sampleCount.load(std::memory_order_acquire);
    // Fewer than 2 samples cannot form a loop, and usedLoop must not be called with them.
    if (text.empty() || count < 2 || !storage.valid())
        return;
    int32_t wavKind = 1;
    Prefs::readInt("DiskIO.wavex", &wavKind);
    // One scratch buffer serves all files of the take, so mono files do not allocate one each.
    std::vector<float> scratch(kScratchFloats);
    uint64_t first = 0;
    uint64_t last = 0;
    // Fixed once for the whole take, so all mono files cover the same range even if the loop is
    // moved while they are written.
    usedLoop(count, first, last);
    std::vector<std::string> written;
    auto save = [&](int32_t channel, const std::vector<uint32_t>& channels)
    {
        const std::string name = unusedTakeName(text, takeCounter, channel);
        // A file that failed is left out of the list and so never reaches the pool; the remaining
        // mono files are still tried.
        if (writeTake(name, channels, first, last, wavKind, scratch))
            written.push_back(name);
    };
    if (saveToMonoFiles)
        for (uint32_t c = 0; c < channelCount; ++c)
            save(int32_t(c), {c});
    else
    {
        std::vector<uint32_t> all(channelCount);
        for (uint32_t c = 0; c < channelCount; ++c)
            all[c] = c;
        save(-1, all);
    }
    // Moves on once per take, after all its files, and also when a write failed, so the next take
    // gets a new number.
    ++takeCounter;
    // Only whole takes go to the pool.
    MediaPool& pool = Singleton<MediaPool>::instance();
    for (const std::string& name : written)
        pool.load(name);
}

void BasicAudioBuffer2::getOSCMethods(std::vector<std::string>& methods)
{
    Trunel::getOSCMethods(methods);
    methods.push_back(kSizeMethod);
    methods.push_back(kBuffer2FileMethod);
    methods.push_back(kClearMethod);
}

bool BasicAudioBuffer2::getOSCMethodDescription(const std::string& method, std::string& help)
{
    // The base class answers first; only methods it does not know are looked up here, and false
    // means nobody knows the name.
    if (Trunel::getOSCMethodDescription(method, help))
        return true;
    if (method == kSizeMethod)
        help = "Set the buffer size for recording (in ms) :\n[float|int]";
    else if (method == kBuffer2FileMethod)
        help = "Set the filename for recording:\n[string]";
    else if (method == kClearMethod)
        help = "Clear the buffer";
    else
        return false;
    return true;
}

void BasicAudioBuffer2::oscCallback(const std::string& address, const OSCArgumentList& arguments)
{
    const std::string method = oscMethodName(address);
    if (method == kSizeMethod)
    {
        if (arguments.empty())
            return;
        Parameter* size = getParameter(ParameterSize);
        const OSCArgument& value = arguments[0];
        // Whole numbers and floats are both taken, as the help text promises; any other kind
        // changes nothing. The fired update reaches parameterUpdate, which leaves the resize to
        // onIdle.
        if (value.kind == OSCArgument::Int32 || value.kind == OSCArgument::Float)
        {
            if (value.kind == OSCArgument::Int32)
                setParameterInt(size, value.intValue);
            else
                setParameterFloat(size, value.floatValue);
            fireParameterUpdate(size, true);
        }
    }
    else if (method == kBuffer2FileMethod)
    {
        if (arguments.empty() || arguments[0].kind != OSCArgument::String)
            return;
        // A sender names a file inside the user's recordings folder only.
        const std::string path = confineSenderPath(arguments[0].text, SenderFileKind::Recordings, true,
                                                   InstanceEvent::payloadSize - 1);
        // An empty result means the name was refused, and the file parameter keeps its value.
        if (path.empty())
            return;
        Parameter* file = getParameter(ParameterFile);
        setParameterText(file, path);
        fireParameterUpdate(file, true);
        return;
    }
    else if (method == kClearMethod)
    {
        // The immediate way waits for the lock and clears on the calling thread. The deferred way
        // also silences playback, because the processing code checks the same flag.
        if (immediateClear.load(std::memory_order_acquire))
            clearBuffer();
        else
            clearPending.store(true, std::memory_order_release);
    }
    Trunel::oscCallback(address, arguments);
}

void BasicAudioBuffer2::clearNow()
{
    // Takes no lock because it is called from within process, which already holds bufferLock;
    // clearBuffer is the form for other threads.
    storage.zero(storage.stride());
}

void BasicAudioBuffer2::processPlain(int32_t n)
{
    // The kind is chosen once per block, and each case gives runPlain its own reader, so the
    // sample loop holds no switch. Any other value falls to truncation.
    switch (interpolation.load(std::memory_order_relaxed))
    {
    case InterpolationRounding:
        runPlain(n, [](const float* s, double p) { return interpolateRounding(s, p); });
        break;
    case InterpolationLinear:
        runPlain(n, [](const float* s, double p) { return interpolateLinear(s, p); });
        break;
    case InterpolationSpline4:
        runPlain(n, [](const float* s, double p) { return interpolateSpline4(s, p); });
        break;
    case InterpolationHermite4:
        runPlain(n, [](const float* s, double p) { return interpolateHermite4(s, p); });
        break;
    case InterpolationSpline6:
        runPlain(n, [](const float* s, double p) { return interpolateSpline6(s, p); });
        break;
    default:
        runPlain(n, [](const float* s, double p) { return interpolateTruncation(s, p); });
        break;
    }
}

// Runs one block with the module's own positions: advance, play, record, clear, in that order for
// each sample. The caller holds bufferLock, and n is the count for the whole block.
template <typename Read> void BasicAudioBuffer2::runPlain(int32_t n, Read read)
{
    const uint32_t frames = getDSPInfo()->blockSize;
    const auto N = int32_t(channelCount);
    // An unconnected speed input means normal speed 1.0, not the 0 that silence on the input would
    // give.
    const bool speedConnected = isChannelConnected(ChannelDirectionInput, N + 1);
    const float* playGate = getSampleIn(N);
    const float* speedIn = getSampleIn(N + 1);
    const float* recordGate = getSampleIn(N + 2);
    const float* clear = getSampleIn(N + 3);
    float* countOut = getSampleOut(N);
    float* outs[ZxAudioFile::kMaxChannels];
    const float* ins[ZxAudioFile::kMaxChannels];
    float* samples[ZxAudioFile::kMaxChannels];
    for (int32_t c = 0; c < N; ++c)
    {
        outs[c] = getSampleOut(c);
        ins[c] = getSampleIn(c);
        samples[c] = storage.valid() ? storage.channel(uint32_t(c)) : nullptr;
    }
    // Below 2 samples the block is silent and neither position moves. The preset range 0 to 1
    // keeps length at 1 in that case.
    const bool usable = n >= 2;
    uint64_t first = 0;
    uint64_t last = 1;
    if (usable)
        usedLoop(n, first, last);
    const double start = double(first);
    const double end = double(last);
    const double length = end - start;
    const bool immediate = immediateClear.load(std::memory_order_relaxed);
    // Set by another thread or by a trigger of this block; silent from then on.
    bool silenced = clearPending.load(std::memory_order_relaxed);
    double position = playPosition.load(std::memory_order_relaxed);
    uint64_t index = recordIndex.load(std::memory_order_relaxed);
    double speed = 1.0;
    for (uint32_t i = 0; i < frames; ++i)
    {
        // Infinity and NaN become speed 0, which holds the position; added to it, they would spoil
        // it for all later blocks.
        if (speedConnected)
            speed = std::isfinite(speedIn[i]) ? double(speedIn[i]) : 0.0;
        const bool reverse = speed < 0.0;
        if (usable)
        {
            // Advances whether the play gate is open or not, so playback runs on silently behind a
            // closed gate.
            position += speed;
            if (!reverse)
            {
                // Overshoot is carried over the seam so that fractional speeds keep their phase.
                // In a loop of 100 to 200, 199.5 at speed 1.5 reaches 201 and continues at 101. A
                // position before the loop, as after the loop was moved, enters at its start.
                if (position > end)
                    position = position - end + start;
                if (position < start)
                    position = start;
            }
            else
            {
                // The mirror of the forward case: in a loop of 100 to 200, 100.5 at speed -2
                // reaches 98.5 and continues at 198.5. A position behind the loop enters at its
                // end.
                if (position < start)
                    position = end - (start - position);
                if (position > end)
                    position = end;
            }
            // A step longer than the loop comes back modulo its length.
            if (position < start || position > end)
            {
                // One subtraction is not enough for a long step. In a loop of 100 to 110, 105 at
                // speed 47 gives 152, then 142 after the wrap above, and 102 here. Backwards, 58
                // becomes 68 above; fmod keeps the negative sign and gives 98, and adding the
                // length makes it 108.
                position = start + std::fmod(position - start, length);
                if (position < start)
                    position += length;
            }
        }
        if (usable && isTriggerExactlyOne(playGate[i]) && !silenced)
        {
            // Waits for the first sample that really plays, then starts at the loop's start, or at
            // its end when running backwards.
            if (restartPending)
            {
                position = reverse ? end : start;
                restartPending = false;
            }
            // Played before this sample is recorded, so with equal positions the output is the
            // earlier content.
            for (int32_t c = 0; c < N; ++c)
                outs[c][i] = read(samples[c], position);
            played = true;
        }
        else
            for (int32_t c = 0; c < N; ++c)
                outs[c][i] = 0.0f;
        if (usable && isTriggerExactlyOne(recordGate[i]))
        {
            // Recording runs round the whole buffer, not just the loop. Testing before the write
            // also catches an index left beyond the end after the buffer was made smaller.
            if (index >= uint64_t(n))
                index = 0;
            for (int32_t c = 0; c < N; ++c)
            {
                const float x = ins[c][i];
                // The first samples are repeated behind the end for interpolation across the seam:
                // with n = 1000, index 0 is also written at 1000.
                if (index < BufferStorage::kGuardSamples)
                    samples[c][uint64_t(n) + index] = x;
                samples[c][index] = x;
            }
            ++index;
            recorded = true;
        }
        if (isTriggerExactlyOne(clear[i]))
        {
            if (immediate)
            {
                clearNow();
                // A clear changes the waveform as recording does, so it uses the same flag to have
                // the view redrawn.
                recorded = true;
            }
            else
            {
                // The shared flag asks onIdle to clear, and the local one silences the rest of
                // this block. Recording goes on meanwhile, but what it writes before the idle pass
                // is wiped with the rest.
                clearPending.store(true, std::memory_order_relaxed);
                silenced = true;
            }
        }
    }
    std::fill_n(countOut, frames, float(n));
    // The positions are worked on as locals and published once per block, for the next block and
    // for the view's cursors.
    playPosition.store(position, std::memory_order_relaxed);
    recordIndex.store(index, std::memory_order_relaxed);
}

// Runs one block with both positions taken from inputs, sample by sample. The loop points are only
// passed to the outputs here and do not limit playing or recording.
void BasicAudioBuffer2::processExtended(int32_t n)
{
    const uint32_t frames = getDSPInfo()->blockSize;
    const auto N = int32_t(channelCount);
    const float* playGate = getSampleIn(N);
    const float* playIn = getSampleIn(N + 1);
    const float* recordGate = getSampleIn(N + 2);
    const float* recordIn = getSampleIn(N + 3);
    const float* clear = getSampleIn(N + 4);
    float* countOut = getSampleOut(N);
    float* inOut = getSampleOut(N + 1);
    float* outOut = getSampleOut(N + 2);
    const bool usable = n >= 2;
    const float count = float(n);
    const float in = float(loopStart.load(std::memory_order_relaxed));
    const float out = float(loopEnd.load(std::memory_order_relaxed));
    const int32_t kind = interpolation.load(std::memory_order_relaxed);
    const bool immediate = immediateClear.load(std::memory_order_relaxed);
    float position = 0.0f;
    uint64_t index = recordIndex.load(std::memory_order_relaxed);
    for (uint32_t i = 0; i < frames; ++i)
    {
        position = playIn[i];
        const float r = recordIn[i];
        // The range test keeps the cast within int32_t and refuses NaN, leaving the last index in
        // place. The index only feeds the view's cursor and follows the input even while the
        // record gate is closed.
        if (r > -1.0f && r < 2147483648.0f)
            index = uint64_t(std::max(0, int32_t(r)));
        // The whole buffer can be read, fractions behind the last sample included: with 1000
        // samples, 999.5 still plays and blends into the guard samples, while 1000.0 is silent.
        // NaN fails the comparisons and is silent too.
        if (usable && isTriggerExactlyOne(playGate[i]) && position >= 0.0f && position < count &&
            !clearPending.load(std::memory_order_relaxed))
        {
            for (int32_t c = 0; c < N; ++c)
                getSampleOut(c)[i] = interpolateSample(storage.channel(uint32_t(c)), position, kind);
            played = true;
        }
        else
            for (int32_t c = 0; c < N; ++c)
                getSampleOut(c)[i] = 0.0f;
        if (usable && isTriggerExactlyOne(recordGate[i]) && r > -1.0f && r < count)
        {
            // Truncation toward zero makes -0.5 index 0, which is why the test above admits values
            // down to, but not including, -1.
            const auto k = uint64_t(int32_t(r));
            for (int32_t c = 0; c < N; ++c)
            {
                float* s = storage.channel(uint32_t(c));
                const float x = getSampleIn(c)[i];
                if (k < BufferStorage::kGuardSamples)
                    s[uint64_t(n) + k] = x;
                s[k] = x;
            }
            recorded = true;
        }
        countOut[i] = count;
        inOut[i] = in;
        outOut[i] = out;
        if (isTriggerExactlyOne(clear[i]))
        {
            if (immediate)
            {
                clearNow();
                recorded = true;
            }
            else
                clearPending.store(true, std::memory_order_relaxed);
        }
    }
    // The view gets the position of the block's last sample. A value that is not finite is
    // dropped, so the cursor keeps its former place.
    if (std::isfinite(position))
        playPosition.store(double(position), std::memory_order_relaxed);
    recordIndex.store(index, std::memory_order_relaxed);
}

void BasicAudioBuffer2::process()
{
    const uint32_t frames = getDSPInfo()->blockSize;
    const auto N = int32_t(channelCount);
    // The processing thread does not wait: if a resize or clear holds the lock, this block is
    // silent. The count and loop outputs keep their values, so modules reading them see no jump to
    // 0.
    if (!bufferLock.tryLock())
    {
        for (int32_t c = 0; c < N; ++c)
            std::fill(getSampleOut(c), getSampleOut(c) + frames, 0.0f);
        std::fill(getSampleOut(N), getSampleOut(N) + frames,
                  float(sampleCount.load(std::memory_order_acquire)));
        if (extended)
        {
            std::fill(getSampleOut(N + 1), getSampleOut(N + 1) + frames,
                      float(loopStart.load(std::memory_order_relaxed)));
            std::fill(getSampleOut(N + 2), getSampleOut(N + 2) + frames,
                      float(loopEnd.load(std::memory_order_relaxed)));
        }
        // Nothing was played or recorded in this block, so both cursors go to 0.
        recordActivity.store(0.0f, std::memory_order_relaxed);
        playActivity.store(0.0f, std::memory_order_relaxed);
        return;
    }
    // Read once under the lock and passed on, so the whole block works with one count even if a
    // shrink stores a smaller one meanwhile.
    const int32_t n = storage.valid() ? sampleCount.load(std::memory_order_acquire) : 0;
    // Cleared here because the two processing methods only ever set them.
    recorded = false;
    played = false;
    if (extended)
        processExtended(n);
    else
        processPlain(n);
    // The view is not called from this thread; the flags are picked up by onGuiIdle. Recording
    // asks for new waveform data, playing only for a moved cursor.
    if (recorded)
        dataChanged.store(true, std::memory_order_release);
    recordActivity.store(recorded ? 1.0f : 0.0f, std::memory_order_relaxed);
    if (played)
        contextChanged.store(true, std::memory_order_release);
    playActivity.store(played ? 1.0f : 0.0f, std::memory_order_relaxed);
    bufferLock.unlock();
}

} // namespace zentor
