#include "plugins/vst3/TrunelVST3.h"

#include "engine_records/TrunelContext.h"
#include "foundation/Log.h"
#include "model/parameters/ParameterPool.h"
#include "platform/guard/FaultGuard.h"
#include "platform/library/RenderingContextRelease.h"
#include "platform/library/VST3DLLCache.h"
#include "plugins/vst3/VST3Library.h"

#include <atomic>

namespace zentor
{

// ---- The module ----------------------------------------------------------------

TrunelVST3::TrunelVST3(const std::string& classId, const std::string& pluginName, const std::string& vendor,
                       const std::string& libraryPath)
    : _classId(classId), _libraryPath(libraryPath), _vendor(vendor), _pluginName(pluginName), _lock("VST3P")
{
    _midiInputEvents.reserve(kGatherRoom);
    _inputParameterChanges.reserve(0, 4);
    _outputParameterChanges.reserve(0, 4);
    setTypeId(classId);
    setTypeName(pluginName);
    setEditorKind(EditorKindOwnWindow);
    setActive(false);
    setCapabilityFlags(getCapabilityFlags() | TrunelFlags::FollowsSync);
}

TrunelVST3::~TrunelVST3()
{
    logInfoLine() << getName() << " dtor in";
    TrunelContext* context = getContext();
    if (isActive())
    {
        platform::releaseCurrentRenderingContext();
    }
    closeView(false);
    if (_idleRegistered && context)
        context->removeGuiIdleListener(this);
    _idleRegistered = false;
    if (isActive() && ParameterPool::exists())
        ParameterPool::instance().removeLinksOf(this);
    releaseObjects(true);
    releaseLibrary();
    logInfoLine() << getName() << " dtor out";
}

bool TrunelVST3::runGuarded(const char* what, void* context, void (*call)(void*))
{
    int signalNumber = 0;
    const platform::GuardOutcome outcome = platform::runGuarded(call, context, &signalNumber);
    if (outcome == platform::GuardOutcome::Returned)
        return true;
    _faulted = true;
    platform::VST3DLLCache::instance().markFaulted(_libraryPath);
    if (outcome == platform::GuardOutcome::Threw)
        logErrorLine() << _pluginName << ": " << what << " threw";
    else
        logErrorLine() << _pluginName << ": " << what << " faulted (" << platform::faultName(signalNumber)
                       << ")";
    setActive(false);
    return false;
}

void TrunelVST3::releaseFace(vst3::FUnknown*& object, const char* what)
{
    if (!object)
        return;
    vst3::FUnknown* held = object;
    object = nullptr;
    guarded(what, [&] { held->release(); });
}

void TrunelVST3::releaseObjects(bool terminate)
{
    disconnectHalves();
    auto release = [this](auto*& face, const char* what)
    {
        vst3::FUnknown* object = face;
        face = nullptr;
        releaseFace(object, what);
    };
    release(_unitInfo, "IUnitInfo::release");
    release(_midiMapping, "IMidiMapping::release");
    release(_audioProcessor, "IAudioProcessor::release");
    if (_controller && _handlerSet)
        guarded("IEditController::setComponentHandler", [&] { _controller->setComponentHandler(nullptr); });
    _handlerSet = false;
    if (terminate && _controller && _controllerInitialized && !_controllerIsComponent)
        guarded("IEditController::terminate", [&] { _controller->terminate(); });
    _controllerInitialized = false;
    if (terminate && _component && _componentInitialized)
        guarded("IComponent::terminate", [&] { _component->terminate(); });
    _componentInitialized = false;
    release(_controller, "IEditController::release");
    release(_component, "IComponent::release");
    release(_factory, "IPluginFactory::release");
    _busRecords.clear();
    _channelPointers.clear();
    _channelSamples.clear();
    _inputCopies.clear();
    _outputPlaces.clear();
    _processData = vst3::ProcessData{};
}

void TrunelVST3::releaseLibrary()
{
    if (!_library)
        return;
    _library = nullptr;
    releaseVST3Library(_libraryPath, false);
}

bool TrunelVST3::failInit()
{
    releaseObjects(true);
    releaseLibrary();
    setActive(false);
    // A box without pins, as after a missing file.
    for (int32_t direction = 0; direction < 2; ++direction)
        for (int32_t kind = 0; kind < 4; ++kind)
            setChannelCount(direction, kind, 0);
    destroyChannels();
    _audioInputBuses.clear();
    _audioOutputBuses.clear();
    _latencyChannel = 0;
    _latencySamples = 0;
    _latencyValue = 0.0f;
    return false;
}

} // namespace zentor
