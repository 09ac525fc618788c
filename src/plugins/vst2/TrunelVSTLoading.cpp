// Loading a plug-in into its module: the library, the entry point, the
// plug-in's record, its configuration and the module's channels. GUI thread.

#include "engine/TrunelInstance.h"
#include "engine_records/DSPInfo.h"
#include "engine_records/InstanceEvent.h"
#include "engine_records/TrunelContext.h"
#include "foundation/AlignedMemory.h"
#include "foundation/Log.h"
#include "foundation/ScopedLock.h"
#include "foundation/Time.h"
#include "foundation/Translation.h"
#include "model/module/TrunelStorage.h"
#include "model/sync/SyncSourceManager.h"
#include "platform/guard/FaultGuard.h"
#include "platform/library/VSTDLLCache.h"
#include "platform/threads/PlatformThread.h"
#include "plugins/PluginLibraryFile.h"
#include "plugins/vst2/TrunelVST.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace zentor
{
namespace
{

// A zeroed arrangement block with room for its channel count.
class SpeakerArrangement
{
public:
    SpeakerArrangement(int32_t type, int32_t channels)
        : bytes(vstSpeakerArrangementSize(size_t(channels < 0 ? 0 : channels)), 0)
    {
        VstSpeakerArrangement* arrangement = get();
        arrangement->type = type;
        arrangement->numChannels = channels;
    }
    // Points into the vector, so the object has to live until the dispatch that uses the pointer
    // has returned.
    VstSpeakerArrangement* get() { return reinterpret_cast<VstSpeakerArrangement*>(bytes.data()); }

private:
    std::vector<unsigned char> bytes;
};

// The order has to follow the CanDo enumerators, since the answer to the text at position i is
// stored in canDoFlags[i].
const char* const kCanDoQueries[TrunelVST::CanDoCount] = {
    "sendVstEvents",    "sendVstMidiEvent",    "sendVstMidiEventWithPorts",    "sendVstTimeInfo",
    "receiveVstEvents", "receiveVstMidiEvent", "receiveVstMidiEventWithPorts", "receiveVstTimeInfo"};

bool isTimeInfoPretender(const std::string& vendor)
{
    return vendor == "Native Instruments Software Synthesis GmbH" || vendor == "Native Instruments GmbH" ||
           vendor == "Plug and Mix";
}

} // namespace

// Returns the name of the first count that is negative or above its limit, or null if all four
// pass; a count equal to its limit passes. claimed and limit are written on refusal alone:
// numInputs -1 gives "audio inputs" with claimed -1.
const char* TrunelVST::refusedClaim(const AEffect& effect, int32_t& claimed, int32_t& limit)
{
    const struct
    {
        const char* what;
        int32_t count;
        int32_t limit;
    } claims[] = {{"audio inputs", effect.numInputs, kMaxClaimedChannels},
                  {"audio outputs", effect.numOutputs, kMaxClaimedChannels},
                  {"parameters", effect.numParams, kMaxClaimedParameters},
                  {"programs", effect.numPrograms, kMaxClaimedPrograms}};
    for (const auto& claim : claims)
        if (claim.count < 0 || claim.count > claim.limit)
        {
            claimed = claim.count;
            limit = claim.limit;
            return claim.what;
        }
    return nullptr;
}

// Reads the number at the start and ignores the rest: "1234abc" gives 1234, and a text without
// leading digits gives 0.
int32_t vstLeadingInteger(const std::string& text)
{
    return int32_t(std::strtol(text.c_str(), nullptr, 10));
}

// Records the calling thread as the GUI thread, so it must be called there. The shell ID and
// library path are set before loadPlugin, because a plug-in can call the host back while its entry
// function is still running.
bool TrunelVST::init(TrunelContext* context, DSPInfo* settings)
{
    setContext(context);
    guiThread = platform::currentThreadId();
    instance = dynamic_cast<TrunelInstance*>(context);
    storeDSPInfo(settings);
    setCurrentShellId(0);
    setLoadingLibraryPath(libraryPath);
    const bool loaded = loadPlugin(context, settings);
    return loaded;
}

// Undoes a load that stopped half way. The function pointers lead into the library's code and must
// not outlive its release, and a null pluginEffect is what the other methods test before they call
// the plug-in. It does not send effClose; a caller that needs it sends it first.
void TrunelVST::failLoading(bool releaseLibrary)
{
    if (releaseLibrary && libraryHandle)
        platform::VSTDLLCache::instance().release(libraryPath);
    libraryHandle = nullptr;
    pluginEffect = nullptr;
    dispatcherFunction = nullptr;
    getParameterFunction = nullptr;
    setParameterFunction = nullptr;
    processFunction = nullptr;
    processReplacingFunction = nullptr;
}

bool TrunelVST::loadPlugin(TrunelContext* context, DSPInfo* settings)
{
    // Without the file there is no editor, but the channels are still created, so the module
    // exists with its channels although loading reports failure.
    if (!pluginLibraryOnDisk(*this, libraryPath, "VST"))
    {
        setEditorKind(EditorKindNone);
        createChannels();
        return false;
    }

    // The type ID gives the plug-in wanted from a library that holds several. A differing
    // "uniqueID" in the custom data takes precedence. It is set before the entry function runs, as
    // that is when a shell asks for it.
    int32_t shellId = vstLeadingInteger(getTypeId());
    if (hasCustomData("uniqueID") && getCustomData("uniqueID") != getTypeId())
        shellId = vstLeadingInteger(getCustomData("uniqueID"));
    setCurrentShellId(shellId);

    platform::VSTDLLCache& cache = platform::VSTDLLCache::instance();
    libraryHandle = cache.load(libraryPath);
    if (!libraryHandle)
    {
        logError("What kind of a crap file is that? I said a VST plugin!");
        logErrorLine() << "VST: " << getTypeName() << " " << libraryPath << ": " << cache.lastError();
        InstanceEvent event(InstanceEventShowError);
        event.setText("Please rescan your plugins and retry!");
        postEvent(InstanceEventShowError, event);
        return false;
    }

    // "VSTPluginMain" is the current name of the entry point, "main" the one older plug-ins
    // export.
    void* entryAddress = libraryHandle->symbol("VSTPluginMain");
    if (!entryAddress)
        entryAddress = libraryHandle->ownSymbol("main");
    if (!entryAddress)
    {
        failLoading(true);
        logError("It's a dll but it's not a VST plugin");
        return false;
    }

    // Threads the library starts itself: a fault of theirs in its code
    // stops them instead of the program.
    ownCodeLibrary = platform::watchForeignCode(entryAddress);
    // The count so far is the starting point, as faults counted before this load do not belong to
    // this module.
    ownThreadFaultsSeen = platform::foreignThreadFaults(ownCodeLibrary);

    AEffect* effect = nullptr;
    VstEntryFunction entry = reinterpret_cast<VstEntryFunction>(entryAddress);
    auto enter = [&] { effect = entry(&TrunelVST::hostCallback); };
    // A fault inside the entry function is treated like an entry that returned null, so both end
    // in the same failure branch.
    if (platform::runGuardedCall(enter) != platform::GuardOutcome::Returned)
        effect = nullptr;
    // The magic number is checked before the other fields are read; without it the memory need not
    // be an AEffect at all.
    if (!effect || effect->magic != kEffectMagic)
    {
        failLoading(true);
        logError("pEffect is 0 or not the kind we expect");
        return false;
    }
    int32_t claimed = 0;
    int32_t limit = 0;
    // Checked before the counts size anything, as channels, parameters and buffers are later made
    // from them.
    if (const char* what = refusedClaim(*effect, claimed, limit))
    {
        logErrorLine() << "VST: " << getTypeName() << " claims " << claimed << " " << what << " (at most "
                       << limit << "): not loaded";
        // Never opened: the plug-in is told to let its record go.
        pluginEffect = effect;
        // Set for the one effClose below; failLoading clears them again. It has to come last,
        // since it releases the library whose code effClose runs.
        dispatcherFunction = effect->dispatcher;
        dispatch(effClose);
        failLoading(true);
        return false;
    }
    pluginEffect = effect;
    dispatcherFunction = effect->dispatcher;
    getParameterFunction = effect->getParameter;
    setParameterFunction = effect->setParameter;
    processFunction = effect->process;
    processReplacingFunction = effect->processReplacing;
    // Keeps the ID the plug-in really reported, which the test near the top prefers over the type
    // ID when the module is loaded with this data.
    setCustomData("uniqueID", std::to_string(effect->uniqueID));
    currentIdAnswer.store(vstLeadingInteger(getCustomData("uniqueID")), std::memory_order_relaxed);
    // The host callback is static and gets just the AEffect, so the module is stored in it. During
    // the entry call above this field was not yet set.
    effect->resvd1 = reinterpret_cast<intptr_t>(this);

    // A plug-in with its own editor gets its own window, one with parameters alone a container,
    // and one with neither no editor.
    if (effect->flags & effFlagsHasEditor)
        setEditorKind(EditorKindOwnWindow);
    else if (effect->numParams > 0)
        setEditorKind(EditorKindContainer);
    else
        setEditorKind(EditorKindNone);

    logInfoLine() << "VST loaded " << getTypeName() << " by " << vendor;

    const double sampleRate = settings ? settings->sampleRate : 44100.0;
    const int32_t blockSize = settings ? int32_t(settings->blockSize) : 256;
    // The plug-in is opened before it receives a sample rate and block size, and it has both
    // before it is switched on for the first time.
    dispatch(effOpen);
    dispatch(effSetSampleRate, 0, 0, nullptr, float(sampleRate));
    dispatch(effSetBlockSize, 0, blockSize);

    // Filled before the plug-in is switched on, as it may ask for the time from then on. The flags
    // name just the fields set here: clock time, tempo and time signature. nanoSeconds is seconds
    // times 1e9, so 2.5 s becomes 2.5e9.
    timeInfo = std::make_unique<VstTimeInfo>();
    std::memset(timeInfo.get(), 0, sizeof(VstTimeInfo));
    double now = 0.0;
    getTimeSeconds(&now);
    timeInfo->sampleRate = sampleRate;
    timeInfo->nanoSeconds = now * 1e9;
    timeInfo->tempo = 120.0;
    timeInfo->timeSigNumerator = 4;
    timeInfo->timeSigDenominator = 4;
    timeInfo->flags = kVstNanosValid | kVstTempoValid | kVstTimeSigValid;
    tempo = 120.0f;

    // Switched on and off once with the new settings; the plug-in is left off, which is the state
    // the channel configuration below needs.
    dispatch(effMainsChanged, 0, 1);
    dispatch(effMainsChanged, 0, 0);

    // Runs before the latency is read, since a new speaker arrangement may change the plug-in's
    // initialDelay.
    configureChannels();

    const intptr_t vendorVersion = dispatch(effGetVendorVersion);
    const intptr_t vstVersion = dispatch(effGetVstVersion);
    const intptr_t tail = dispatch(effGetTailSize);
    {
        LogLine line('I');
        line << "VSTPlugin(" << libraryPath << ") name(" << getTypeName() << ") version(" << vendorVersion
             << ") loaded"
             << " using VST version " << vstVersion << " latency: " << effect->initialDelay;
        if (tail > 1)
            line << " tail size: " << tail;
    }
    tailSize = int32_t(tail);
    latency = float(effect->initialDelay);

    if (getTypeName().find("Absynth 2.") != std::string::npos)
    {
        logInfo(
            "Enabling makes-me-sick-always-need-to-send-processEvents-even-when-theres-no-event-for-a-plugin-"
            "that-i-wont-name workaround");
        alwaysSendEvents = true;
    }

    numParameters = effect->numParams;
    logInfoLine() << " with " << numParameters << " parameters";

    for (int32_t query = 0; query < CanDoCount; ++query)
    {
        // The query is copied because the dispatcher takes a pointer to writable memory. strncpy
        // may leave the end open, hence the explicit zero.
        char text[64];
        std::strncpy(text, kCanDoQueries[query], sizeof text - 1);
        text[sizeof text - 1] = 0;
        // Positive answers alone count as yes; 0 (unknown) and -1 (no) are both taken as no.
        canDoFlags[query] = dispatch(effCanDo, 0, 0, text) > 0;
    }

    // The order lets the larger count win: a plug-in that takes MIDI and also MIDI with ports
    // first gets 1 input and then 16. A synth gets a MIDI input even if it does not claim to
    // receive events.
    if (canDoFlags[CanReceiveVstMidiEvent] || (effect->flags & effFlagsIsSynth))
        setChannelCount(0, 1, 1);
    if (canDoFlags[CanSendVstMidiEvent])
    {
        logInfo("CanDo - sendVstMidiEvent");
        setChannelCount(1, 1, 1);
    }
    if (canDoFlags[CanSendVstMidiEventWithPorts])
        setChannelCount(1, 1, 16);
    if (canDoFlags[CanReceiveVstMidiEventWithPorts])
        setChannelCount(0, 1, 16);

    // Cleared before the capability flags are computed, so such a plug-in is neither flagged nor
    // registered as a sync source.
    if (canDoFlags[CanSendVstTimeInfo] && isTimeInfoPretender(vendor))
    {
        logInfo("can't really do sendVstTimeInfo so turning it off");
        canDoFlags[CanSendVstTimeInfo] = false;
    }
    uint32_t flags = getCapabilityFlags();
    if (canDoFlags[CanSendVstTimeInfo])
    {
        flags |= TrunelFlags::SyncSource;
        if (context && context->getSyncSourceManager())
        {
            context->getSyncSourceManager()->addSource(this);
            // Remembers that addSource took place; the flag alone does not show it, as the context
            // may have had no manager.
            syncSourceRegistered = true;
        }
    }
    if (canDoFlags[CanReceiveVstTimeInfo])
        flags |= TrunelFlags::FollowsSync;
    setCapabilityFlags(flags);
    if (hasFlags(TrunelFlags::SyncSource | TrunelFlags::FollowsSync))
    {
        setRelaySource(static_cast<SyncSource*>(this));
        setOwner(static_cast<SyncListener*>(this));
    }

    scanPrograms();

    // Room for 2048 events, made once here; the trailing parentheses zero the memory.
    eventsBuffer.reset(new unsigned char[vstEventsSize(2048)]());
    midiEventsArray.reset(new VstMidiEvent[2048]());
    setActive(true);

    // This count is taken as a sign of an uninitialised record and replaced by 0. It has to happen
    // before createPluginParameters, which would otherwise build parameters for it.
    if (numParameters == 0x7fff)
    {
        reportOnce("doesnt initialize variables and expect it to works?!");
        numParameters = 0;
    }

    if (getTypeId().find("1836019532") == std::string::npos)
        applyPendingParameterValues();
    createPluginParameters();
    parametersCreated = true;
    applyLateParameterSettings();

    // Taken before the latency output is added, so pluginOutputs stays the plug-in's own count.
    // With 2 outputs and some latency the module has 3 output channels and the last one, index 2,
    // carries the latency.
    pluginOutputs = uint32_t(getChannelCount(1, 0));
    if (latency > 0.0f)
    {
        logInfoLine() << getName() << " adding an extra output for latency";
        setChannelCount(1, 0, int32_t(pluginOutputs) + 1);
    }
    if (!createChannels())
        return false;

    // ready is set once channels and buffers exist, because from then on ioChanged may announce a
    // rebuild. The names come last, as they are given to existing channels.
    prepareChannelBuffers(settings);
    ready = true;
    namePluginChannels();

    if (context)
    {
        // The post-clock listener is for senders of time information and for modules without a
        // single output channel. onPostClock records that it was added.
        if (canDoFlags[CanSendVstTimeInfo] || getChannelList(1).empty())
        {
            context->addPostClockListener(this);
            onPostClock = true;
        }
        context->addNonGuiIdleListener(this);
        context->addGuiIdleListener(this);
    }

    parameterUpdate(kSendNotesOffParameter, getParameter(kSendNotesOffParameter));
    return true;
}

// Takes the counts the plug-in states itself. Used when no configuration was chosen and as the way
// back when the chosen one fails.
void TrunelVST::useOwnConfiguration()
{
    logInfoLine() << "No io config using " << pluginEffect->numInputs << " ins " << pluginEffect->numOutputs
                  << " outs";
    setChannelCount(0, 0, pluginEffect->numInputs);
    setChannelCount(1, 0, pluginEffect->numOutputs);
}

// The input arrangement travels as an integer value and the output one as the pointer argument, as
// effSetSpeakerArrangement expects. Here an answer other than 0 counts as accepted; most other
// attempts in configureChannels ask for exactly 1.
bool TrunelVST::sendSpeakerArrangements(int32_t inputType, int32_t inputs, int32_t outputType,
                                        int32_t outputs)
{
    SpeakerArrangement input(inputType, inputs);
    SpeakerArrangement output(outputType, outputs);
    return dispatch(effSetSpeakerArrangement, 0, reinterpret_cast<intptr_t>(input.get()), output.get()) != 0;
}

// Offers the chosen configuration to the plug-in and sets the audio channel counts to it, or to
// the plug-in's own counts if that fails. The latency output is not part of these counts;
// loadPlugin adds it later.
void TrunelVST::configureChannels()
{
    if (!usesIOConfig)
    {
        useOwnConfiguration();
        return;
    }
    logInfo("uses IO Config");
    const int32_t inputs = ioConfigInputs;
    const int32_t outputs = ioConfigOutputs;
    bool success = false;
    int32_t takenInputs = inputs;
    const auto withinLimit = [](int32_t count) { return count >= 0 && count <= kMaxClaimedChannels; };
    // Tested first, because the arrangement blocks below are sized from these counts. Out of
    // range, no call is made and the plug-in's own counts are used.
    if (!withinLimit(inputs) || !withinLimit(outputs))
        success = false;
    else if (pluginEffect->numInputs == 0)
    {
        // A plug-in without inputs gets an empty input arrangement, and the configured input count
        // is replaced by 0.
        takenInputs = 0;
        SpeakerArrangement input(kSpeakerArrEmpty, 0);
        auto send = [&](int32_t type)
        {
            SpeakerArrangement output(type, outputs);
            return dispatch(effSetSpeakerArrangement, 0, reinterpret_cast<intptr_t>(input.get()),
                            output.get());
        };
        if (outputs == 1)
            success = send(kSpeakerArrMono) == 1;
        else if (outputs == 6)
        {
            // Six outputs are offered as 5.1 first, where any answer but 0 is accepted, and then
            // as a stereo type that still has six channels.
            const intptr_t first = send(kSpeakerArr51);
            success = first != 0 || send(kSpeakerArrStereo) == 1;
        }
        else
            success = send(kSpeakerArrStereo) == 1;
    }
    else
    {
        // The type follows from the count, and counts without a type of their own are sent as
        // stereo: 4 inputs go out with the stereo type and numChannels 4.
        const int32_t inputType = inputs == 1   ? kSpeakerArrMono
                                  : inputs == 6 ? kSpeakerArr51
                                                : kSpeakerArrStereo;
        const int32_t outputType = outputs == 1   ? kSpeakerArrMono
                                   : outputs == 6 ? kSpeakerArr51
                                   : outputs == 8 ? kSpeakerArr71Music
                                                  : kSpeakerArrStereo;
        if (sendSpeakerArrangements(inputType, inputs, outputType, outputs))
            success = true;
        else
        {
            // Second attempt for plug-ins that reject surround types: the type falls back to
            // stereo while the counts stay. 2 inputs and 8 outputs are tried as stereo and 7.1,
            // then as stereo and stereo with 8 output channels. Mono stays mono.
            const int32_t retryInput = inputType == kSpeakerArr51 ? kSpeakerArrStereo : inputType;
            const int32_t retryOutput = outputType == kSpeakerArr51 || outputType == kSpeakerArr71Music
                                            ? kSpeakerArrStereo
                                            : outputType;
            SpeakerArrangement input(retryInput, inputs);
            SpeakerArrangement output(retryOutput, outputs);
            success = dispatch(effSetSpeakerArrangement, 0, reinterpret_cast<intptr_t>(input.get()),
                               output.get()) == 1;
        }
    }
    if (!success)
    {
        logErrorLine() << "ioConfig failed reverting to " << pluginEffect->numInputs << " ins "
                       << pluginEffect->numOutputs << " outs";
        useOwnConfiguration();
        return;
    }
    logInfoLine() << "ioConfig successful with " << takenInputs << " ins " << outputs << " outs";
    // The accepted configuration is used here, not the counts in the plug-in's record, which is
    // why namePluginChannels skips its comparison while usesIOConfig is set.
    setChannelCount(0, 0, takenInputs);
    setChannelCount(1, 0, outputs);
}

// Copies the counts for block processing and limits them to the buffers that exist, so it has to
// run after inputScratch and outputPointers were sized. With one input the scratch holds 2
// buffers, and scratchInputs is still 1.
void TrunelVST::takeBlockCounts()
{
    blockCounts.audioInputs = getChannelCount(0, 0);
    blockCounts.audioOutputs = getChannelCount(1, 0);
    blockCounts.midiInputs = getChannelCount(0, 1);
    blockCounts.midiOutputs = getChannelCount(1, 1);
    scratchInputs = std::min(blockCounts.audioInputs, int32_t(inputScratch.size()));
    blockCounts.audioOutputs = std::min(blockCounts.audioOutputs, int32_t(outputPointers.size()));
}

// Reserves the event lists ahead, so that filling them up to this room does not allocate.
// outgoingEvents is reserved under the mutex that guards it, and the lock is released before the
// other lists are handled.
void TrunelVST::reserveEventRoom()
{
    {
        ScopedLock hold(mutex);
        outgoingEvents.reserve(size_t(eventRoom));
    }
    blockEvents.reserve(size_t(eventRoom));
    const int32_t midiOutputs = getChannelCount(1, 1);
    for (int32_t port = 0; port < midiOutputs; ++port)
        getMIDIOut(port).reserve(size_t(eventRoom));
    const int32_t midiInputs = getChannelCount(0, 1);
    for (int32_t port = 0; port < midiInputs; ++port)
        getMIDIIn(port).reserve(size_t(kMaxEvents));
}

void TrunelVST::applyLateParameterSettings() {}

// Asks the plug-in for its pin names and applies them. If its counts no longer match the module's,
// it logs that and leaves the names alone, as an index might then mean another channel.
void TrunelVST::namePluginChannels()
{
    if (!pluginEffect)
        return;
    const int32_t inputs = getChannelCount(0, 0);
    if (!usesIOConfig)
    {
        if (pluginEffect->numInputs != inputs)
        {
            logErrorLine() << getName() << " Number of input channels changed?? unsupported! old:" << inputs
                           << " new:" << pluginEffect->numInputs;
            return;
        }
        if (pluginEffect->numOutputs != int32_t(pluginOutputs))
        {
            logErrorLine() << getName()
                           << " Number of output channels changed?? unsupported! old:" << pluginOutputs
                           << " new:" << pluginEffect->numOutputs;
            return;
        }
    }
    auto name = [&](int32_t direction, int32_t index)
    {
        VstPinProperties pin = {};
        const int32_t opcode = direction == 0 ? effGetInputProperties : effGetOutputProperties;
        // An answer of 0 means the plug-in has no properties for this pin, and the channel keeps
        // its present name.
        if (dispatch(opcode, index, 0, &pin) == 0)
            return;
        // The lengths are bounded because a plug-in may fill the fields without a closing zero: at
        // most 63 characters for the label and 7 for the short one. The label is preferred, and if
        // both are empty the name stays.
        const std::string label(pin.label, strnlen(pin.label, 63));
        const std::string shortLabel(pin.shortLabel, strnlen(pin.shortLabel, 7));
        if (!label.empty())
            setChannelName(direction, index, label);
        else if (!shortLabel.empty())
            setChannelName(direction, index, shortLabel);
    };
    for (int32_t i = 0; i < inputs; ++i)
        name(0, i);
    // Stops at pluginOutputs, so the extra latency output keeps the name it was given.
    for (int32_t i = 0; i < int32_t(pluginOutputs) && i < getChannelCount(1, 0); ++i)
        name(1, i);
}

// Frees the old memory first, so pointers taken from inputScratch before are no longer valid. The
// callers run takeBlockCounts afterwards to match the counts to the new list. Without audio inputs
// the list stays empty.
void TrunelVST::allocateInputScratch(size_t frames)
{
    TrunelStorage::release(scratchStorage, kScratchAlignment);
    scratchStorage = nullptr;
    inputScratch.clear();
    const int32_t audioInputs = getChannelCount(0, 0);
    if (audioInputs <= 0)
        return;
    // One run of memory for all of them, which the block reads in turn,
    // beside the module objects: the pull of a big patch then touches few
    // pages for them.
    const size_t buffers = audioInputs == 1 ? 2 : size_t(audioInputs);
    // The distance between two buffers, in floats: buffer i begins at i * stride. A single input
    // gets 2 buffers, more inputs get one each, so 5 inputs take 5 * stride floats.
    const size_t stride = roundedFloatCount(frames);
    // If the memory cannot be had, the list still gets its full length, filled with null pointers.
    // A user of a scratch buffer therefore has to test the pointer and not just the count.
    try
    {
        scratchStorage =
            static_cast<float*>(TrunelStorage::allocate(buffers * stride * sizeof(float), kScratchAlignment));
    }
    catch (const std::bad_alloc&)
    {
        scratchStorage = nullptr;
    }
    if (scratchStorage)
        clearFloats(scratchStorage, buffers * stride);
    for (size_t i = 0; i < buffers; ++i)
        inputScratch.push_back(scratchStorage ? scratchStorage + i * stride : nullptr);
}

// Repeats for a running module what loading did with the settings: rate, block size, a switch on
// and off, new buffers. It does nothing before loadPlugin has made the module active, as loading
// passes the settings on itself.
void TrunelVST::postDSPInfoChanged()
{
    Trunel::postDSPInfoChanged();
    const DSPInfo* settings = getDSPInfo();
    if (!isActive() || !pluginEffect || !settings)
        return;
    dispatch(effSetSampleRate, 0, 0, nullptr, float(settings->sampleRate));
    dispatch(effSetBlockSize, 0, intptr_t(settings->blockSize));
    if (timeInfo)
        timeInfo->sampleRate = settings->sampleRate;
    // This pair leaves the plug-in switched off while the buffers are replaced; the last step of
    // the method switches it on again if it was processing.
    dispatch(effMainsChanged, 0, 1);
    dispatch(effMainsChanged, 0, 0);
    allocateInputScratch(settings->blockSize);
    outputPointers.assign(size_t(getChannelCount(1, 0)), nullptr);
    takeBlockCounts();
    // Tests the channel count and not the latency, since the two can differ: ioChanged keeps the
    // extra output when a latency falls back to 0.
    if (pluginOutputs < uint32_t(getChannelCount(1, 0)))
        nameOutput(int32_t(pluginOutputs), translate("Latency in samples"));
    namePluginChannels();
    // A plug-in that was processing goes on processing.
    if (resumed)
        dispatch(effMainsChanged, 0, 1);
}

} // namespace zentor
