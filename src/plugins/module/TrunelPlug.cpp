// Loading a module plug-in, its channels and parameters, and one block.

#include "plugins/module/TrunelPlug.h"

#include "engine_records/DSPInfo.h"
#include "engine_records/TrunelContext.h"
#include "foundation/Log.h"
#include "foundation/Singleton.h"
#include "foundation/Translation.h"
#include "model/parameters/Parameter.h"
#include "model/parameters/ParameterPool.h"
#include "model/sync/SyncSourceManager.h"
#include "platform/library/VSTDLLCache.h"

#include <algorithm>
#include <cstring>

namespace zentor
{
namespace
{

constexpr char kNoMediaFile[] = "        None";

// A text of the plug-in, read no further than its field.
std::string fieldText(const char* field, size_t size)
{
    // A field filled to its last byte has no terminator; all size bytes are then taken.
    return std::string(field, strnlen(field, size));
}

// Codes 1 to 6 are the same on both sides. The module's own numbers then skip 7 and 9, so 7, 8 and
// 9 become 8, 10 and 11. An unknown code becomes 0.
int32_t mapDisplayKind(int32_t code)
{
    if (code >= 1 && code <= 6)
        return code;
    switch (code)
    {
    case 7:
        return 8;
    case 8:
        return 10;
    case 9:
        return 11;
    default:
        return 0;
    }
}

// Codes 0 to 2 are cast directly, so the first three values of DisplayCurve must keep the
// interface's order. Code 3 is Gain, and an unknown code falls back to Linear.
DisplayCurve mapCurve(int32_t code)
{
    if (code >= 0 && code <= 2)
        return DisplayCurve(code);
    return code == 3 ? DisplayCurve::Gain : DisplayCurve::Linear;
}

// The single-precision step of every plug-in number.
constexpr double kNumberStep = double(0.01f);

// The channel kinds in the interface's order (counts, names).
constexpr int32_t kInterfaceKinds[4] = {ChannelKindAudio, ChannelKindMIDI, ChannelKindFrequency,
                                        ChannelKindMagnitude};

} // namespace

// Only records the names; the library is opened in init().
TrunelPlug::TrunelPlug(const std::string& identifier, const std::string& displayName,
                       const std::string& libraryPath)
    : identifier(identifier), displayName(displayName), libraryPath(libraryPath)
{
    setTypeId(identifier);
    setTypeName(displayName);
}

// Undoes init() in an order that matters. The listeners and links go first, so that nobody is left
// holding a pointer to this module. The instance is deleted while its library is still loaded,
// because deleteInstanceFunction is code inside that library. The library is released last.
TrunelPlug::~TrunelPlug()
{
    logInfoLine() << "plugin " << identifier << " dtor in";
    TrunelContext* context = getContext();
    if (instance && idleRegistered && context)
        context->removeNonGuiIdleListener(this);
    if (onPostClock && context)
        context->removePostClockListener(this);
    if (syncRegistered && context && context->getSyncSourceManager())
        context->getSyncSourceManager()->removeSource(this);
    if (ParameterPool::exists())
        ParameterPool::instance().removeLinksOf(this);
    if (instance && deleteInstanceFunction)
        deleteInstanceFunction(instance);
    instance = nullptr;
    midiInBlocks.reset();
    midiOutBlocks.reset();
    if (!mediaSlots.empty())
    {
        MediaPool& pool = Singleton<MediaPool>::instance();
        for (const auto& slot : mediaSlots)
            pool.removeRef(slot.second);
        mediaSlots.clear();
    }
    if (mediaUser)
        Singleton<MediaPool>::instance().removeUser(this, MediaPool::kAudio);
    unloadLibrary();
    logInfoLine() << "plugin " << identifier << " dtor out";
}

// Gives the library back to the cache under the path it was loaded with. The entry points are
// cleared too, since they point into the library. A second call does nothing, so the destructor
// may follow a failed init() that has already released it.
void TrunelPlug::unloadLibrary()
{
    if (library)
        platform::VSTDLLCache::instance().release(libraryPath);
    library = nullptr;
    newInstanceFunction = nullptr;
    deleteInstanceFunction = nullptr;
}

// Sends one opcode to the plug-in. The call is dropped without notice when there is no instance or
// dispatcher, and also while the module is inactive unless any is true. A caller that expects an
// answer must therefore preset its variable to the value that stands for no answer. Set-up calls
// pass any, because they must get through whatever the active state.
void TrunelPlug::dispatch(int32_t opcode, void* first, void* second, bool any)
{
    if (!instance || !instance->dispatcher || (!any && !isActive()))
        return;
    instance->dispatcher(instance, opcode, first, second);
}

void TrunelPlug::fillDSPRecord(TrunelDSP& record) const
{
    // Without a DSPInfo the plug-in gets a record of zeros instead of uninitialised memory.
    std::memset(&record, 0, sizeof record);
    const DSPInfo* dsp = getDSPInfo();
    if (!dsp)
        return;
    record.sampleRate = dsp->sampleRate;
    record.sampleRateInteger = int32_t(dsp->sampleRateInt);
    record.samplePeriod = dsp->samplePeriod;
    record.blockSize = int32_t(dsp->blockSize);
    record.blockSeconds = dsp->blockSeconds;
    record.inverseBlockSize = dsp->blockInverse;
    record.nyquist = dsp->nyquist;
    // Six milliseconds in whole frames, rounded down: 44100 Hz gives 264.
    record.fadeFrames = int32_t(dsp->sampleRate * 0.006);
    record.fftSize = int32_t(dsp->fftSize);
    record.fftBins = int32_t(dsp->fftSize / 2);
    record.fftOverlap = int32_t(dsp->overlap);
    record.spectralFrames = int32_t(dsp->framesPerBlock);
    for (int i = 0; i < 4; ++i)
        record.vectorFlags[i] = dsp->vectorFlags[i] ? 1 : 0;
}

// Brings the plug-in up in stages that build on each other: library, instance, DSP record,
// channels, buffers, parameters, the plug-in's own init, stored settings, capabilities. On false,
// whatever has been made so far is left to the destructor, except that a library lacking an entry
// point is released at once.
bool TrunelPlug::init(TrunelContext* context, DSPInfo* settings)
{
    setContext(context);
    storeDSPInfo(settings);
    // The plug-in is handed the address of this member, so both fields must be set before
    // newInstance, which may already call back.
    host.callback = &TrunelPlug::hostCallback;
    host.owner = this;

    platform::VSTDLLCache& cache = platform::VSTDLLCache::instance();
    library = cache.load(libraryPath);
    if (library)
    {
        deleteInstanceFunction = reinterpret_cast<DeleteInstanceFunction>(library->symbol("deleteInstance"));
        newInstanceFunction = reinterpret_cast<NewInstanceFunction>(library->symbol("newInstance"));
    }
    if (!library || !deleteInstanceFunction || !newInstanceFunction)
    {
        unloadLibrary();
        return false;
    }

    instance = newInstanceFunction(identifier.c_str(), &host);
    if (!instance)
    {
        logErrorLine() << "newInstance failed for " << identifier;
        return false;
    }

    TrunelDSP dsp;
    fillDSPRecord(dsp);
    dispatch(kTrunelSetDSP, &dsp, nullptr, true);

    int32_t count = 0;
    // The opcodes must be consecutive, with inputs and outputs alternating in the order of
    // kInterfaceKinds. Offset 3, for example, gives kind entry 3 / 2 = 1, MIDI, and direction 3 %
    // 2 = 1, outputs. The plug-in's number is held between 0 and kMaxChannels before it sizes
    // anything.
    for (int32_t opcode = kTrunelAudioIns; opcode <= kTrunelMagnitudeOuts; ++opcode)
    {
        dispatch(opcode, nullptr, &count, true);
        const int32_t kind = kInterfaceKinds[(opcode - kTrunelAudioIns) / 2];
        const int32_t direction = (opcode - kTrunelAudioIns) % 2;
        setChannelCount(direction, kind, std::clamp(count, 0, kMaxChannels));
    }
    if (!createChannels())
        return false;

    midiIns = getChannelCount(0, 1);
    midiOuts = getChannelCount(1, 1);
    // The trailing parentheses zero the blocks, so an output block counts as empty until the
    // plug-in writes to it.
    midiInBlocks.reset(new TrunelMIDIBlock[size_t(midiIns)]());
    midiOutBlocks.reset(new TrunelMIDIBlock[size_t(midiOuts)]());
    reserveOutputEvents();
    buildPointerTables();

    // A module without output channels registers for the post clock and is run from tick(), which
    // gathers its inputs itself. onPostClock tells the destructor to undo this.
    if (getChannelList(1).empty() && context)
    {
        context->addPostClockListener(this);
        onPostClock = true;
    }

    createParameters();

    // Preset to yes, so a plug-in that ignores the opcode is accepted; only an explicit 0 refuses.
    int32_t accepted = 1;
    dispatch(kTrunelInit, &accepted, nullptr, true);
    if (accepted == 0)
    {
        setActive(false);
        return false;
    }

    // Has to wait until the parameters exist, because the stored settings are looked up by
    // parameter id.
    applyLateSettings();

    uint32_t flags = getCapabilityFlags();
    // Starts as no, so a plug-in that does not know the question gains no flag. Only the exact
    // answer 1 counts.
    int32_t answer = 0;
    int32_t capability = kTrunelCanFollowTransport;
    dispatch(kTrunelCanDo, &answer, &capability);
    if (answer == 1)
        flags |= TrunelFlags::FollowsSync;
    // Reset, or a yes to the first question would carry over to the second.
    answer = 0;
    capability = kTrunelCanBeTransportSource;
    dispatch(kTrunelCanDo, &answer, &capability);
    if (answer == 1)
    {
        flags |= TrunelFlags::SyncSource;
        if (context && context->getSyncSourceManager())
        {
            context->getSyncSourceManager()->addSource(this);
            syncRegistered = true;
        }
        transportSource = true;
        // Gives the record a usable state, 120 beats per minute in 4/4, until the plug-in writes
        // its own transport into it during process.
        std::memset(&transport, 0, sizeof transport);
        transport.sampleRate = settings ? settings->sampleRate : 0.0;
        transport.tempo = 120.0;
        transport.numerator = 4;
        transport.denominator = 4;
        transport.samplesToNextBar = 999999;
    }
    setCapabilityFlags(flags);
    if (hasFlags(TrunelFlags::SyncSource | TrunelFlags::FollowsSync))
    {
        // The module starts out as its own source. connectListeners() recognises this case and
        // hands on the module's own position.
        setOwner(this);
        setSource(this);
        addListener(this);
    }

    // One column stands if the plug-in gives no answer.
    int32_t columns = 1;
    dispatch(kTrunelColumns, nullptr, &columns);
    if (Parameter* numColumns = getParameter(BuiltinParameter::NumColumns))
    {
        setParameterInt(numColumns, columns);
        parameterUpdate(BuiltinParameter::NumColumns, numColumns);
    }
    // Announces each of the plug-in's parameters to it once, now that the stored values are in
    // place; see parameterUpdate().
    parameterUpdate(BuiltinParameter::ChannelsCreated, nullptr);

    if (context)
    {
        // Done last, so that idle calls do not reach a half-built module and a failed init()
        // leaves no idle registration behind.
        context->addNonGuiIdleListener(this);
        idleRegistered = true;
    }
    return true;
}

// Room for a full block in each output port and for the sort, so that a
// block does not allocate.
void TrunelPlug::reserveOutputEvents()
{
    for (int32_t i = 0; i < midiOuts; ++i)
        getMIDIOut(i).reserve(kTrunelMaxEvents);
    // Half is enough because sortEvents() moves only the left half out of the list.
    sortScratch.resize(kTrunelMaxEvents / 2);
}

// Sizes the pointer tables that runBlock() fills for each block, so that it need not allocate. It
// must run again whenever framesPerBlock changes, because the spectral outputs keep one pointer
// per channel and frame in a flat array: 2 channels of 4 frames need 8 entries.
void TrunelPlug::buildPointerTables()
{
    const DSPInfo* dsp = getDSPInfo();
    const size_t frames = dsp ? dsp->framesPerBlock : 0;
    audioInPointers.assign(size_t(getChannelCount(0, 0)), nullptr);
    audioOutPointers.assign(size_t(getChannelCount(1, 0)), nullptr);
    // frequency in, frequency out, magnitude in, magnitude out
    for (int32_t table = 0; table < 4; ++table)
    {
        const int32_t kind = table < 2 ? ChannelKindFrequency : ChannelKindMagnitude;
        spectralTables[table].assign(size_t(getChannelCount(table % 2, kind)), nullptr);
    }
    spectralOutFrames[0].assign(size_t(getChannelCount(1, ChannelKindFrequency)) * frames, nullptr);
    spectralOutFrames[1].assign(size_t(getChannelCount(1, ChannelKindMagnitude)) * frames, nullptr);
}

void TrunelPlug::createParameters()
{
    int32_t count = 0;
    // The first call passes no array and only asks for the count; the second, below, fills an
    // array of that size.
    dispatch(kTrunelParameters, nullptr, &count, true);
    if (count < 1)
    {
        setEditorKind(EditorKindNone);
        return;
    }
    if (count > kMaxParameters)
    {
        logErrorLine() << "plugin " << identifier << " declares " << count << " parameters, taking "
                       << kMaxParameters;
        count = kMaxParameters;
    }
    std::unique_ptr<TrunelParameterDescriptor[]> descriptors(new TrunelParameterDescriptor[size_t(count)]());
    // The default for a plug-in that leaves the field alone: the parameter is saved.
    for (int32_t i = 0; i < count; ++i)
        descriptors[i].saved = 1;
    // Tells the plug-in how many descriptors the array holds, which after the cap can be fewer
    // than it declared.
    int32_t written = count;
    dispatch(kTrunelParameters, descriptors.get(), &written, true);
    for (int32_t i = 0; i < count; ++i)
        translateDescriptor(descriptors[i]);
}

// Turns one descriptor into a Parameter and hands it to the module. The type decides which member
// of part is read, and a descriptor that cannot be used is skipped without affecting the others.
void TrunelPlug::translateDescriptor(const TrunelParameterDescriptor& d)
{
    // Negative ids belong to the built-in parameters, and parameterUpdate() tells the two groups
    // apart by the sign alone.
    if (d.id < 0)
    {
        logErrorLine() << "Trunel SDK: negative parameter id " << d.id << " skipped";
        return;
    }
    const std::string name = fieldText(d.name, sizeof d.name);
    const int32_t guiType = mapDisplayKind(d.displayKind);
    // Only the exact value 1 means yes; another non-zero value counts as no.
    const bool automatable = d.automatable == 1;
    std::unique_ptr<Parameter> parameter;
    switch (d.type)
    {
    case kTrunelNumber:
    {
        const TrunelNumberPart& number = d.part.number;
        // decimals is limited before it is narrowed to 16 bits; otherwise 70000 would wrap to
        // 4464.
        parameter = std::make_unique<Parameter>(
            this, d.id, name, number.defaultValue, guiType, automatable,
            fieldText(number.unit, sizeof number.unit), uint16_t(std::clamp(number.decimals, 0, 65535)),
            number.minimum, number.maximum, kNumberStep, mapCurve(number.curve), std::string());
        if (!automatable)
            parameter->setVisible(true);
        parameter->setSaved(d.saved == 1);
        break;
    }
    case kTrunelText:
        // A text is created as not automatable, whatever the descriptor says.
        parameter = std::make_unique<Parameter>(this, d.id, name,
                                                fieldText(d.part.defaultText, sizeof d.part.defaultText),
                                                guiType, false, std::string(), DisplayCurve::Linear);
        parameter->setVisible(true);
        parameter->setSaved(d.saved == 1);
        break;
    case kTrunelSwitch:
        parameter = std::make_unique<Parameter>(this, d.id, name, d.part.toggle.defaultOn == 1, guiType,
                                                automatable, DisplayCurve::Linear);
        if (!automatable)
            parameter->setVisible(true);
        parameter->setSaved(d.saved == 1);
        parameter->setStrictBool(d.part.toggle.strict == 1);
        break;
    case kTrunelChoice:
    {
        // At least one choice, so that the index range 0 to choices - 1 is never empty: a count of
        // 0 gives the range 0 to 0.
        const int32_t choices = std::clamp(d.part.choice.count, 1, kMaxChoices);
        parameter = std::make_unique<Parameter>(this, d.id, name, d.part.choice.defaultIndex, GuiType::Choice,
                                                true, std::string(), 0, choices - 1, DisplayCurve::Stepped);
        // One fixed-size slot per name, with name i starting at i * kTrunelNameSize. The buffer is
        // zeroed, so a slot the plug-in leaves alone reads as an empty name.
        std::vector<char> names(size_t(choices) * kTrunelNameSize, 0);
        int32_t id = d.id;
        // The id tells the plug-in which parameter's names are wanted.
        dispatch(kTrunelChoiceNames, names.data(), &id, true);
        std::vector<std::string> list;
        list.reserve(size_t(choices));
        for (int32_t i = 0; i < choices; ++i)
            list.push_back(fieldText(&names[size_t(i) * kTrunelNameSize], kTrunelNameSize));
        parameter->addChoices(list);
        break;
    }
    case kTrunelMediaFile:
    {
        MediaPool& pool = Singleton<MediaPool>::instance();
        mediaParameterIds.push_back(d.id);
        // The module registers with the pool once, however many media parameters it has, and the
        // destructor removes it once.
        if (!mediaUser)
        {
            pool.addUser(this, MediaPool::kAudio);
            mediaUser = true;
        }
        // Serves both as the default value and as the first choice, so the parameter's text
        // matches a list entry before a file is picked.
        const std::string none = translate(kNoMediaFile);
        parameter = std::make_unique<Parameter>(this, d.id, name, none, GuiType::Choice, true, std::string(),
                                                DisplayCurve::Linear);
        parameter->setVisible(true);
        parameter->setAttribute("isFilename", "1");
        parameter->setAttribute("isMediaPoolAudio", "1");
        std::vector<std::string> paths;
        // The choices show the pool's names for the files it holds at this moment, not their
        // paths.
        pool.getPaths(MediaPool::kAudio, paths);
        std::vector<std::string> list{none};
        for (const std::string& path : paths)
            list.push_back(pool.getName(path));
        parameter->addChoices(list);
        break;
    }
    default:
        logError("Trunel SDK: unknown parameter type!!");
        // Returns before the hand-over below, since no parameter was made.
        return;
    }
    adoptParameter(std::move(parameter));
}

// Applies settings that arrived before the parameters existed, each stored under its parameter id.
// An id without a parameter is skipped.
void TrunelPlug::applyLateSettings()
{
    for (const auto& entry : getUserMinValues())
        if (Parameter* p = getParameter(entry.first))
            p->setUserMin(entry.second);
    for (const auto& entry : getUserMaxValues())
        if (Parameter* p = getParameter(entry.first))
            p->setUserMax(entry.second);
    // The minimums are applied a second time so that they are also set with the new maximums in
    // place.
    for (const auto& entry : getUserMinValues())
        if (Parameter* p = getParameter(entry.first))
            p->setUserMin(entry.second);
    // Values follow the limits, so they are set against the restored range.
    for (const auto& entry : getValueTexts())
        if (Parameter* p = getParameter(entry.first))
        {
            setParameterText(p, entry.second);
            fireParameterUpdate(p, true);
        }
    for (const auto& entry : getLockValues())
        if (Parameter* p = getParameter(entry.first))
            p->setLockedForRandom(entry.second);
    for (const auto& entry : getMutationValues())
        if (Parameter* p = getParameter(entry.first))
            p->setMutationFactor(entry.second);
    // The settings are used up; a later call finds nothing to apply.
    LateParameters::clear();
}

void TrunelPlug::nameChannels()
{
    if (!instance || !isActive())
        return;
    readNames(kTrunelInputNames, 0);
    readNames(kTrunelOutputNames, 1);
}

// Fetches the names of all channels in one direction with a single call. The integer goes in as
// the number of slots and is read back as the number of names written.
void TrunelPlug::readNames(int32_t opcode, int32_t direction)
{
    int32_t n = 0;
    for (int32_t kind = 0; kind < 4; ++kind)
        n += getChannelCount(direction, kind);
    if (n <= 0)
        return;
    std::vector<char> names(size_t(n) * kTrunelNameSize, 0);
    int32_t left = n;
    dispatch(opcode, names.data(), &left);
    // The answer comes from the plug-in, so it is limited to the slots that exist before it bounds
    // the reads below.
    left = std::clamp(left, 0, n);
    // The names come in the interface's kind order; the module lists its
    // channels in its own.
    const size_t listed = getChannelList(direction).size();
    int32_t i = 0;
    // i runs on through all kinds while index restarts for each. With two audio channels and one
    // MIDI channel, slot 2 belongs to MIDI channel 0.
    for (int32_t kind : kInterfaceKinds)
        for (int32_t index = 0; index < getChannelCount(direction, kind); ++index, ++i)
        {
            if (i >= left)
                return;
            const char* name = &names[size_t(i) * kTrunelNameSize];
            const int32_t position = findChannelOfKind(kind, index, direction == 0, 0);
            // An empty name leaves the channel's present name alone, and a channel that is not in
            // the list is passed over.
            if (name[0] != 0 && position >= 0 && size_t(position) < listed)
                setChannelName(direction, position, fieldText(name, kTrunelNameSize));
        }
}

void TrunelPlug::start()
{
    Trunel::start();
    dispatch(kTrunelStart, nullptr, nullptr);
}

void TrunelPlug::stop()
{
    Trunel::stop();
    dispatch(kTrunelStop, nullptr, nullptr);
}

// Ids from 0 up are the plug-in's own parameters, and it is told only which one changed, not the
// value. Negative ids are built in and not passed on, but ChannelsCreated makes the module
// announce all of the plug-in's parameters.
void TrunelPlug::parameterUpdate(int32_t id, Parameter* parameter)
{
    Trunel::parameterUpdate(id, parameter);
    if (id >= 0)
    {
        int32_t changed = id;
        dispatch(kTrunelParameterChanged, nullptr, &changed);
    }
    else if (id == BuiltinParameter::ChannelsCreated)
    {
        for (const auto& entry : parameters)
        {
            if (entry.first < 0)
                continue;
            int32_t changed = entry.first;
            dispatch(kTrunelParameterChanged, nullptr, &changed);
        }
    }
}

// Buffers and tables are brought to the new frame count before the plug-in hears of it. As in
// init(), the DSP record goes before kTrunelInit, but here no answer is asked for, so the plug-in
// cannot refuse.
void TrunelPlug::postDSPInfoChanged()
{
    if (!instance)
        return;
    reserveOutputEvents();
    buildPointerTables();
    TrunelDSP dsp;
    fillDSPRecord(dsp);
    dispatch(kTrunelSetDSP, &dsp, nullptr, true);
    dispatch(kTrunelInit, nullptr, nullptr, true);
}

void TrunelPlug::onIdle()
{
    // The block code only raises a flag when it drops events, and the message is written here,
    // outside processing. Each message appears once per module. Relaxed order is enough, as the
    // flag guards no other data.
    if (inputsDropped.load(std::memory_order_relaxed) && !inputsReported)
    {
        inputsReported = true;
        logErrorLine() << "plugin " << identifier << ": more than " << int32_t(kTrunelMaxEvents)
                       << " MIDI events for one input block, the rest dropped";
    }
    if (outputsDropped.load(std::memory_order_relaxed) && !outputsReported)
    {
        outputsReported = true;
        logErrorLine() << "plugin " << identifier << ": an output block counted more than "
                       << int32_t(kTrunelMaxEvents) << " MIDI events, the rest dropped";
    }
    dispatch(kTrunelIdle, nullptr, nullptr);
}

// --- Processing ---

void TrunelPlug::tick(uint64_t samplePosition, bool)
{
    if (getProcessingMode() != ProcessingModeProcess || !isActive())
        return;
    // Nothing else has gathered the inputs on this path, so it is done before the block runs.
    gatherInputs(CycleStamp(samplePosition), true);
    process();
}

// Converts events on both sides of the plug-in's call: the engine's lists into fixed-size blocks
// before it, and the plug-in's blocks back into lists after it.
void TrunelPlug::process()
{
    copyInputEvents();
    if (instance && instance->process && isActive())
        runBlock();
    collectOutputEvents();
}

void TrunelPlug::copyInputEvents()
{
    for (int32_t j = 0; j < midiIns; ++j)
    {
        const MIDIEventBuffer& list = getMIDIIn(j);
        TrunelMIDIBlock& block = midiInBlocks[j];
        size_t count = list.size();
        // The block has fixed room, so the events at the end of the list are dropped; onIdle()
        // reports it.
        if (count > kTrunelMaxEvents)
        {
            count = kTrunelMaxEvents;
            inputsDropped.store(true, std::memory_order_relaxed);
        }
        block.count = uint32_t(count);
        for (size_t e = 0; e < count; ++e)
        {
            const MIDIEvent& from = list[e];
            TrunelMIDIEvent& to = block.events[e];
            to.bytes[0] = from.status;
            to.bytes[1] = from.data1;
            to.bytes[2] = from.data2;
            to.bytes[3] = from.reserved;
            to.frame = from.frame;
            // Copied bit for bit, without a numeric conversion. collectOutputEvents() copies back
            // the same way, so the two fields must have the same size.
            std::memcpy(&to.value, &from.detune, sizeof to.value);
        }
    }
}

// Points the prepared tables at this block's buffers and makes the one call into the plug-in. The
// table sizes come from buildPointerTables() and are not changed here.
void TrunelPlug::runBlock()
{
    const DSPInfo* dsp = getDSPInfo();
    const size_t frames = dsp ? dsp->framesPerBlock : 0;
    // The plug-in gets copies of the input pointers: the engine keeps its
    // own from block to block.
    if (getSampleInputs())
        for (size_t i = 0; i < audioInPointers.size(); ++i)
            audioInPointers[i] = getSampleIn(int32_t(i));
    for (size_t i = 0; i < audioOutPointers.size(); ++i)
        audioOutPointers[i] = getSampleOut(int32_t(i));
    // The tables hold non-const pointers for inputs and outputs alike, hence the cast.
    for (size_t i = 0; i < spectralTables[0].size(); ++i)
        spectralTables[0][i] = const_cast<float**>(getFrequencyIn(int32_t(i)));
    for (size_t i = 0; i < spectralTables[2].size(); ++i)
        spectralTables[2][i] = const_cast<float**>(getMagnitudeIn(int32_t(i)));
    for (int32_t out = 0; out < 2; ++out)
    {
        std::vector<float**>& table = spectralTables[out == 0 ? 1 : 3];
        std::vector<float*>& framePointers = spectralOutFrames[out];
        // With no frames the flat array is empty and must not be indexed; the entries then stay
        // null.
        for (size_t i = 0; i < table.size() && frames > 0; ++i)
        {
            // Channel i owns the frames entries from i * frames on: with 4 frames, channel 1 uses
            // entries 4 to 7.
            float** channel = &framePointers[i * frames];
            for (size_t f = 0; f < frames; ++f)
                channel[f] = out == 0 ? getFrequencyOut(int32_t(i), int32_t(f))
                                      : getMagnitudeOut(int32_t(i), int32_t(f));
            table[i] = channel;
        }
    }

    // Stays null when the module has no source or the source gives no position, and the plug-in is
    // then passed no time at all.
    TrunelTime* time = nullptr;
    const TimePosition* position = getSource() ? getPosition() : nullptr;
    if (position)
    {
        timeRecord.samplePosition = position->samplePos;
        timeRecord.sampleRate = position->sampleRate;
        timeRecord.nanoseconds = position->nanoSeconds;
        timeRecord.quarterNotes = position->ppqPos;
        timeRecord.tempo = position->tempo;
        timeRecord.barStart = position->barStartPos;
        timeRecord.loopStart = position->cycleStartPos;
        timeRecord.loopEnd = position->cycleEndPos;
        timeRecord.numerator = position->timeSigNumerator;
        timeRecord.denominator = position->timeSigDenominator;
        timeRecord.samplesToNextClock = position->samplesToNextClock;
        timeRecord.samplesToNextBar = position->samplesToNextBar;
        timeRecord.playing = position->playing;
        timeRecord.looping = position->looping;
        timeRecord.changed = position->changed;
        time = &timeRecord;
    }

    // data() of an empty vector need not be null, so the plug-in is given an explicit null for a
    // table without channels.
    auto tableOf = [](std::vector<float**>& table) { return table.empty() ? nullptr : table.data(); };
    instance->process(instance, audioInPointers.empty() ? nullptr : audioInPointers.data(),
                      audioOutPointers.empty() ? nullptr : audioOutPointers.data(),
                      midiIns > 0 ? midiInBlocks.get() : nullptr,
                      midiOuts > 0 ? midiOutBlocks.get() : nullptr, tableOf(spectralTables[0]),
                      tableOf(spectralTables[1]), tableOf(spectralTables[2]), tableOf(spectralTables[3]),
                      time, &transport);
}

void TrunelPlug::collectOutputEvents()
{
    for (int32_t i = 0; i < midiOuts; ++i)
    {
        TrunelMIDIBlock& block = midiOutBlocks[i];
        // Taken into a local and capped, because the plug-in wrote it and it bounds the reads from
        // events.
        uint32_t count = block.count;
        if (count > kTrunelMaxEvents)
        {
            count = kTrunelMaxEvents;
            outputsDropped.store(true, std::memory_order_relaxed);
        }
        if (count == 0)
            continue;
        MIDIEventBuffer& list = getMIDIOut(i);
        for (uint32_t e = 0; e < count; ++e)
        {
            const TrunelMIDIEvent& from = block.events[e];
            MIDIEvent event;
            event.status = from.bytes[0];
            event.data1 = from.bytes[1];
            event.data2 = from.bytes[2];
            event.reserved = from.bytes[3];
            event.frame = from.frame;
            std::memcpy(&event.detune, &from.value, sizeof event.detune);
            list.push_back(event);
        }
        // Sorts the whole list, including events already in it before this block's were appended.
        // Events on the same frame keep their order.
        sortEvents(list.data(), list.size());
    }
}

// A stable merge sort by frame offset, with a buffer of half the list
// (rounded up): the left half is moved out and merged back.
void TrunelPlug::sortEvents(MIDIEvent* events, size_t count)
{
    if (count < 2)
        return;
    // The left half takes the odd event: 5 events split into 3 and 2.
    const size_t half = (count + 1) / 2;
    // Grows only for a list longer than reserveOutputEvents() allowed for.
    if (sortScratch.size() < half)
        sortScratch.resize(half);
    // Both halves can share the one scratch buffer, because each is finished with it before the
    // merge below fills it again.
    sortEvents(events, half);
    sortEvents(events + half, count - half);
    // The halves already join in order, so a list that arrives sorted is never copied.
    if (events[half - 1].frame <= events[half].frame)
        return;
    std::copy(events, events + half, sortScratch.begin());
    size_t left = 0;
    size_t right = half;
    size_t out = 0;
    while (left < half && right < count)
    {
        // Strictly less, so on equal frames the left event goes first, which keeps the sort
        // stable. Frames 5, 9 and 5, 7 merge to left 5, right 5, right 7, left 9.
        if (events[right].frame < sortScratch[left].frame)
            events[out++] = events[right++];
        else
            events[out++] = sortScratch[left++];
    }
    // Only the left half can need moving here; what remains of the right half is already in its
    // place. Writing never overtakes reading, since out equals left plus the number taken from the
    // right.
    while (left < half)
        events[out++] = sortScratch[left++];
}

// --- Transport ---

void TrunelPlug::connectListeners()
{
    // A transport source publishes what the plug-in last wrote into its transport record, copied
    // field by field into the position that listeners receive.
    if (instance && transportSource)
    {
        position.samplePos = transport.samplePosition;
        position.sampleRate = transport.sampleRate;
        position.nanoSeconds = transport.nanoseconds;
        position.ppqPos = transport.quarterNotes;
        position.tempo = transport.tempo;
        position.barStartPos = transport.barStart;
        position.cycleStartPos = transport.loopStart;
        position.cycleEndPos = transport.loopEnd;
        position.timeSigNumerator = transport.numerator;
        position.timeSigDenominator = transport.denominator;
        position.samplesToNextClock = transport.samplesToNextClock;
        position.samplesToNextBar = transport.samplesToNextBar;
        position.playing = transport.playing;
        position.looping = transport.looping;
        position.changed = transport.changed;
    }
    // The base hands the record on only while the module follows nobody.
    // Following itself, or another source, it hands on what it follows.
    SyncSource* followed = getSource();
    // A plug-in that follows itself thus hands on the position just copied above.
    if (!followed)
        SyncSource::connectListeners();
    else if (followed == static_cast<SyncSource*>(this))
        forwardPosition(&position);
    else
        forwardPosition(getPosition());
}

} // namespace zentor
