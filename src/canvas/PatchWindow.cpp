/*
 * Hosts the patch scene in a wxWidgets GL canvas: mouse events become plain records for the scene,
 * menu choices become calls of the command functions, and paint events become frames. Handlers
 * that change the picture set redrawFlag and ask for a refresh; onPaint then lets the policy
 * decide whether to draw, skip or try again later. The GL context is made lazily by makeCurrent
 * once the window is on screen, and glPending marks the time until the first frame has set up GL
 * and filled the scene. The window registers with the factory and the instance when built and
 * leaves both when destroyed.
 */
#include "canvas/PatchWindow.h"

#include "canvas/Body.h"
#include "canvas/Cable.h"
#include "canvas/CanvasServices.h"
#include "canvas/PatchbayDropTarget.h"
#include "canvas/Scene.h"
#include "canvas/commands/AddTrunelCommand.h"
#include "canvas/commands/Clipboard.h"
#include "canvas/commands/ClipboardEditMenu.h"
#include "canvas/menus/MenuServices.h"
#include "canvas/menus/ModuleMenuCommands.h"
#include "canvas/menus/OSCTargetList.h"
#include "canvas/menus/WxCanvasDialogs.h"
#include "canvas/menus/WxMenuSink.h"
#include "engine/DSPWorkerThreadPool.h"
#include "engine/DeviceManager.h"
#include "engine/TrunelInstance.h"
#include "factory/Factory.h"
#include "factory/InstantiationException.h"
#include "foundation/Log.h"
#include "foundation/Prefs.h"
#include "foundation/Translation.h"
#include "gui/framework/ModalLoops.h"
#include "gui/framework/TrunelGUI.h"
#include "gui/widgets/EntryDialogs.h"
#include "model/groups/TrunelGroup.h"

#include <GL/gl.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>

#include <cmath>
#include <sstream>

namespace zentor::canvas
{

namespace
{
constexpr int tickTimerId = 2001;
constexpr int retriggerTimerId = 2002;
constexpr int tickMs = 300;
constexpr int selectAllId = 35017;
constexpr int hideAllEditorsId = 35031;
constexpr int renameId = 35000;

// Asks only a pool that already exists; 0 stands for no pool.
int workerCount()
{
    return Singleton<DSPWorkerThreadPool>::exists() ? Singleton<DSPWorkerThreadPool>::get()->getNumWorkers()
                                                    : 0;
}

// Whatever is not listed falls through to Motion, so a further button event passed to record needs
// its own case here, or the scene would receive it as movement.
MouseEvent::Type mouseType(const wxMouseEvent& event)
{
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_LEFT_DOWN)
        return MouseEvent::LeftDown;
    if (type == wxEVT_LEFT_UP)
        return MouseEvent::LeftUp;
    if (type == wxEVT_LEFT_DCLICK)
        return MouseEvent::LeftDouble;
    if (type == wxEVT_MIDDLE_DOWN)
        return MouseEvent::MiddleDown;
    if (type == wxEVT_MIDDLE_UP)
        return MouseEvent::MiddleUp;
    if (type == wxEVT_MIDDLE_DCLICK)
        return MouseEvent::MiddleDouble;
    if (type == wxEVT_RIGHT_DOWN)
        return MouseEvent::RightDown;
    return MouseEvent::Motion;
}

MouseEvent record(const wxMouseEvent& event)
{
    MouseEvent made;
    made.type = mouseType(event);
    made.x = event.GetX();
    made.y = event.GetY();
    made.left = event.LeftIsDown();
    made.middle = event.MiddleIsDown();
    made.right = event.RightIsDown();
    made.ctrl = event.ControlDown();
    made.shift = event.ShiftDown();
    made.alt = event.AltDown();
    return made;
}

// Recursion reaches the editors of nested groups. The ids are gathered first and looked up one by
// one; an id that finds no module and a module that has no editor are passed over. Editors are
// hidden, not destroyed.
void hideEditors(TrunelGroup& shown)
{
    std::vector<std::string> ids;
    shown.getTrunelIds(ids);
    for (const std::string& id : ids)
    {
        Trunel* module = shown.findTrunel(id);
        if (!module)
            continue;
        if (TrunelGUI* editor = module->getGUI())
            editor->setShown(false);
        if (auto* inner = dynamic_cast<TrunelGroup*>(module))
            hideEditors(*inner);
    }
}

double clockRate(int perSecond)
{
    // A rate of 0 never elapses by itself; the clock still needs a finite rate.
    return perSecond > 0 ? perSecond : 1.0;
}

// Only the first entry counts: an empty list, or one that holds the request further back, gives
// false.
bool startsWithSoftwareRequest(const std::vector<int>& requested)
{
    return !requested.empty() && requested.front() == softwareRendererRequest;
}
} // namespace

ChosenGLAttributes::ChosenGLAttributes(const std::vector<int>& requested)
{
    // The variable has to be in place before the formats are read and before
    // the process's first context.
    GLAttributeChoice request;
    request.softwareRequested = startsWithSoftwareRequest(requested);
    applySoftwareRendererOnce(request);
    GlxFormatEnumerator formats;
    choice = chooseGLAttributes(requested, formats);
}

// wxGLCanvas reads the list up to a terminating 0, so a list without one at its end must not reach
// it; null makes the canvas use its default attributes. For example {WX_GL_RGBA, 0} is passed on,
// while {WX_GL_RGBA} and {0} give null. The pointer leads into choice, so it holds only as long as
// this object does and the list is not changed.
const int* ChosenGLAttributes::list() const
{
    const std::vector<int>& attributes = choice.attributes;
    if (attributes.empty() || attributes.front() == 0 || attributes.back() != 0)
        return nullptr;
    return attributes.data();
}

// ChosenGLAttributes has to stay ahead of wxGLCanvas among the bases, because list() reads its
// finished choice while the canvas is being constructed. The scene is made before the handlers are
// bound, since the mouse handlers use it without a null check.
PatchWindow::PatchWindow(TrunelInstance* instance, TrunelGroup* group, wxWindow* parent,
                         const std::vector<int>& attributes)
    : ChosenGLAttributes(attributes),
      wxGLCanvas(parent, wxID_ANY, list(), wxDefaultPosition, wxDefaultSize, 0, "Patchbay"),
      instance(instance), group(group),
      policy(Prefs::readIntOr("GL.maxFPS", 30), Prefs::readIntOr("GL.timedRefresh", 0) == 1),
      hoverClock(clockRate(Prefs::readIntOr("GL.maxMouseFPS", 30))), tickTimer(this, tickTimerId),
      retriggerTimer(this, retriggerTimerId)
{
    logInfo("Patchbay::Patchbay in");
    wheelAsZoom = Prefs::readIntOr("UI.mouseWheelAsZoom", 1) == 1;
    logInfo("Patchbay::Patchbay in 1");
    logInfo("Patchbay::Patchbay in 2");
    logInfo("Patchbay::Patchbay in 3");
    scene = std::make_unique<Scene>(instance, group);
    // Empty until the first frame populates it.
    scene->reset(group);
    scene->setPixelScale(1.0f);
    scene->setRenamePrompt([this](const std::string& current, std::string& entered)
                           { return askNewName(current, entered); });
    logInfo("Patchbay::Patchbay in 4");
    Bind(wxEVT_PAINT, &PatchWindow::onPaint, this);
    Bind(wxEVT_SIZE, &PatchWindow::onSize, this);
    Bind(wxEVT_ERASE_BACKGROUND, &PatchWindow::onEraseBackground, this);
    Bind(wxEVT_TIMER, &PatchWindow::onTimer, this);
    Bind(wxEVT_LEFT_DOWN, &PatchWindow::onLeftDown, this);
    Bind(wxEVT_LEFT_UP, &PatchWindow::onLeftUp, this);
    Bind(wxEVT_LEFT_DCLICK, &PatchWindow::onDoubleClick, this);
    Bind(wxEVT_MIDDLE_DCLICK, &PatchWindow::onDoubleClick, this);
    Bind(wxEVT_MIDDLE_DOWN, &PatchWindow::onMiddleDown, this);
    Bind(wxEVT_MIDDLE_UP, &PatchWindow::onMiddleUp, this);
    Bind(wxEVT_RIGHT_DOWN, &PatchWindow::onRightDown, this);
    Bind(wxEVT_RIGHT_UP, &PatchWindow::onRightUp, this);
    Bind(wxEVT_MOTION, &PatchWindow::onMotion, this);
    Bind(wxEVT_MOUSEWHEEL, &PatchWindow::onWheel, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &PatchWindow::onCaptureLost, this);
    // Menu events carry toolkit ids, so bindings convert with toolkitMenuId and handlers that need
    // the window's own number convert back with windowMenuId. Both ends of a range are included.
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { selectAll(); }, toolkitMenuId(selectAllId));
    Bind(
        wxEVT_MENU, [this](wxCommandEvent& event) { onAddTrunelMenu(windowMenuId(event.GetId())); },
        toolkitMenuId(MenuId::addTypeFirst), toolkitMenuId(MenuId::addTypeLast));
    Bind(
        wxEVT_MENU, [this](wxCommandEvent& event) { onReplace(windowMenuId(event.GetId())); },
        toolkitMenuId(MenuId::replaceTypeFirst), toolkitMenuId(MenuId::replaceTypeLast));
    Bind(
        wxEVT_MENU, [this](wxCommandEvent& event) { onReplace(windowMenuId(event.GetId())); },
        toolkitMenuId(MenuId::reinit));
    Bind(
        wxEVT_MENU, [this](wxCommandEvent& event) { onSelectionCommand(windowMenuId(event.GetId())); },
        toolkitMenuId(MenuId::rename), toolkitMenuId(MenuId::monitor));
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { hideAllEditors(); }, toolkitMenuId(hideAllEditorsId));
    // The commands that onModuleCommand handles; a single command is a range with equal ends. A
    // new id has no effect in this window until one of the bindings covers it.
    const std::pair<int, int> moduleRanges[] = {{MenuId::groupSelected, MenuId::saveShownGroup},
                                                {MenuId::saveSelectedGroup, MenuId::shownGroupProperties},
                                                {MenuId::expand, MenuId::distributeVertically},
                                                {MenuId::polyphonicAdapter, MenuId::polyphonicAdapter},
                                                {MenuId::oneSampleAdapter, MenuId::replaceWithPaste},
                                                {MenuId::changeColour, MenuId::factorLast},
                                                {MenuId::useFades, MenuId::bypass}};
    for (const auto& [first, last] : moduleRanges)
        Bind(
            wxEVT_MENU, [this](wxCommandEvent& event) { onModuleCommand(windowMenuId(event.GetId())); },
            toolkitMenuId(first), toolkitMenuId(last));
    const std::pair<int, int> routingRanges[] = {{MenuId::workerFirst, MenuId::workerLast},
                                                 {MenuId::controlFromMIDIFirst, MenuId::oscLast},
                                                 {MenuId::unsync, MenuId::unsync}};
    for (const auto& [first, last] : routingRanges)
        Bind(
            wxEVT_MENU, [this](wxCommandEvent& event) { onRoutingCommand(windowMenuId(event.GetId())); },
            toolkitMenuId(first), toolkitMenuId(last));
    // The accelerators raise wxEVT_MENU, so F2 and Ctrl+A arrive the same way as a choice from a
    // menu.
    wxAcceleratorEntry keys[2];
    keys[0].Set(wxACCEL_NORMAL, WXK_F2, toolkitMenuId(renameId));
    keys[1].Set(wxACCEL_CTRL, 'A', toolkitMenuId(selectAllId));
    SetAcceleratorTable(wxAcceleratorTable(2, keys));
    // wxWidgets deletes the drop target together with the window, which is why a bare new is
    // enough here and why the callbacks may capture this.
    SetDropTarget(new PatchbayDropTarget(
        instance, [this] { makeCurrent(); }, [this](const std::string& text) { showError(text); }));
    SetFocus();
    tickTimer.Start(tickMs);
    // From here on the factory, and further down the instance, hold a pointer to this window; each
    // registration needs its counterpart in the destructor.
    Factory::instance().addFactoryListener(this);
    buildMenus();
    std::ostringstream address;
    address << static_cast<const void*>(this);
    logInfo("Patchbay::Patchbay " + address.str());
    if (instance)
        instance->addGuiIdleListener(this);
    modalDialog = false;
}

// The context is made current before the scene goes, so that objects which free GL resources while
// being destroyed reach the right context. SetCurrent is called directly because makeCurrent
// refuses a window that is not on screen. The instance's patchbay pointer is cleared only if it
// still names this window; another window that has taken the place stays registered.
PatchWindow::~PatchWindow()
{
    if (HasCapture())
        ReleaseMouse();
    if (context)
        SetCurrent(*context);
    if (instance)
    {
        instance->removeGuiIdleListener(this);
        if (instance->getPatchbay() == this)
            instance->setPatchbay(nullptr);
    }
    if (Factory* factory = Singleton<Factory>::exists() ? Factory::get() : nullptr)
        factory->removeFactoryListener(this);
    scene.reset();
    tickTimer.Stop();
    retriggerTimer.Stop();
    group = nullptr;
}

// The flag is set along with the refresh because a paint event alone does not tell onPaint that
// the content changed; the flag goes to the policy and survives a paint that draws nothing.
void PatchWindow::requestRefresh()
{
    redrawFlag = true;
    Refresh(true);
}

// With GL set up but the window hidden, for example, current is false: the scene stays empty and
// populatePending makes prepareScene fill it before the next frame.
void PatchWindow::setGroup(TrunelGroup* shown)
{
    group = shown;
    // Bodies measure their names with the fonts, whose glyphs live in the context.
    const bool current = makeCurrent();
    scene->reset(shown);
    // While GL is pending the first frame populates; without a current
    // context the next frame does.
    populatePending = !glPending && !current;
    if (!glPending && current)
        scene->populate();
    requestRefresh();
}

// Rebuilds a module's channels and keeps the links that still have both ends. The order matters:
// links are copied and taken out of the model, cables and bodies leave the scene, the channels are
// rebuilt, the bodies are made again, and then each link is renumbered and restored. The model
// part runs whichever group is shown; the scene part needs the module's parent to be the shown
// group, GL set up and the context current. A null module or one without a parent group changes
// nothing.
void PatchWindow::rebuildTrunelConnections(Trunel* module)
{
    TrunelGroup* parent = module ? module->getParentGroup() : nullptr;
    if (!parent)
        return;
    const bool shown = parent == group && !glPending && makeCurrent();
    // The links are gathered before the first unlink, so the loop does not walk a list that
    // unlinking changes, and the same copy drives the relinking at the end.
    TrunelGroup::LinkList links;
    parent->getLinksOf(module->getUID(), links);
    bool cableRemoved = false;
    for (const TrunelLink& link : links)
    {
        parent->unlinkTrunels(link, true);
        if (!shown)
            continue;
        if (Cable* cable = scene->findCableForLink(link))
        {
            // removeChild only detaches the object and hands it back, so it has to be deleted
            // here.
            delete scene->removeChild(cable);
            cableRemoved = true;
        }
    }
    bool bodyRemoved = false;
    double width = 100.0, height = 20.0;
    Vec3f at;
    if (shown)
    {
        // The module may have several bodies. All of them go, and the size and place of the last
        // one visited serve for the new ones; the starting 100 by 20 is never used for a body,
        // since bodies are made again only if one was removed.
        std::vector<Body*> bodies;
        scene->collectBodiesOf(module, bodies);
        for (Body* body : bodies)
        {
            width = body->getWidth();
            height = body->getHeight();
            at = body->getPosition();
            delete scene->removeChild(body);
            bodyRemoved = true;
        }
    }
    // auto without a reference copies the lists, so the old numbering outlives rebuildChannels and
    // remap can compare against it.
    const auto oldInputs = module->getChannelList(ChannelDirectionInput);
    const auto oldOutputs = module->getChannelList(ChannelDirectionOutput);
    if (auto* plugin = dynamic_cast<ChannelRebuild*>(module))
        plugin->rebuildChannels();
    if (shown && bodyRemoved)
        createTrunelBodies(scene.get(), module, std::trunc(width), std::trunc(height),
                           Vec3f(std::trunc(at.x), std::trunc(at.y), std::trunc(at.z)));
    // The new channel of the same kind and number among its kind, or -1.
    auto remap = [](const Trunel::ChannelList& before, const Trunel::ChannelList& after, uint32_t position)
    {
        // A position beyond the old list gives -1 and so drops the link. Otherwise kind and index
        // identify the channel: if old position 3 was index 1 of its kind and the rebuild puts one
        // channel of another kind ahead of it, the match now sits at position 4, and 4 is
        // returned.
        if (position >= before.size())
            return -1;
        for (const ChannelEntry& entry : after)
            if (entry.kind == before[position].kind && entry.index == before[position].index)
                return entry.position;
        return -1;
    };
    // Each link is a copy because its channel numbers are rewritten. The two tests are separate
    // since both hold for a module linked to itself. A link whose channel has vanished at either
    // end is skipped and so stays removed.
    for (TrunelLink link : links)
    {
        if (link.destinationId == module->getUID())
        {
            const int32_t channel =
                remap(oldInputs, module->getChannelList(ChannelDirectionInput), link.destinationChannel);
            if (channel < 0)
                continue;
            link.destinationChannel = static_cast<uint32_t>(channel);
        }
        if (link.sourceId == module->getUID())
        {
            const int32_t channel =
                remap(oldOutputs, module->getChannelList(ChannelDirectionOutput), link.sourceChannel);
            if (channel < 0)
                continue;
            link.sourceChannel = static_cast<uint32_t>(channel);
        }
        // The model comes first: a cable is drawn only for a link that linkTrunels accepts, and
        // only if cables of this module were in the scene before.
        if (parent->linkTrunels(link, true) && shown && cableRemoved)
            new Cable(scene.get(), link);
    }
    module->setUseFades(true);
    module->setMode(0, false);
    requestRefresh();
}

// Keeps the last click in scaled pixels for addTrunel and the menu commands; at a pixel scale of
// 2, window x 150 is stored as 300.
void PatchWindow::storePosition(const wxMouseEvent& event)
{
    lastMouseX = static_cast<int>(event.GetX() * scene->getPixelScale());
    lastMouseY = static_cast<int>(event.GetY() * scene->getPixelScale());
}

// Refresh queues a paint event and does not draw here, so several calls in one handler lead to one
// paint. Unlike requestRefresh it does not ask for the background to be erased.
void PatchWindow::repaintNow()
{
    redrawFlag = true;
    Refresh(false);
}

// The focus is taken so that key presses come to this window, and the capture so that a drag goes
// on when the pointer leaves it. onMotion relies on the capture: without it, movement with the
// button down is ignored.
void PatchWindow::onLeftDown(wxMouseEvent& event)
{
    SetFocus();
    if (!HasCapture())
        CaptureMouse();
    makeCurrent();
    storePosition(event);
    scene->onMouse(record(event));
    repaintNow();
    updateEditCommands();
}

void PatchWindow::onLeftUp(wxMouseEvent& event)
{
    if (HasCapture())
        ReleaseMouse();
    makeCurrent();
    storePosition(event);
    scene->onMouse(record(event));
    repaintNow();
    updateEditCommands();
}

void PatchWindow::onDoubleClick(wxMouseEvent& event)
{
    makeCurrent();
    scene->onMouse(record(event));
    repaintNow();
}

// The middle button neither stores the position nor asks for a repaint. What the drag changes is
// redrawn through onMotion.
void PatchWindow::onMiddleDown(wxMouseEvent& event)
{
    if (!HasCapture())
        CaptureMouse();
    makeCurrent();
    scene->onMouse(record(event));
}

void PatchWindow::onMiddleUp(wxMouseEvent& event)
{
    if (HasCapture())
        ReleaseMouse();
    makeCurrent();
    scene->onMouse(record(event));
}

void PatchWindow::onRightDown(wxMouseEvent& event)
{
    makeCurrent();
    storePosition(event);
    scene->onMouse(record(event));
    // A right click on an unselected body makes it the sole selection, so the menu that opens on
    // release acts on what was clicked. A click on a selected body leaves the selection alone, so
    // a command can still apply to several bodies.
    if (Body* hovered = scene->findHoveredBody(); hovered && !hovered->isSelected())
    {
        scene->unselectAll();
        hovered->setSelected(true);
    }
    repaintNow();
    updateEditCommands();
}

// Movement with the left or middle button down counts as a drag only while this window has the
// capture, that is, when the press began here. Drags are passed on unthrottled; hovering is
// limited by hoverClock, because movement events can come far more often than a highlight needs to
// change. Nothing is handled while a modal dialog is open.
void PatchWindow::onMotion(wxMouseEvent& event)
{
    if (modalDialog)
        return;
    bool redraw = false;
    if (event.LeftIsDown() || event.MiddleIsDown())
    {
        if (!HasCapture())
            return;
        makeCurrent();
        redraw = scene->onDrag(record(event));
    }
    else
    {
        if (!hoverClock.periodElapsed())
            return;
        makeCurrent();
        redraw = scene->onHover(record(event));
    }
    if (redraw)
        repaintNow();
}

void PatchWindow::onWheel(wxMouseEvent& event)
{
    bool acted = false;
    // acted and step are separate results: with wheel zoom off an acting notch gives step 0 and
    // still repaints, while a notch that does not act returns before the context is touched.
    const double step = wheel.onWheel(event.GetWheelRotation(), event.GetWheelDelta(), wheelAsZoom, acted);
    if (!acted)
        return;
    makeCurrent();
    if (step != 0.0)
        scene->zoomBy(step);
    repaintNow();
}

// wxWidgets expects a window that captures the mouse to handle this event and raises an assertion
// if it does not.
void PatchWindow::onCaptureLost(wxMouseCaptureLostEvent&)
{
    // The capture is gone already; a release that never comes ends nothing.
    repaintNow();
}

// Creates a module at the stored mouse position and submits it as a command. An exception from the
// factory is shown to the user and logged; a null result is only logged. In both cases the
// selection and the stored position stay as they were.
void PatchWindow::addTrunel(const std::string& typeId, int dx, int dy)
{
    Trunel* module = nullptr;
    try
    {
        module = Factory::instance().createTrunel(instance, typeId, std::string());
    }
    catch (const InstantiationException& e)
    {
        const std::string text = translate("Cannot create trunel") + "\n" + e.what();
        if (errorBox)
            errorBox(text);
        else
            wxMessageBox(wxString::FromUTF8(text), "Error", wxOK | wxICON_ERROR, GetParent());
        logError("addTrunel: cannot create trunel " + typeId + " " + e.what());
        return;
    }
    if (!module)
    {
        logError("addTrunel: cannot create trunel " + typeId);
        return;
    }
    makeCurrent();
    // The scene point includes the current pan, which is taken off so that the stored geometry
    // does not depend on how the view is scrolled: a point at x 250 under a pan of 50 is stored as
    // 200.
    const Vec3f at = scene->unprojectPoint(lastMouseX, lastMouseY);
    const Vec3f pan = scene->getPan();
    module->setGeometry(Geometry{at.x - pan.x, at.y - pan.y, 0.0f, 0.0f}, 0);
    scene->unselectAll();
    // The command receives the module as a raw pointer. Without an instance, a group or a
    // processor nothing would take the module over, so it is deleted here.
    if (instance && group && instance->getCommandProcessor())
        instance->getCommandProcessor()->submit(std::make_unique<AddTrunelCommand>(*group, module, *instance),
                                                true);
    else
        delete module;
    // Lets a caller add several modules in a row without stacking them: with dx and dy of 20, the
    // next one lands 20 pixels further along each axis. The menu command passes 0 for both.
    lastMouseX += dx;
    lastMouseY += dy;
}

// Menu bar items are looked up before they are enabled, since wxMenuBar asserts on an id it does
// not contain. Cut and copy in the bar are set even before the selection menu exists; paste in the
// bar waits until that menu holds all four edit entries.
void PatchWindow::updateEditCommands()
{
    const EditCommandStates states = editCommandStates(scene->countSelected(), getClipboard());
    auto* frame = dynamic_cast<wxFrame*>(GetParent());
    wxMenuBar* bar = frame ? frame->GetMenuBar() : nullptr;
    if (bar)
        for (int id : {EditMenuId::cut, EditMenuId::copy})
            if (bar->FindItem(id))
                bar->Enable(id, states.cutCopyDelete);
    if (!selectionSink)
        return;
    for (int id : {MenuId::paste, MenuId::cut, MenuId::copy, MenuId::deleteSelection})
        if (!selectionSink->has(id))
            return;
    for (int id : {MenuId::cut, MenuId::copy, MenuId::deleteSelection})
        selectionSink->enable(id, states.cutCopyDelete);
    if (bar && bar->FindItem(EditMenuId::paste))
        bar->Enable(EditMenuId::paste, states.paste);
    selectionSink->enable(MenuId::paste, states.paste);
}

void PatchWindow::selectAll()
{
    scene->selectAllObjects();
    repaintNow();
    updateEditCommands();
}

void PatchWindow::hideAllEditors()
{
    if (group)
        hideEditors(*group);
}

// Glyphs live in the GL context, so nothing is reloaded while the window is hidden or has no
// usable context.
void PatchWindow::reloadFonts()
{
    if (!scene || !makeCurrent())
        return;
    scene->reloadFonts();
}

void PatchWindow::refreshCustomColours()
{
    if (scene)
        scene->refreshCustomColour();
}

// Catches redraw requests that come from the instance and not from a handler here. A change of the
// factory's types is held back while a popup is open, because rebuildMenus destroys the canvas
// menu that may be on screen; typesChanged stays set until a later idle pass can act on it.
void PatchWindow::onGuiIdle(double)
{
    const bool request = instance && instance->isRedrawRequested();
    if (RedrawPolicy::repaintOnIdle(redrawFlag, request))
        Refresh(true);
    if (typesChanged && !popupOpen)
    {
        rebuildMenus();
        typesChanged = false;
    }
}

std::vector<TrunelDescription> PatchWindow::types()
{
    std::vector<TrunelDescription> list;
    if (Singleton<Factory>::exists())
        Factory::get()->getDescriptions(list);
    return list;
}

// Each sink works on the raw pointer of its menu, so the menu has to exist first and must outlive
// the sink. Cut and copy start disabled because nothing is selected yet.
void PatchWindow::buildMenus()
{
    const std::vector<TrunelDescription> list = types();
    canvasMenu = std::make_unique<wxMenu>();
    canvasSink = std::make_unique<WxMenuSink>(canvasMenu.get());
    menus.buildCanvasMenu(*canvasSink, list);
    canvasSink->enable(MenuId::cut, false);
    canvasSink->enable(MenuId::copy, false);
    selectionMenu = std::make_unique<wxMenu>();
    selectionSink = std::make_unique<WxMenuSink>(selectionMenu.get());
    menus.buildSelectionMenu(*selectionSink, list, workerCount());
}

void PatchWindow::rebuildMenus()
{
    const std::vector<TrunelDescription> list = types();
    // The sink goes before the menu it points to is replaced. The selection menu, in contrast, is
    // kept and updated in place through its existing sink.
    canvasSink.reset();
    canvasMenu = std::make_unique<wxMenu>();
    canvasSink = std::make_unique<WxMenuSink>(canvasMenu.get());
    menus.rebuild(*canvasSink, *selectionSink, list);
    // The new canvas menu knows nothing of the earlier state, so cut and copy are set again from
    // the present selection.
    const bool anySelected = scene && scene->countSelected() > 0;
    canvasSink->enable(MenuId::cut, anySelected);
    canvasSink->enable(MenuId::copy, anySelected);
    ++menuRebuilds;
}

wxMenu* PatchWindow::getCanvasMenu() const
{
    return canvasMenu.get();
}

wxMenu* PatchWindow::getSelectionMenu() const
{
    return selectionMenu.get();
}

// The prompt is copied to renamePrompt for the menu commands before it is moved into the scene, so
// both use the same one. An empty prompt brings back the built-in dialog.
void PatchWindow::setRenamePrompt(RenamePrompt prompt)
{
    renamePrompt = prompt;
    if (prompt)
        scene->setRenamePrompt(std::move(prompt));
    else
        scene->setRenamePrompt([this](const std::string& current, std::string& entered)
                               { return askNewName(current, entered); });
}

// entered is written only on OK; after a cancel the caller's text is unchanged and the result is
// false.
bool PatchWindow::askNewName(const std::string& current, std::string& entered)
{
    RenameDialog dialog(this, wxString::FromUTF8(current));
    if (dialog.ShowModal() != wxID_OK)
        return false;
    entered = dialog.getValue().utf8_string();
    return true;
}

void PatchWindow::showError(const std::string& text)
{
    if (errorBox)
        errorBox(text);
    else
        wxMessageBox(wxString::FromUTF8(text), "Error", wxOK | wxICON_ERROR, GetParent());
}

void PatchWindow::onRightUp(wxMouseEvent& event)
{
    showContextMenu(event.GetPosition());
}

// An empty selection opens the canvas menu, anything else the selection menu, each prepared for
// the present state just before it is shown. The click position is stored first, so that a module
// added from the menu appears where the menu was opened. popupOpen stays set until the chosen
// command has run, which keeps onGuiIdle from rebuilding the menus while the popup or a dialog of
// that command runs its own event loop.
void PatchWindow::showContextMenu(const wxPoint& at)
{
    popupOpen = true;
    makeCurrent();
    lastMouseX = static_cast<int>(at.x * scene->getPixelScale());
    lastMouseY = static_cast<int>(at.y * scene->getPixelScale());
    SelectionMenuContext setup;
    scene->collectSelected(setup.selection);
    wxMenu* shown = nullptr;
    if (setup.selection.empty())
    {
        menus.prepareCanvasMenu(*canvasSink, group);
        shown = canvasMenu.get();
    }
    else
    {
        setup.shownGroup = group;
        setup.workers = workerCount();
        setup.syncSources = instance ? instance->getSyncSourceManager() : nullptr;
        setup.oscTargets = getOSCTargetList();
        menus.prepareSelectionMenu(*selectionSink, setup);
        shown = selectionMenu.get();
    }
    int chosen = wxID_NONE;
    // A popupChooser takes the place of the blocking popup and returns the window's own id, so its
    // result is not converted.
    if (popupChooser)
        chosen = popupChooser(*shown, at);
    else
    {
        const ModalLoops::Scope seen(ModalLoops::popDown(*shown));
        chosen = windowMenuId(GetPopupMenuSelectionFromUser(*shown, at));
    }
    // The choice is sent as an ordinary menu event, so it takes the same path through the
    // constructor's bindings as an accelerator does. wxID_NONE means that nothing was chosen.
    if (chosen != wxID_NONE)
    {
        wxCommandEvent command(wxEVT_MENU, toolkitMenuId(chosen));
        command.SetEventObject(this);
        GetEventHandler()->ProcessEvent(command);
    }
    requestRefresh();
    updateEditCommands();
    popupOpen = false;
}

// Made afresh for each command, so it carries the group, mouse position and prompts of that
// moment. It points to pasteCount and menus in this window and its callbacks capture this, so it
// must not be kept beyond the window's life.
MenuCommandContext PatchWindow::commandContext()
{
    MenuCommandContext made;
    made.scene = scene.get();
    made.instance = instance;
    made.group = group;
    made.pasteCount = &pasteCount;
    made.lastMouseX = lastMouseX;
    made.lastMouseY = lastMouseY;
    made.makeCurrent = [this] { makeCurrent(); };
    made.updateEditCommands = [this] { updateEditCommands(); };
    made.errorBox = [this](const std::string& text) { showError(text); };
    made.rename = renamePrompt;
    if (!made.rename)
        made.rename = [this](const std::string& current, std::string& entered)
        { return askNewName(current, entered); };
    made.isPlaying = [this]
    {
        return instance && Singleton<DeviceManager>::exists() &&
               Singleton<DeviceManager>::get()->isPlaying(instance, true);
    };
    made.openMonitor = monitorOpener;
    if (!made.openMonitor)
        made.openMonitor = [this](Trunel& module, const MonitorChannels& counts, int& x, int& y)
        {
            const CanvasServices* services = getCanvasServices();
            if (services && services->openMonitor)
                services->openMonitor(this, module, counts, x, y);
        };
    made.addTrunel = [this](const std::string& typeId) { addTrunel(typeId, 0, 0); };
    // The toolkit dialogs are made on first need and then kept; dialogs set from outside take
    // precedence and are not owned through toolkitDialogs.
    if (!dialogs && !toolkitDialogs)
        toolkitDialogs = std::make_unique<WxCanvasDialogs>(this);
    made.dialogs = dialogs ? dialogs : toolkitDialogs.get();
    made.menus = &menus;
    made.setModalDialog = [this](bool open) { setModalDialog(open); };
    return made;
}

void PatchWindow::onSelectionCommand(int id)
{
    MenuCommandContext context = commandContext();
    canvas::onSelectionCommand(id, context);
}

void PatchWindow::onAddTrunelMenu(int id)
{
    MenuCommandContext context = commandContext();
    canvas::onAddTrunelMenu(id, context, types());
}

void PatchWindow::onReplace(int id)
{
    MenuCommandContext context = commandContext();
    canvas::onReplace(id, context, types());
}

// The unchecked cast holds because the constructor installs a PatchbayDropTarget; installing
// another kind of target would break it.
PatchbayDropTarget* PatchWindow::getPatchDropTarget() const
{
    return static_cast<PatchbayDropTarget*>(GetDropTarget());
}

void PatchWindow::onModuleCommand(int id)
{
    MenuCommandContext context = commandContext();
    canvas::onModuleCommand(id, context);
}

// One handler serves several id ranges, so the id decides which command function runs. An id that
// falls in none of the tested ranges does nothing, even if a binding delivers it here.
void PatchWindow::onRoutingCommand(int id)
{
    MenuCommandContext context = commandContext();
    if (id >= MenuId::workerFirst && id <= MenuId::workerLast)
        canvas::onMPAssign(id, context);
    else if (id == MenuId::unsync || (id >= MenuId::syncFirst && id <= MenuId::syncLast))
        canvas::onSyncTo(id, context);
    else if (id >= MenuId::feedbackFirst && id <= MenuId::feedbackLast)
        canvas::onMIDIFeedback(id, context);
    else if (id >= MenuId::oscFirst && id <= MenuId::oscLast)
        canvas::onSendToOSC(id, context);
    else if (id >= MenuId::controlFromMIDIFirst && id <= MenuId::controlFromMIDILast)
        canvas::onControlFromMIDI(id, context);
}

// Mode numbers follow the menu ids: mode 2 runs the command MenuId::processing + 2, just as if it
// had been chosen from the menu.
void PatchWindow::setProcessingMode(int mode)
{
    onModuleCommand(MenuId::processing + mode);
}

// Returns false without a repaint when the scene has no use for the key, so the caller can tell
// that it was not handled.
bool PatchWindow::onSceneKey(const KeyEvent& key)
{
    makeCurrent();
    if (!scene->onKey(key))
        return false;
    repaintNow();
    updateEditCommands();
    return true;
}

void PatchWindow::onTimer(wxTimerEvent& event)
{
    // The paint that was put off left redrawFlag set, so a plain refresh is enough to try again.
    if (event.GetId() == retriggerTimerId)
    {
        Refresh(false);
        return;
    }
    // The lowest bit of the counter gives 0, 1, 0, 1, so with a tick of 300 ms a full blink takes
    // 600 ms.
    if (scene)
        scene->setBlinkPhase(static_cast<int>(tickCounter & 1u));
    ++tickCounter;
    if (policy.refreshOnTick())
        requestRefresh();
}

// Skip lets the toolkit's own size handling run as well. Before GL is set up nothing else is
// needed, because prepareScene reads the client size for the first frame. Afterwards resized is
// set even when the context cannot be made current, so the policy still learns of the change.
void PatchWindow::onSize(wxSizeEvent& event)
{
    event.Skip();
    if (glPending)
        return;
    const wxSize size = GetClientSize();
    if (context && makeCurrent())
        scene->resize(size.GetWidth(), size.GetHeight());
    resized = true;
    Refresh(false);
}

// Gathers the window's state and leaves the decision to the policy. The flags are cleared only
// after a frame has been drawn, so a request that meets a refusal, a hidden window or a loading
// instance is not lost.
void PatchWindow::onPaint(wxPaintEvent&)
{
    // Always begin the paint; a refused frame is drawn by the re-trigger.
    wxPaintDC dc(this);
    PaintState state;
    state.redrawFlag = redrawFlag;
    state.instanceRequest = instance && instance->isRedrawRequested();
    state.resized = resized;
    state.inTimerCycle = instance && instance->isInTimerCycle();
    state.glPending = glPending;
    switch (policy.onPaint(state))
    {
    case PaintAction::Skip:
        return;
    case PaintAction::ArmRetrigger:
        // A running timer is left alone; starting it again with each refused paint would keep
        // pushing the frame back.
        if (!retriggerTimer.IsRunning())
            retriggerTimer.StartOnce(policy.retriggerDelayMs());
        return;
    case PaintAction::Draw:
        break;
    }
    if (!makeCurrent() || (instance && instance->isLoading()))
        return;
    // Remembered here because prepareScene clears glPending.
    const bool settingUp = glPending;
    if (!prepareScene())
        return;
    scene->renderFrame();
    glFlush();
    SwapBuffers();
    // The frame that set up GL leaves the flags, so the next idle pass draws again.
    if (!settingUp)
    {
        if (instance && instance->isRedrawRequested())
            instance->clearRedrawRequest();
        redrawFlag = false;
    }
    resized = false;
    ++framesDrawn;
}

// Makes the context on first use and is called before anything that may touch GL. It gives false
// while the window is not on screen, which a GL canvas on X11 has to be before its context can be
// used. A context that fails its check is dropped, so the next call tries again.
bool PatchWindow::makeCurrent()
{
    if (!IsShownOnScreen())
        return false;
    if (!context)
    {
        // A legacy context: the fixed-function pipeline the objects draw with.
        context = std::make_unique<wxGLContext>(this);
        if (!context->IsOK())
        {
            context.reset();
            return false;
        }
    }
    return SetCurrent(*context);
}

// Expects the context to be current. The first call that has a group sets up GL, then fills the
// scene, as bodies need the fonts to measure their names, and last applies the size that onSize
// passed over until now. Later calls only make up for a fill that setGroup had to postpone. False
// means there is no group to draw yet.
bool PatchWindow::prepareScene()
{
    if (!glPending)
    {
        if (populatePending)
            scene->populate();
        populatePending = false;
        return true;
    }
    if (!group)
        return false;
    scene->initGL();
    scene->populate();
    glPending = false;
    const wxSize size = GetClientSize();
    scene->resize(size.GetWidth(), size.GetHeight());
    return true;
}

// Draws a frame of its own and reads it from the back buffer without swapping, so the result does
// not depend on what is on screen. As usual in GL, y counts from the bottom and the first row
// returned is the lowest. On failure rgb is left untouched.
bool PatchWindow::readPixels(int x, int y, int width, int height, std::vector<unsigned char>& rgb)
{
    if (!makeCurrent() || !prepareScene())
        return false;
    scene->renderFrame();
    glFinish();
    glReadBuffer(GL_BACK);
    // Rows are written without padding to match the buffer: 5 pixels take 15 bytes, while the
    // default alignment of 4 would place rows 16 bytes apart and write past the end of rgb.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    rgb.assign(static_cast<size_t>(width) * height * 3, 0);
    glReadPixels(x, y, width, height, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    return true;
}

// Costs a whole frame per call, so readPixels is the better choice for an area.
bool PatchWindow::readPixel(int x, int y, unsigned char rgb[3])
{
    std::vector<unsigned char> pixel;
    if (!readPixels(x, y, 1, 1, pixel))
        return false;
    std::copy(pixel.begin(), pixel.end(), rgb);
    return true;
}

} // namespace zentor::canvas
