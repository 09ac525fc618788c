/*
 * Runs the lifetime, the guarded plug-in calls and the editor window of a hosted VST 2 module.
 * Calls into the plug-in pass through a fault guard; when the guard reports anything but a normal
 * return, the text goes to reportOnce, which drops messages it has already recorded. Editor
 * windows come from a replaceable factory, and the show, hide and close paths share editorWindow,
 * genericWindow and editorOpen. An editor fault sets a flag that blocks later editor calls. The
 * mark targets must be retired before a window goes, because other threads may be marking through
 * them.
 */
#include "plugins/vst2/TrunelVST.h"

#include "engine_records/ClockListener.h"
#include "engine_records/DSPInfo.h"
#include "engine_records/TrunelContext.h"
#include "foundation/Log.h"
#include "foundation/RealtimeSection.h"
#include "foundation/Translation.h"
#include "model/module/TrunelStorage.h"
#include "model/parameters/Parameter.h"
#include "model/parameters/ParameterPool.h"
#include "model/parameters/ParameterUpdateCallback.h"
#include "model/sync/SyncSourceManager.h"
#include "platform/guard/FaultGuard.h"
#include "platform/library/RenderingContextRelease.h"
#include "platform/library/VSTDLLCache.h"
#include "platform/seams/Seam.h"
#include "plugins/vst2/VSTFileSelector.h"

#include <cinttypes>
#include <cstdio>
#include <exception>

namespace zentor
{
namespace
{

// Stands in when no factory is installed: open answers null, which openEditorWindow takes as "no
// window", so callers need no check for a missing factory.
class NoEditorWindows : public VSTEditorWindows
{
public:
    VSTEditorWindow* open(TrunelVST&) override { return nullptr; }
};

NoEditorWindows noEditorWindows;
Seam<VSTEditorWindows> installedEditorWindows{"VSTEditorWindows"};

} // namespace

VSTEditorWindows& getVSTEditorWindows()
{
    VSTEditorWindows* windows = installedEditorWindows.get();
    return windows ? *windows : noEditorWindows;
}

void setVSTEditorWindows(VSTEditorWindows* windows)
{
    installedEditorWindows.set(windows);
}

TrunelVST::TrunelVST(const std::string& typeIdentifier, const std::string& typeDisplayName,
                     const std::string& vendorName, const std::string& path)
    : libraryPath(path), vendor(vendorName), mutex("TVSTMIDV")
{
    setTypeId(typeIdentifier);
    setTypeName(typeDisplayName);
    setEditorKind(EditorKindContainer);
    setActive(false);
    addToggle(kSendNotesOffParameter, translate("Send Notes Off On Processing Changes")).defaultValue(true);
}

// Teardown runs from the outside in: listeners are removed first so that no clock or idle call
// reaches a module being destroyed, then the plug-in is suspended, its editor closed, the plug-in
// itself closed, and its library released last. A module that never became active skips the
// plug-in steps.
TrunelVST::~TrunelVST()
{
    logInfoLine() << getName() << " dtor in";
    TrunelContext* context = getContext();
    if (syncSourceRegistered && context && context->getSyncSourceManager())
        context->getSyncSourceManager()->removeSource(this);
    if (onPostClock && context)
        context->removePostClockListener(this);
    syncSourceRegistered = false;
    onPostClock = false;
    const bool wasActive = isActive();
    if (wasActive)
    {
        dispatch(effMainsChanged, 0, 0);
        if (context)
        {
            context->removeNonGuiIdleListener(this);
            context->removeGuiIdleListener(this);
        }
    }
    // Must come before effClose: closeGUI sends effEditClose, which needs a live pluginEffect.
    if (editorWindow && wasActive)
        closeGUI();
    if (wasActive && pluginEffect)
    {
        // Zeroed before effClose, so a host callback made while the plug-in closes finds no host
        // data in the reserved fields.
        pluginEffect->resvd1 = 0;
        pluginEffect->resvd2 = 0;
        if (ParameterPool::exists())
            ParameterPool::instance().removeLinksOf(this);
        platform::releaseCurrentRenderingContext();
        dispatch(effClose);
        // effClose runs code inside the library, so the library may go only after it. Clearing
        // pluginEffect then makes the guarded calls return at their first check.
        platform::VSTDLLCache::instance().release(libraryPath);
        libraryHandle = nullptr;
        pluginEffect = nullptr;
    }
    TrunelStorage::release(scratchStorage, kScratchAlignment);
    scratchStorage = nullptr;
    // The entries are plain pointers to the scratch blocks, whose storage has just been released.
    inputScratch.clear();
    logInfoLine() << getName() << " dtor out";
}

// Either count at -1 turns the whole configuration off: (2, -1) does not keep the 2 inputs. The
// stored counts stay as they were and count only while usesIOConfig is set.
void TrunelVST::setIOConfiguration(int32_t inputs, int32_t outputs)
{
    if (inputs == -1 || outputs == -1)
    {
        usesIOConfig = false;
        return;
    }
    usesIOConfig = true;
    ioConfigInputs = inputs;
    ioConfigOutputs = outputs;
}

namespace
{
// The range test relies on the ABI numbering the editor opcodes consecutively from effEditGetRect
// to effEditIdle, open and close among them. The two key opcodes lie outside that run and are
// tested by name.
bool isEditorOpcode(int32_t opcode)
{
    return (opcode >= effEditGetRect && opcode <= effEditIdle) || opcode == effEditKeyDown ||
           opcode == effEditKeyUp;
}
} // namespace

intptr_t TrunelVST::dispatch(int32_t opcode, int32_t index, intptr_t value, void* pointer, float opt,
                             bool rethrow)
{
    if (!dispatcherFunction || !pluginEffect)
        return 0;
    // An editor that faulted gets no editor call again.
    const bool editorCall = isEditorOpcode(opcode);
    if (editorCall && editorFaulted.load(std::memory_order_acquire))
        return 0;
    intptr_t result = 0;
    auto call = [&] { result = dispatcherFunction(pluginEffect, opcode, index, value, pointer, opt); };
    if (platform::runGuardedCall(call) == platform::GuardOutcome::Returned)
        return result;
    // A fixed stack buffer keeps this path free of allocation, as it may run on the processing
    // thread; snprintf cuts a longer text. The arguments are part of the message, so the same
    // opcode failing with other arguments is reported separately.
    char message[192];
    std::snprintf(message, sizeof message, "crashed on %s with %" PRId32 " %" PRIdPTR " 0x%" PRIxPTR " %g",
                  effectOpcodeName(opcode), index, value, reinterpret_cast<uintptr_t>(pointer), double(opt));
    reportOnce(message);
    if (editorCall)
    {
        editorFaulted.store(true, std::memory_order_release);
        // Counts the editor as closed, so that closeGUI and editorClosed do not send effEditClose
        // to it.
        editorOpen = false;
    }
    if (rethrow)
        throw std::exception();
    return 0;
}

float TrunelVST::getPluginParameter(int32_t index)
{
    if (!getParameterFunction || !pluginEffect)
        return 0.0f;
    float result = 0.0f;
    auto call = [&] { result = getParameterFunction(pluginEffect, index); };
    if (platform::runGuardedCall(call) == platform::GuardOutcome::Returned)
        return result;
    char message[96];
    std::snprintf(message, sizeof message, "crashed on getParameter %" PRId32, index);
    reportOnce(message);
    return 0.0f;
}

void TrunelVST::setPluginParameter(int32_t index, float value)
{
    if (!setParameterFunction || !pluginEffect)
        return;
    auto call = [&] { setParameterFunction(pluginEffect, index, value); };
    if (platform::runGuardedCall(call) == platform::GuardOutcome::Returned)
        return;
    char message[128];
    // Index 3 with 0.5 gives "crashed on setParameter 3 for val 0.5"; a crash at 0.6 is a
    // different text and gets a line of its own.
    std::snprintf(message, sizeof message, "crashed on setParameter %" PRId32 " for val %g", index,
                  double(value));
    reportOnce(message);
}

void TrunelVST::restorePluginParameter(int32_t index, float value)
{
    // The comparison is exact: a stored 0.5 against a reported 0.5 sends nothing, while the
    // smallest difference sends the stored value.
    if (getPluginParameter(index) != value)
        setPluginParameter(index, value);
}

void TrunelVST::reportOnce(std::string_view message, bool force)
{
    if (!reportedMessages.record(message, force))
        return;
    if (isInsideRealtimeSection())
        postLogLine('I', {"VST: ", getTypeName(), " ", message});
    else
        logInfoLine() << "VST: " << getTypeName() << " " << message;
}

intptr_t TrunelVST::sendEditorKey(int32_t character, int32_t virtualKey, int32_t modifiers, bool pressed)
{
    // The modifiers travel in the float argument, since index and value already carry the
    // character and the virtual key.
    return dispatch(pressed ? effEditKeyDown : effEditKeyUp, character, virtualKey, nullptr,
                    float(modifiers));
}

void TrunelVST::editorClosed()
{
    if (getGUIType() == EditorKindNone)
        return;
    if (Parameter* openUI = getParameter(BuiltinParameter::OpenUI))
    {
        openUI->setValue(false);
        fireParameterUpdate(openUI, true);
    }
    if (isActive() && editorOpen)
    {
        dispatch(effEditClose);
        editorOpen = false;
    }
    // The window deletes itself.
    retireMarkTargets();
    // release() gives up ownership without deleting; reset() here would delete the window a second
    // time.
    editorWindow.release();
}

intptr_t TrunelVST::resizeEditor(int32_t width, int32_t height)
{
    if (editorWindow)
        editorWindow->resize(width, height + VSTEditorWindow::kToolStripHeight, width, height);
    return 1;
}

intptr_t TrunelVST::openFileSelector(void* selector)
{
    return openVstFileSelector(static_cast<VstFileSelect*>(selector), isGuiThread());
}

void TrunelVST::enableDynamicPins()
{
    logInfoLine() << "VST: " << getTypeName() << " answers pin connections from its cables from now on";
    dynamicPins.store(true, std::memory_order_relaxed);
}

void TrunelVST::setName(const std::string& name)
{
    Trunel::setName(name);
    if (editorWindow)
        editorWindow->retitle(name);
}

TrunelGUI* TrunelVST::getGUI()
{
    return editorWindow ? editorWindow->asTrunelGUI() : nullptr;
}

bool TrunelVST::ownEditorShown(Geometry& rect)
{
    if (!editorWindow || !editorWindow->isShown())
        return false;
    rect = editorWindow->getRect();
    return true;
}

void TrunelVST::openEditorWindow()
{
    if (!pluginEffect)
        return;
    editorWindow.reset(getVSTEditorWindows().open(*this));
    if (!editorWindow)
        return;
    // Without an editor of its own the plug-in gets the generic window. genericWindow is set
    // before the targets are published, so that both windows are known by then.
    if (!(pluginEffect->flags & effFlagsHasEditor))
        genericWindow = editorWindow->asGUIBase();
    publishMarkTargets();
}

void TrunelVST::showGUI(wxWindow*)
{
    if (!pluginEffect || getGUIType() == EditorKindNone)
        return;
    // A faulted editor is not shown again. The flag test leaves the generic window out of this, as
    // it does not depend on the plug-in's editor.
    if ((pluginEffect->flags & effFlagsHasEditor) && editorFaulted.load(std::memory_order_acquire))
        return;
    if (editorWindow)
        editorWindow->show();
    else
        openEditorWindow();
}

void TrunelVST::hideGUI()
{
    if (!editorWindow)
        return;
    // The generic window's close box turned "Open UI" off: the window goes.
    bool open = true;
    if (Parameter* openUI = getParameter(BuiltinParameter::OpenUI))
        openUI->getValue(open);
    // Only a generic window with "Open UI" off is destroyed; otherwise the window is just hidden
    // and showGUI can show the same one again. Without that parameter, open stays true and the
    // window is kept.
    if (genericWindow && !open)
    {
        retireMarkTargets();
        genericWindow = nullptr;
        editorWindow->close(true);
        editorWindow.reset();
        return;
    }
    editorWindow->hide();
}

void TrunelVST::closeGUI()
{
    if (!pluginEffect)
        return;
    // The plug-in's own editor is told to close while its window still exists, and this path
    // leaves "Open UI" alone. The path below, for the generic window, turns "Open UI" off and
    // notifies before the window goes.
    if ((pluginEffect->flags & effFlagsHasEditor) && editorWindow)
    {
        if (editorOpen)
        {
            dispatch(effEditClose);
            editorOpen = false;
        }
        retireMarkTargets();
        editorWindow->close(true);
        editorWindow.reset();
        return;
    }
    if (getGUIType() == EditorKindNone)
        return;
    if (Parameter* openUI = getParameter(BuiltinParameter::OpenUI))
    {
        openUI->setValue(false);
        fireParameterUpdate(openUI, true);
    }
    if (editorWindow)
    {
        retireMarkTargets();
        genericWindow = nullptr;
        editorWindow->close(true);
        editorWindow.reset();
    }
}

// Keeps outputConnected true while at least one output has a cable; inputs (direction 0) do not
// matter. A new connection settles it at once, but a removed one needs a scan: with outputs 0 and
// 1 connected, unplugging 0 leaves it true because of 1.
void TrunelVST::channelConnectionChange(int32_t direction, int32_t, bool disconnected)
{
    if (direction == 0)
        return;
    if (!disconnected)
    {
        outputConnected = true;
        return;
    }
    bool any = false;
    const ChannelList& outputs = getChannelList(1);
    for (size_t i = 0; i < outputs.size() && !any; ++i)
        any = isChannelConnected(1, int32_t(i));
    outputConnected = any;
}

} // namespace zentor
