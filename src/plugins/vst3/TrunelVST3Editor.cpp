// The plug-in's own view: made by the controller, embedded in a window of
// the installed maker through its X window, resized when it asks, its run
// loop served, and contained when it faults: a view call that faults or
// throws is written as one line, the view is never called again (its
// library stays mapped), its window goes and "Open UI" goes off, while the
// module goes on processing. GUI thread.

#include "foundation/Log.h"
#include "model/parameters/Parameter.h"
#include "platform/guard/FaultGuard.h"
#include "platform/library/VST3DLLCache.h"
#include "platform/seams/Seam.h"
#include "plugins/vst3/TrunelVST3.h"
#include "plugins/vst3/VST3EditorFrame.h"

#include <atomic>

namespace zentor
{
namespace
{

// Opens a plug-in's own view inside an X window, keeps both in size, and takes them down again.
// showGUI shows what is already open or runs openEditor, which makes the view, asks whether it can
// embed in X11, gets a frame from the installed maker and attaches the view to it. The view is
// called through guards, and a call that fails in runViewGuarded ends in viewFaulted, which clears
// _plugView, _editor and _editorFrame. Code after a guarded call therefore tests those members
// again before it goes on.
Seam<VST3EditorFrames> installedFrames{"VST3EditorFrames"};

// Stands in for both sides as soon as one is unusable: a view that reports 0 x 300 gets a frame of
// 200 x 200, not 200 x 300.
constexpr int32_t kDefaultViewSide = 200;

// Signed on purpose of the test that follows: edges 10 and 410 give 400, swapped edges give -400,
// and a window is sized only from values above 0.
int32_t widthOf(const vst3::ViewRect& rect)
{
    return rect.right - rect.left;
}

int32_t heightOf(const vst3::ViewRect& rect)
{
    return rect.bottom - rect.top;
}

} // namespace

void setVST3EditorFrames(VST3EditorFrames* frames)
{
    installedFrames.set(frames);
}

// The result has to be tested for null: without a maker, openEditor gives the view back and opens
// no window.
VST3EditorFrames* getVST3EditorFrames()
{
    return installedFrames.get();
}

// The module arrives as an untyped pointer and the cast is not checked, so owner must be a
// TrunelVST3. Once the module or its view has faulted, call is not run and the answer is false.
bool TrunelVST3::viewGuard(void* owner, const char* what, void (*call)(void*), void* context)
{
    auto* module = static_cast<TrunelVST3*>(owner);
    if (module->_faulted || module->_viewFaulted)
        return false;
    return module->runViewGuarded(what, context, call);
}

// True means that call ran to its end. On false viewFaulted has already run, so the caller must
// not use the view or the frame any more.
bool TrunelVST3::runViewGuarded(const char* what, void* context, void (*call)(void*))
{
    int signalNumber = 0;
    // The module's loop is current only while the view's code runs. Keeping the previous one lets
    // guarded calls nest, as when a view asks for a resize inside attached() and gets onSize.
    VST3RunLoop* previous = VST3RunLoop::makeCurrent(&_runLoop);
    const platform::GuardOutcome outcome = platform::runGuarded(call, context, &signalNumber);
    VST3RunLoop::makeCurrent(previous);
    if (outcome == platform::GuardOutcome::Returned)
        return true;
    if (outcome == platform::GuardOutcome::Threw)
        logErrorLine() << _pluginName << ": " << what << " threw";
    else
        logErrorLine() << _pluginName << ": " << what << " faulted (" << platform::faultName(signalNumber)
                       << ")";
    viewFaulted();
    return false;
}

void TrunelVST3::viewFaulted()
{
    if (_viewFaulted)
        return;
    // Set before the teardown, so that a further fault reported while the window closes returns at
    // once.
    _viewFaulted = true;
    // The view is abandoned, not released: its code stays mapped.
    platform::VST3DLLCache::instance().markFaulted(_libraryPath);
    _plugView = nullptr;
    _viewAttached = false;
    _runLoop.removeAll();
    // The local copy is needed because forgetEditor clears _editor, and the members are cleared
    // first so that nothing reached from the closing window finds it through the module.
    if (VST3EditorWindow* window = _editor)
    {
        forgetEditor();
        _editorFrame = nullptr;
        window->closeAndDestroy();
    }
    announceEditorClosed();
}

void TrunelVST3::announceEditorClosed()
{
    if (Parameter* openUI = getParameter(BuiltinParameter::OpenUI))
    {
        setParameterBool(openUI, false);
        fireParameterUpdate(openUI, false);
    }
}

// Three cases: a frame with the plug-in's view is placed and shown, another editor window is only
// shown, and with neither openEditor builds one.
void TrunelVST3::showGUI(wxWindow*)
{
    if (!isActive() && !_controller)
        return;
    if (_editorFrame)
    {
        _editorFrame->placeAndShow();
        return;
    }
    if (_editor)
    {
        _editor->show(true);
        return;
    }
    openEditor();
}

void TrunelVST3::openEditor()
{
    if (!_controller || _plugView || _faulted || _viewFaulted)
        return;
    vst3::IPlugView* view = nullptr;
    if (!guardedView("IEditController::createView", [&] { view = _controller->createView("editor"); }))
        return;
    if (!view)
    {
        // No window opens: "Open UI" goes back off and the user is told.
        logInfoLine() << getName() << ": the plug-in offers no view";
        announceEditorClosed();
        if (VST3EditorFrames* frames = getVST3EditorFrames())
            frames->tellNoView(getName());
        return;
    }
    _plugView = view;
    guardedView("IPlugView::setFrame", [&] { view->setFrame(&_handler); });
    vst3::ViewRect first{};
    vst3::tresult result = vst3::kResultFalse;
    // setFrame may have faulted, which clears _plugView and skips this call. A plain refusal of
    // getSize is no reason to stop, since the default size covers it.
    if (_plugView && guardedView("IPlugView::getSize", [&] { result = view->getSize(&first); }) &&
        result == vst3::kResultOk)
        logInfoLine() << "w x h : " << widthOf(first) << " x " << heightOf(first);
    if (!_plugView)
        return;
    // Numbers written along with a refusal are dropped, so both sides become 0 and the default is
    // taken below.
    if (result != vst3::kResultOk)
        first = vst3::ViewRect{};
    result = vst3::kResultFalse;
    if (!guardedView("IPlugView::isPlatformTypeSupported",
                     [&] { result = view->isPlatformTypeSupported(vst3::kPlatformTypeX11EmbedWindowID); }))
        return;
    if (result != vst3::kResultOk)
    {
        // Of no use here: given back at once.
        dropView();
        return;
    }
    logInfoLine() << vst3::kPlatformTypeX11EmbedWindowID << " UI supported";
    int32_t width = widthOf(first);
    int32_t height = heightOf(first);
    if (width <= 0 || height <= 0)
        width = height = kDefaultViewSide;
    VST3EditorFrames* frames = getVST3EditorFrames();
    // Only the position of the saved rectangle is used; the size comes from the view.
    const Geometry& saved = getWindowRect();
    VST3EditorFrame* frame =
        frames ? frames->open(*this, getName(), int32_t(saved.x), int32_t(saved.y), width, height) : nullptr;
    if (!frame)
    {
        dropView();
        return;
    }
    // Both members are set before the view is attached: a resize request from inside attached()
    // needs _editorFrame, and the failure paths need _editor to close the window.
    _editorFrame = frame;
    attachEditor(frame);
    const unsigned long window = frame->nativeWindow();
    if (window == 0)
    {
        logInfoLine() << getName() << ": the toolkit offers no X window, the plug-in's view is not shown";
        closeView();
        return;
    }
    result = vst3::kResultFalse;
    if (!guardedView("IPlugView::attached",
                     [&]
                     {
                         result = view->attached(reinterpret_cast<void*>(uintptr_t(window)),
                                                 vst3::kPlatformTypeX11EmbedWindowID);
                     }) ||
        !_editorFrame)
        return;
    // dropView calls removed() only for an attach that was accepted. The window is shown either
    // way.
    _viewAttached = result == vst3::kResultOk;
    vst3::ViewRect now{};
    result = vst3::kResultFalse;
    if (!guardedView("IPlugView::getSize", [&] { result = view->getSize(&now); }) || !_editorFrame)
        return;
    // Compared with the view's own first answer, not with the default side. A first size of 400 x
    // 300 and 640 x 480 now resizes the frame; an empty size leaves it alone.
    if (result == vst3::kResultOk && (widthOf(now) != widthOf(first) || heightOf(now) != heightOf(first)) &&
        widthOf(now) > 0 && heightOf(now) > 0)
    {
        logInfoLine() << "view changed size to w x h : " << widthOf(now) << " x " << heightOf(now);
        _editorFrame->setViewSize(widthOf(now), heightOf(now));
    }
    _editorFrame->placeAndShow();
    fillPresetList();
}

void TrunelVST3::fillPresetList()
{
    Parameter* presets = getParameter(BuiltinParameter::PresetNumber);
    if (!presets || !_editor)
        return;
    int32_t current = 0;
    presets->getValue(current);
    logInfoLine() << "pPresets->getValue : " << current;
    if (presets->getChoices().empty())
        return;
    _editor->enablePresets();
    // The entries come from _presetMenuNames; the choices only decide whether there is a menu at
    // all. The menu is rebuilt once, after the last entry.
    for (const auto& [entry, text] : _presetMenuNames)
        _editor->addPreset(text, entry, entry == current);
    _editor->rebuildPresetMenu();
}

vst3::tresult TrunelVST3::resizeView(vst3::IPlugView* view, vst3::ViewRect* newSize)
{
    // A request for another view, without a frame or with an empty size changes nothing, yet is
    // answered with kResultOk.
    if (!view || view != _plugView || !_editorFrame || !newSize || _viewFaulted)
        return vst3::kResultOk;
    const vst3::ViewRect asked = *newSize;
    if (widthOf(asked) <= 0 || heightOf(asked) <= 0)
        return vst3::kResultOk;
    _editorFrame->setViewSize(widthOf(asked), heightOf(asked));
    vst3::ViewRect given = asked;
    guardedView("IPlugView::onSize", [&] { view->onSize(&given); });
    return vst3::kResultOk;
}

// The view is told it is removed, loses its frame and is then released, in that order. Each call
// can fault and clear _plugView, so it is tested again before the next one, and a faulted view is
// left unreleased.
void TrunelVST3::dropView()
{
    vst3::IPlugView* view = _plugView;
    if (!view)
    {
        _runLoop.removeAll();
        return;
    }
    if (_viewAttached)
        guardedView("IPlugView::removed", [&] { view->removed(); });
    _viewAttached = false;
    // What the view left registered goes with it.
    _runLoop.removeAll();
    if (_plugView)
    {
        guardedView("IPlugView::setFrame", [&] { view->setFrame(nullptr); });
        if (_plugView)
            guardedView("IPlugView::release", [&] { view->release(); });
    }
    _plugView = nullptr;
}

void TrunelVST3::closeView(bool announce)
{
    VST3EditorWindow* window = _editor;
    // Read before the members are cleared; afterwards a second close finds nothing open and
    // announces nothing.
    const bool open = window || _plugView;
    forgetEditor();
    _editorFrame = nullptr;
    // The view goes before the window it is embedded in. As _editorFrame is null by now, a resize
    // request made from removed() is ignored.
    dropView();
    if (window)
        window->closeAndDestroy();
    if (open && announce)
        announceEditorClosed();
}

} // namespace zentor
