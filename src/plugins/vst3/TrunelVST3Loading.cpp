// Loading a VST 3 plug-in into its module: the library, the factory, the
// component and controller, the buses as channels, the latency output, the
// connection of the two halves, the component's state for the controller
// and the parameters. GUI thread.

#include "engine/TrunelInstance.h"
#include "engine_records/DSPInfo.h"
#include "engine_records/InstanceEvent.h"
#include "engine_records/TrunelContext.h"
#include "foundation/Log.h"
#include "foundation/Translation.h"
#include "model/parameters/Parameter.h"
#include "platform/guard/FaultGuard.h"
#include "platform/library/SharedLibrary.h"
#include "platform/library/VST3DLLCache.h"
#include "plugins/PluginLibraryFile.h"
#include "plugins/vst3/FUID.h"
#include "plugins/vst3/TrunelVST3.h"
#include "plugins/vst3/TrunelVST3Text.h"
#include "plugins/vst3/VST3Host.h"
#include "plugins/vst3/VST3Library.h"
#include "plugins/vst3/VST3Streams.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>
#include <vector>

namespace zentor
{
namespace
{

// Takes a VST 3 plug-in from its library file to a module that can process blocks. init checks the
// file and runs loadPlugin, whose steps build on each other: library, factory, component,
// processor, controller, buses, setup, channels, connection, state, parameters, programs. Calls
// into the plug-in's objects go through guarded, and the load ends where a needed call fails or
// _faulted is found set. The bus maps filled by readBuses number the channels, and
// prepareProcessData builds the block's buffers from them.
const char* busKindText(vst3::MediaType type)
{
    return type == vst3::kAudio ? "audio" : "event";
}

const char* directionText(vst3::BusDirection direction)
{
    return direction == vst3::kInput ? "input" : "output";
}

} // namespace

// Null stands alike for a null object, a failed call and a refusal, so a caller that must tell a
// fault apart looks at _faulted afterwards. A face that is returned carries a reference, which the
// caller has to give back.
template <class Face> Face* TrunelVST3::queryFace(vst3::FUnknown* object, const char* what)
{
    if (!object)
        return nullptr;
    void* face = nullptr;
    vst3::tresult result = vst3::kNoInterface;
    if (!guarded(what, [&] { result = object->queryInterface(Face::iid.bytes, &face); }))
        return nullptr;
    return result == vst3::kResultOk ? static_cast<Face*>(face) : nullptr;
}

// True only when the plug-in is loaded and the module active. Without the library on disk the
// module still gets its channels, but no editor kind, and the answer is false.
bool TrunelVST3::init(TrunelContext* context, DSPInfo* dspInfo)
{
    logInfoLine() << "attempting to load : " << _pluginName;
    setContext(context);
    // Null when the context is null or of another kind, so _instance has to be tested before use.
    _instance = dynamic_cast<TrunelInstance*>(context);
    storeDSPInfo(dspInfo);
    if (!pluginLibraryOnDisk(*this, _libraryPath, "VST3"))
    {
        setEditorKind(EditorKindNone);
        createChannels();
        return false;
    }
    // A second load would overwrite the members that hold the first one's library and objects, so
    // it is refused before anything is touched.
    if (_library || _faulted)
    {
        logErrorLine() << _pluginName << ": loaded once already";
        return false;
    }
    if (!loadPlugin())
        return failInit();
    logMapCounts();
    prepareBlockCarriers();
    setActive(true);
    // The flag records that the listener was really added, which happens only with a context.
    if (context)
    {
        context->addGuiIdleListener(this);
        _idleRegistered = true;
    }
    return true;
}

// On false the members stay as far as they were set. _componentInitialized,
// _controllerInitialized, _handlerSet and _connected record which steps succeeded, so that only
// those need undoing.
bool TrunelVST3::loadPlugin()
{
    bool initFailed = false;
    try
    {
        _library = loadVST3Library(_libraryPath, initFailed);
    }
    catch (const std::exception&)
    {
        logErrorLine() << "loading exception for " << _libraryPath;
        _library = nullptr;
        return false;
    }
    if (!_library)
        return false;
    // The library can be mapped and its own start still have failed. The pointer is dropped before
    // the release, so the module does not keep one to a library it has given back.
    if (initFailed)
    {
        _library = nullptr;
        releaseVST3Library(_libraryPath, true);
        return false;
    }
    void* factoryEntry = _library->ownSymbol("GetPluginFactory");
    if (!factoryEntry)
    {
        logErrorLine() << "no plugin factory!";
        return false;
    }
    // The cache watches the library's own threads from its entry on.
    _ownCodeLibrary = platform::watchForeignCode(factoryEntry);
    // The count so far is the base line: a higher number later means that one of the library's
    // threads has faulted since.
    _ownThreadFaultsSeen = platform::foreignThreadFaults(_ownCodeLibrary);
    _factory = getPluginFactory(*_library, _libraryPath);
    if (!_factory)
    {
        // A missing factory may be a plain refusal or a fault inside the library; the cache knows
        // which, and only a fault marks the module.
        _faulted = platform::VST3DLLCache::instance().hasFaulted(_libraryPath);
        return false;
    }

    vst3::FUID classId;
    classId.fromRegistryString(_classId.c_str());
    void* made = nullptr;
    vst3::tresult result = vst3::kResultFalse;
    if (!guarded(
            "IPluginFactory::createInstance",
            [&] { result = _factory->createInstance(classId.toTUID(), vst3::IComponent::iid.bytes, &made); }))
        return false;
    // The object was asked for by the id of IComponent, so the untyped pointer is that face
    // already and a static_cast is enough. The casts of the processor and the controller rest on
    // the same rule.
    _component = static_cast<vst3::IComponent*>(made);
    if (result != vst3::kResultOk || !_component)
    {
        logErrorLine() << "failed to create component instance : " << result;
        // A pointer that came with a failing result brings no reference with it, so it must not be
        // kept and released later.
        if (result != vst3::kResultOk)
            _component = nullptr;
        return false;
    }

    void* processor = nullptr;
    result = vst3::kNoInterface;
    if (!guarded("IComponent::queryInterface",
                 [&] { result = _component->queryInterface(vst3::IAudioProcessor::iid.bytes, &processor); }))
        return false;
    _audioProcessor = result == vst3::kResultOk ? static_cast<vst3::IAudioProcessor*>(processor) : nullptr;
    // Without this face the component cannot process audio, so the load ends before initialize is
    // called.
    if (!_audioProcessor)
    {
        logErrorLine() << "failed to get an audioprocessor for " << _pluginName << " : " << result;
        logErrorLine() << "Failed to create instance of " << _pluginName;
        return false;
    }

    vst3::FUnknown* hostContext = VST3Host::instance().context();
    result = vst3::kResultFalse;
    if (!guarded("IComponent::initialize", [&] { result = _component->initialize(hostContext); }))
        return false;
    if (result != vst3::kResultOk)
    {
        logErrorLine() << "component failed to initialize! : " << result;
        return false;
    }
    // Set only after a successful initialize, which the VST 3 rules pair with one terminate.
    _componentInitialized = true;

    if (!createController())
        return false;
    logInfoLine() << "VST3 loaded " << _pluginName << " by " << _vendor;

    // Both faces are optional: null just means that the controller does not offer them. Only a
    // fault during the queries ends the load.
    _midiMapping = queryFace<vst3::IMidiMapping>(_controller, "IEditController::queryInterface");
    _unitInfo = queryFace<vst3::IUnitInfo>(_controller, "IEditController::queryInterface");
    if (_faulted)
        return false;

    // The audio numbers count channels, the event numbers count buses: two stereo inputs make
    // audioInputs 4, two event inputs make midiInputs 2.
    int32_t audioInputs = 0;
    int32_t audioOutputs = 0;
    int32_t midiInputs = 0;
    int32_t midiOutputs = 0;
    readBuses(vst3::kAudio, vst3::kInput, audioInputs, &_audioInputBuses);
    readBuses(vst3::kAudio, vst3::kOutput, audioOutputs, &_audioOutputBuses);
    readBuses(vst3::kEvent, vst3::kInput, midiInputs, nullptr);
    readBuses(vst3::kEvent, vst3::kOutput, midiOutputs, nullptr);
    if (_faulted)
        return false;

    // The latency output comes right after the audio outputs: with outputs 0 and 1 it is number 2.
    // The number is kept even when no such output is made.
    _latencyChannel = uint32_t(audioOutputs);
    const DSPInfo* settings = getDSPInfo();
    _offline = settings && settings->offline.load() != 0;
    vst3::ProcessSetup setup{};
    setup.processMode = _offline ? vst3::kOffline : vst3::kRealtime;
    setup.symbolicSampleSize = vst3::kSample32;
    // Without settings 256 frames are assumed, and prepareProcessData assumes the same. The two
    // must agree, because the plug-in is promised here that no block is longer.
    setup.maxSamplesPerBlock = settings ? int32_t(settings->blockSize) : 256;
    setup.sampleRate = settings ? settings->sampleRate : 44100.0;
    // VST 3 allows this call only while the component is inactive, so it stands before the first
    // setActive.
    guarded("IAudioProcessor::setupProcessing", [&] { _audioProcessor->setupProcessing(setup); });

    // The plug-in's answer is a sample count, whatever value it has.
    guarded("IComponent::setActive", [&] { _component->setActive(1); });
    // The component is active just for this question, as its latency may depend on the setup given
    // above. It is inactive again before channels are made and the halves connected.
    guarded("IAudioProcessor::getLatencySamples",
            [&] { _latencySamples = _audioProcessor->getLatencySamples(); });
    guarded("IComponent::setActive", [&] { _component->setActive(0); });
    if (_faulted)
        return false;
    int32_t moduleOutputs = audioOutputs;
    // With two audio outputs, a latency of 512 gives three module outputs and 512 as the value of
    // the third; a latency of 0 leaves two.
    if (_latencySamples != 0)
    {
        _latencyValue = float(_latencySamples);
        ++moduleOutputs;
    }

    setChannelCount(0, 0, audioInputs);
    setChannelCount(1, 0, moduleOutputs);
    setChannelCount(0, 1, midiInputs);
    setChannelCount(1, 1, midiOutputs);
    if (!createChannels())
        return false;
    // True only if the extra output was counted, as in 3 > 2. Otherwise _latencyChannel is one
    // past the last output and there is nothing to name.
    if (uint32_t(moduleOutputs) > _latencyChannel)
        nameOutput(int32_t(_latencyChannel), translate("Latency in samples"));

    connectHalves();
    passComponentState();
    vst3::tresult sampleSize = vst3::kResultFalse;
    guarded("IAudioProcessor::canProcessSampleSize",
            [&] { sampleSize = _audioProcessor->canProcessSampleSize(vst3::kSample32); });
    if (_faulted)
        return false;
    // Not a reason to give up: the refusal is written to the log and the load goes on with 32-bit
    // samples.
    if (sampleSize != vst3::kResultOk)
        logErrorLine() << "cannot process sample32!";
    prepareProcessData();

    // createParameters fills this list and readPrograms reads it, which fixes their order.
    std::vector<vst3::ParameterInfo> programChanges;
    createParameters(programChanges);
    if (_faulted)
        return false;
    readMidiMapping();
    readPrograms(programChanges);
    if (_faulted)
        return false;
    // The factory is kept until here because a separate controller is made through it. The member
    // is cleared before the release, so a fault in that call leaves no pointer behind.
    vst3::FUnknown* factory = _factory;
    _factory = nullptr;
    releaseFace(factory, "IPluginFactory::release");
    // The release can fault as well, so the flag has the last word.
    return !_faulted;
}

// Handles both layouts of a VST 3 plug-in: one object with both faces, or a controller class of
// its own made through the factory. In both cases the component handler must be accepted before
// the load goes on to parameters.
bool TrunelVST3::createController()
{
    void* face = nullptr;
    vst3::tresult result = vst3::kNoInterface;
    if (!guarded("IComponent::queryInterface",
                 [&] { result = _component->queryInterface(vst3::IEditController::iid.bytes, &face); }))
        return false;
    if (result == vst3::kResultOk && face)
    {
        _controller = static_cast<vst3::IEditController*>(face);
        // This object was initialized as the component already, so initialize is not called again
        // and _controllerInitialized stays unset on this path.
        _controllerIsComponent = true;
        logInfoLine() << _pluginName << " Controller is component";
    }
    else
    {
        vst3::TUID controllerId = {};
        result = vst3::kResultFalse;
        if (!guarded("IComponent::getControllerClassId",
                     [&] { result = _component->getControllerClassId(controllerId); }))
            return false;
        // A good result alone is not enough: the id must also be valid before the factory is asked
        // for that class.
        if (result != vst3::kResultOk || !vst3::FUID::fromTUID(controllerId).isValid())
        {
            logErrorLine() << "no controller class for " << _pluginName << " : " << result;
            return false;
        }
        // The refused query above may have written to it, and the test after createInstance relies
        // on a null start.
        face = nullptr;
        if (!guarded("IPluginFactory::createInstance",
                     [&] {
                         result =
                             _factory->createInstance(controllerId, vst3::IEditController::iid.bytes, &face);
                     }))
            return false;
        if (result != vst3::kResultOk || !face)
        {
            logErrorLine() << "failed to create controller instance : " << result;
            return false;
        }
        _controller = static_cast<vst3::IEditController*>(face);
        vst3::FUnknown* hostContext = VST3Host::instance().context();
        result = vst3::kResultFalse;
        if (!guarded("IEditController::initialize", [&] { result = _controller->initialize(hostContext); }))
            return false;
        if (result != vst3::kResultOk)
        {
            logErrorLine() << "controller failed to initialize! : " << result;
            return false;
        }
        _controllerInitialized = true;
    }
    result = vst3::kResultFalse;
    if (!guarded("IEditController::setComponentHandler",
                 [&] { result = _controller->setComponentHandler(&_handler); }))
        return false;
    if (result != vst3::kResultOk)
    {
        logErrorLine() << "setComponentHandler failed: " << result;
        return false;
    }
    _handlerSet = true;
    return true;
}

// Adds to count, by channels for audio and by one for each event bus. An audio call must pass a
// map, as it is written without a test; the event calls pass null. After a fault count holds only
// the buses read so far, so the caller looks at _faulted.
void TrunelVST3::readBuses(vst3::MediaType type, vst3::BusDirection direction, int32_t& count,
                           std::map<int32_t, BusChannels>* map)
{
    int32_t buses = 0;
    if (!guarded("IComponent::getBusCount", [&] { buses = _component->getBusCount(type, direction); }))
        return;
    // The number comes from the plug-in and drives the loop. One out of range is taken as no buses
    // at all, not cut to the limit.
    if (buses < 0 || buses > kMaxBuses)
    {
        logErrorLine() << _pluginName << " claims " << buses << " " << busKindText(type) << " "
                       << directionText(direction) << " buses (at most " << kMaxBuses << "): none taken";
        buses = 0;
    }
    const bool audio = type == vst3::kAudio;
    for (int32_t i = 0; i < buses; ++i)
    {
        vst3::BusInfo info{};
        vst3::tresult result = vst3::kResultFalse;
        if (!guarded("IComponent::getBusInfo",
                     [&] { result = _component->getBusInfo(type, direction, i, info); }))
            return;
        if (result != vst3::kResultOk)
        {
            logErrorLine() << "error while querying " << directionText(direction) << " " << busKindText(type)
                           << " bus " << i << (audio ? ": " : " : ") << result;
            // An event bus that cannot be read still takes its place, so event channel numbers
            // stay equal to bus indexes: bus 2 is channel 2 even if bus 1 failed. An audio bus in
            // that state has no known channel count and gets no channels.
            if (!audio)
                ++count;
            continue;
        }
        // Compared with the room left, because adding a huge claim to count could overflow. If the
        // limit were 100 with 96 taken, a bus of 8 would be skipped and a later one of 4 still
        // accepted.
        if (audio && (info.channelCount < 0 || info.channelCount > kMaxAudioChannels - count))
        {
            logErrorLine() << _pluginName << " claims " << info.channelCount << " channels on audio "
                           << directionText(direction) << " bus " << i << " (at most " << kMaxAudioChannels
                           << " in all): bus not taken";
            continue;
        }
        const std::string name = utf8FromUTF16(info.name);
        if (info.busType == vst3::kMain || info.busType == vst3::kAux)
            logInfoLine() << busKindText(type) << (info.busType == vst3::kMain ? " main " : " aux ")
                          << directionText(direction) << " bus : " << i << " " << name << " has  "
                          << info.channelCount << " channels";
        if (!(info.flags & vst3::BusInfo::kDefaultActive))
            logInfoLine() << "and is inactive by default";
        vst3::tresult activated = vst3::kResultFalse;
        if (!guarded("IComponent::activateBus",
                     [&] { activated = _component->activateBus(type, direction, i, 1); }))
            return;
        // A bus that refuses to be activated is kept all the same, so the channel numbering does
        // not depend on the answer.
        if (activated != vst3::kResultOk)
            logErrorLine() << "activateBus failed: " << activated;
        // The first channel of a bus is the count before it: buses of 2, 1 and 2 channels start at
        // 0, 2 and 3, and count ends at 5.
        if (audio)
        {
            (*map)[i] = BusChannels{count, info.channelCount};
            count += info.channelCount;
        }
        else
        {
            logInfoLine() << "event " << directionText(direction) << " bus " << i
                          << " channel count: " << info.channelCount;
            ++count;
        }
    }
}

// Either result may be null, and each one that is not holds a reference. Both callers release the
// two before they return.
void TrunelVST3::queryConnectionPoints(vst3::IConnectionPoint*& processorPoint,
                                       vst3::IConnectionPoint*& controllerPoint)
{
    processorPoint = queryFace<vst3::IConnectionPoint>(_audioProcessor, "IAudioProcessor::queryInterface");
    controllerPoint = queryFace<vst3::IConnectionPoint>(_controller, "IEditController::queryInterface");
}

// The link is made in both directions, as each half sends through the point it was given. If one
// half lacks the face, nothing is connected and this is not an error.
void TrunelVST3::connectHalves()
{
    vst3::IConnectionPoint* processorPoint = nullptr;
    vst3::IConnectionPoint* controllerPoint = nullptr;
    queryConnectionPoints(processorPoint, controllerPoint);
    if (processorPoint && controllerPoint)
    {
        // Starts as OK, unlike most results here, so that a call that faults is not reported a
        // second time as a refused connection.
        vst3::tresult result = vst3::kResultOk;
        guarded("IConnectionPoint::connect", [&] { result = processorPoint->connect(controllerPoint); });
        if (result != vst3::kResultOk)
            logErrorLine() << "connect1 failed: " << result;
        result = vst3::kResultOk;
        guarded("IConnectionPoint::connect", [&] { result = controllerPoint->connect(processorPoint); });
        if (result != vst3::kResultOk)
            logErrorLine() << "connect2 failed: " << result;
        // A refused connect still counts, so disconnectHalves later tries both directions; only a
        // fault leaves the flag off.
        _connected = !_faulted;
    }
    // Runs outside the test above, so that a reference is also given back when only one half had
    // the face.
    vst3::FUnknown* first = processorPoint;
    vst3::FUnknown* second = controllerPoint;
    releaseFace(first, "IConnectionPoint::release");
    releaseFace(second, "IConnectionPoint::release");
}

void TrunelVST3::disconnectHalves()
{
    if (!_connected)
        return;
    // Cleared before the calls, so disconnecting is tried once even if one of them faults.
    _connected = false;
    vst3::IConnectionPoint* processorPoint = nullptr;
    vst3::IConnectionPoint* controllerPoint = nullptr;
    // connectHalves kept neither point, so both are asked for again.
    queryConnectionPoints(processorPoint, controllerPoint);
    if (processorPoint && controllerPoint)
    {
        vst3::tresult result = vst3::kResultOk;
        guarded("IConnectionPoint::disconnect",
                [&] { result = processorPoint->disconnect(controllerPoint); });
        if (result != vst3::kResultOk)
            logErrorLine() << "disconnect1 failed with : " << result;
        result = vst3::kResultOk;
        guarded("IConnectionPoint::disconnect",
                [&] { result = controllerPoint->disconnect(processorPoint); });
        if (result != vst3::kResultOk)
            logErrorLine() << "disconnect2 failed with : " << result;
    }
    vst3::FUnknown* first = processorPoint;
    vst3::FUnknown* second = controllerPoint;
    releaseFace(first, "IConnectionPoint::release");
    releaseFace(second, "IConnectionPoint::release");
}

// Gives the controller the component's state, so that the values it shows match those the
// processor works with.
void TrunelVST3::passComponentState()
{
    VST3MemoryStream stream;
    vst3::tresult result = vst3::kResultFalse;
    if (!guarded("IComponent::getState", [&] { result = _component->getState(&stream); }))
        return;
    if (result == vst3::kResultOk)
    {
        // getState leaves the stream at its end; without going back to the start the controller
        // would find nothing to read.
        stream.seek(0, vst3::kIBSeekSet, nullptr);
        vst3::tresult taken = vst3::kResultOk;
        guarded("IEditController::setComponentState",
                [&] { taken = _controller->setComponentState(&stream); });
        // Either half may leave its state call unimplemented, so that answer is not logged as an
        // error.
        if (taken != vst3::kResultOk && taken != vst3::kNotImplemented)
            logErrorLine() << "setComponentState failed: " << taken;
    }
    else if (result != vst3::kNotImplemented)
        logErrorLine() << "getState failed: " << result;
}

// Lays out the memory that the process call points into. The records and lists hold raw addresses
// inside the vectors, so the vectors get their full size before an address is taken, and a new
// block size or bus layout needs the whole method again.
void TrunelVST3::prepareProcessData()
{
    const DSPInfo* settings = getDSPInfo();
    const int32_t frames = settings ? int32_t(settings->blockSize) : 256;
    _processData = vst3::ProcessData{};
    _processData.processMode = _offline ? vst3::kOffline : vst3::kRealtime;
    _processData.symbolicSampleSize = vst3::kSample32;
    _processData.numSamples = frames;
    _processData.numInputs = int32_t(_audioInputBuses.size());
    _processData.numOutputs = int32_t(_audioOutputBuses.size());
    size_t channels = 0;
    for (const auto& bus : _audioInputBuses)
        channels += size_t(bus.second.count);
    for (const auto& bus : _audioOutputBuses)
        channels += size_t(bus.second.count);
    // One stretch of frames for each channel, end to end: 4 channels of 256 frames take 1024
    // floats, and channel 3 starts at 768.
    _channelSamples.assign(channels * size_t(frames), 0.0f);
    _channelPointers.assign(channels, nullptr);
    _busRecords.assign(_audioInputBuses.size() + _audioOutputBuses.size(), vst3::AudioBusBuffers{});
    size_t channel = 0;
    size_t record = 0;
    // Inputs come before outputs. The record walks further down and the offset of the output
    // records depend on this order.
    for (const auto* map : {&_audioInputBuses, &_audioOutputBuses})
        for (const auto& bus : *map)
        {
            vst3::AudioBusBuffers& buffers = _busRecords[record++];
            buffers.numChannels = bus.second.count;
            // Each bus owns a slice of the one pointer table: a stereo input followed by a stereo
            // output get the slices that begin at 0 and 2.
            buffers.channelBuffers32 = _channelPointers.data() + channel;
            for (int32_t c = 0; c < bus.second.count; ++c, ++channel)
                _channelPointers[channel] = _channelSamples.data() + channel * size_t(frames);
        }
    // The block's channel work: each input channel copied into its bus
    // buffer (the plug-in may write there, never into a source's block);
    // each output channel's bus pointer set to the module's own output,
    // which the plug-in writes in place.
    _audioInputChannels = getChannelCount(ChannelDirectionInput, ChannelKindAudio);
    _audioOutputChannels = getChannelCount(ChannelDirectionOutput, ChannelKindAudio);
    _inputCopies.clear();
    _outputPlaces.clear();
    record = 0;
    for (const auto& bus : _audioInputBuses)
    {
        const vst3::AudioBusBuffers& buffers = _busRecords[record++];
        // Channels past the module's own count are left out of the list; the plug-in still has its
        // buffer for them.
        for (int32_t c = 0; c < bus.second.count; ++c)
            if (bus.second.first + c < _audioInputChannels)
                _inputCopies.push_back({buffers.channelBuffers32[c], bus.second.first + c});
    }
    for (const auto& bus : _audioOutputBuses)
    {
        const vst3::AudioBusBuffers& buffers = _busRecords[record++];
        // Here the address of the table entry is kept, not the buffer it holds, because the entry
        // itself is redirected to the module's output. The input list keeps the buffer address,
        // which stays put.
        for (int32_t c = 0; c < bus.second.count; ++c)
            if (bus.second.first + c < _audioOutputChannels)
                _outputPlaces.push_back({&buffers.channelBuffers32[c], bus.second.first + c});
    }
    _processData.inputs = _audioInputBuses.empty() ? nullptr : _busRecords.data();
    // The output records follow the input ones: with two input buses they start at record 2. A
    // side without buses gets null beside its count of 0.
    _processData.outputs = _audioOutputBuses.empty() ? nullptr : _busRecords.data() + _audioInputBuses.size();
    _processData.inputParameterChanges = &_inputParameterChanges;
    _processData.outputParameterChanges = &_outputParameterChanges;
    _processData.inputEvents = &_inputEvents;
    _processData.outputEvents = &_outputEvents;
    _processData.processContext = &_processContext;
    _processContext.chord = vst3::Chord{};
    _processContext.smpteOffsetSubframes = 0;
    _processContext.frameRate = vst3::FrameRate{};
}

// Reads the units first, as they give the name prefixes, then makes a slot over 0 to 1 for each
// parameter. Every info with the program change flag is also added to programChanges. A fault ends
// it early with the slots made so far, and the caller tests _faulted.
void TrunelVST3::createParameters(std::vector<vst3::ParameterInfo>& programChanges)
{
    int32_t count = 0;
    if (!guarded("IEditController::getParameterCount", [&] { count = _controller->getParameterCount(); }))
        return;
    if (count < 0 || count > kMaxParameters)
    {
        logErrorLine() << _pluginName << " claims " << count << " parameters (at most " << kMaxParameters
                       << "): none taken";
        count = 0;
    }
    std::map<vst3::UnitID, vst3::UnitID> parents;
    std::map<vst3::UnitID, std::string> unitNames;
    if (_unitInfo)
    {
        int32_t units = 0;
        if (!guarded("IUnitInfo::getUnitCount", [&] { units = _unitInfo->getUnitCount(); }))
            return;
        // Cut to the limit instead of refused, unlike the parameter count: units only serve the
        // names, so losing some costs a prefix and no parameter.
        units = std::clamp(units, 0, kMaxUnits);
        for (int32_t i = 0; i < units; ++i)
        {
            vst3::UnitInfo unit{};
            vst3::tresult result = vst3::kResultFalse;
            if (!guarded("IUnitInfo::getUnitInfo", [&] { result = _unitInfo->getUnitInfo(i, unit); }))
                return;
            if (result != vst3::kResultOk)
                continue;
            parents[unit.id] = unit.parentUnitId;
            unitNames[unit.id] = utf8FromUTF16(unit.name);
        }
    }
    logInfoLine() << count << " parameters";
    for (int32_t i = 0; i < count; ++i)
    {
        vst3::ParameterInfo info{};
        vst3::tresult result = vst3::kResultFalse;
        if (!guarded("IEditController::getParameterInfo",
                     [&] { result = _controller->getParameterInfo(i, info); }))
            return;
        if (result != vst3::kResultOk)
        {
            logErrorLine() << "error while trying to get parameter info " << i << " : " << result;
            continue;
        }
        std::string name = utf8FromUTF16(info.title);
        const std::string units = utf8FromUTF16(info.units);
        // A switch with stepCount 1 gets step 1.0 and a stepCount of 4 gives 0.25. A stepCount of
        // 0 means continuous in VST 3 and takes the fine step 0.001.
        const double step = info.stepCount >= 1 ? 1.0 / double(info.stepCount) : 0.001;
        // Outermost unit first; a unit seen twice ends the walk.
        std::vector<vst3::UnitID> seen;
        // Walks from the inner unit outwards and puts each name in front: "Cutoff" in "Filter"
        // inside "Synth" becomes "Filter - Cutoff", then "Synth - Filter - Cutoff". A unit that
        // could not be read adds no name and ends the walk.
        for (vst3::UnitID unit = info.unitId; unit != vst3::kRootUnitId && unit != vst3::kNoParentUnitId;)
        {
            if (std::find(seen.begin(), seen.end(), unit) != seen.end())
                break;
            seen.push_back(unit);
            auto named = unitNames.find(unit);
            if (named != unitNames.end())
                name = named->second + " - " + name;
            auto parent = parents.find(unit);
            if (parent == parents.end())
                break;
            unit = parent->second;
        }
        const bool automatable = info.flags & vst3::ParameterInfo::kCanAutomate;
        if (automatable && (info.flags & vst3::ParameterInfo::kIsReadOnly))
            logErrorLine() << "automate but read-only?!?";
        const int32_t id = int32_t(info.id);
        Parameter* parameter = getParameter(id);
        // The first parameter with an id keeps it. For a later one the pointer is set to null, so
        // it gets no slot and cannot become the program change parameter, though its info is still
        // collected.
        if (!parameter)
            parameter = &adoptParameter(
                std::make_unique<Parameter>(this, id, name, info.defaultNormalizedValue, GuiType::Slider,
                                            automatable, units, 3, 0.0, 1.0, step, DisplayCurve::Linear, ""));
        else
            parameter = nullptr;
        if (info.flags & vst3::ParameterInfo::kIsProgramChange)
        {
            logInfoLine() << "param " << id << " is program change, step count is " << info.stepCount;
            programChanges.push_back(info);
            // Only a program change of the root unit counts for the whole plug-in. If several have
            // that flag, the last one read stays.
            if (info.unitId == vst3::kRootUnitId && parameter)
            {
                _programChangeParameter = parameter;
                _programChangeStepCount = info.stepCount;
            }
        }
    }
}

void TrunelVST3::logMapCounts()
{
    logInfoLine() << "_ccToParam count : " << _ccToParam.size();
    logInfoLine() << "_pbToParam count : " << _pbToParam.size();
    logInfoLine() << "_cpToParam count : " << _cpToParam.size();
    logInfoLine() << "_pcToParam count : " << _pcToParam.size();
}

} // namespace zentor
