/*
 * Builds and runs the editor window of one module: tool bars for preset, mode, sync and learn
 * commands above a scrolled area with the panel the module creates. Parameter changes reach the
 * window as marks: a changed id is put into a table the module keeps, and the idle call drains it,
 * updating the bars for negative ids and the panel for the others. User commands go the other way,
 * from the bound handlers into the module, which then announces the new value. A close by the user
 * only clears the module's open flag; the real teardown is shutDown, which has to run while the
 * module lives and does its work once. The host functions at the end pass the module's requests to
 * the window and accept a null container.
 */
#include "gui/framework/GUIContainer.h"

#include "engine_records/TrunelContext.h"
#include "foundation/Prefs.h"
#include "foundation/SettingsKeys.h"
#include "foundation/Singleton.h"
#include "foundation/Translation.h"
#include "gui/framework/ContainedGUI.h"
#include "gui/framework/DisplayLayout.h"
#include "gui/framework/EditorFrameParts.h"
#include "gui/framework/EditorWindowSizing.h"
#include "gui/framework/ParameterDialogs.h"
#include "gui/widgets/Choice.h"
#include "gui/widgets/EntryDialogs.h"
#include "gui/widgets/StaticText.h"
#include "gui/widgets/ZButton.h"
#include "gui/widgets/ZPullUpButton.h"
#include "gui/widgets/ZToggleButton.h"
#include "gui/widgets/ZToolBar.h"
#include "model/groups/TrunelGroup.h"
#include "model/module/Trunel.h"
#include "model/parameters/Parameter.h"
#include "model/parameters/PresetFileService.h"
#include "model/sync/SyncSource.h"
#include "platform/dialogs/FileDialogHost.h"

#include <wx/menu.h>
#include <wx/scrolwin.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statusbr.h>

#include <algorithm>
#include <climits>
#include <cmath>

namespace zentor
{

namespace
{

// The translated text is read as UTF-8; the plain wxString constructor would take it in the
// current locale's encoding.
wxString tr(const char* text)
{
    return wxString::FromUTF8(translate(text));
}

// The dialog shows the text before the bar and filters by the pattern after it. savePresets
// proposes a file name with the same extension.
const char* const kPresetsWildcard = "Trunel Presets files (*.tprs)|*.tprs";

// The ids of the module's parameters bound the marks table, with room for
// parameters a module adds while its editor is open.
void parameterIdRange(Trunel& module, int32_t& lowest, int32_t& highest)
{
    ParameterList list;
    module.collectParameters(list);
    // These starting values hold even for a module without parameters: ids from -16 up to 63 + 64
    // = 127. A largest id of 100 gives a table up to 164.
    lowest = -16;
    highest = 63;
    for (Parameter* parameter : list)
    {
        lowest = std::min(lowest, parameter->getId());
        highest = std::max(highest, parameter->getId());
    }
    // The sum is formed only where it fits in 32 bits; close to the limit the range simply ends at
    // INT32_MAX.
    highest = highest < INT32_MAX - 64 ? highest + 64 : INT32_MAX;
}

using editor_frame::fitBar;
using editor_frame::intValue;

// The scrolled area around the panel. Its extent is rounded up to whole
// scroll steps, so that scrolling reaches the panel's last pixels.
class PanelViewport : public wxScrolledWindow
{
public:
    static constexpr int kStep = 10;
    // Rounds up to a multiple of kStep: 123 gives (123 + 9) / 10 * 10 = 130, while 120 stays 120.
    // The constructor sets the scroll rate to the same step, and the two have to agree.
    static int wholeSteps(int extent) { return (extent + kStep - 1) / kStep * kStep; }
    explicit PanelViewport(wxWindow* parent)
        : wxScrolledWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                           wxHSCROLL | wxVSCROLL | wxBORDER_NONE)
    {
        SetScrollRate(kStep, kStep);
    }

protected:
    // A click into a large canvas must not move the view under the pointer.
    bool ShouldScrollToChildOnFocus(wxWindow*) override { return false; }

    // Only an axis that scrolls is rounded: one scroll bar can make the
    // other axis scroll too.
    void DoSetVirtualSize(int width, int height) override
    {
        // Each scroll bar takes room from the other axis, so both tests are made twice. With a
        // room of 300 x 200, bars 15 thick and a content of 292 x 255, the width fits at first,
        // but 255 > 200 brings the vertical bar, then 292 > 285 brings the horizontal one too, and
        // the result is 300 x 260.
        const wxSize room = GetSize();
        const int across = wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, this);
        const int down = wxSystemSettings::GetMetric(wxSYS_HSCROLL_Y, this);
        bool scrollsAcross = width > room.GetWidth();
        bool scrollsDown = height > room.GetHeight() - (scrollsAcross ? down : 0);
        scrollsAcross = width > room.GetWidth() - (scrollsDown ? across : 0);
        scrollsDown = height > room.GetHeight() - (scrollsAcross ? down : 0);
        wxScrolledWindow::DoSetVirtualSize(scrollsAcross ? wholeSteps(width) : width,
                                           scrollsDown ? wholeSteps(height) : height);
    }
};

// The editors open now, in the order they opened; a new one without a
// saved place cascades from the last one shown. GUI thread.
std::vector<GUIContainer*>& openEditors()
{
    // The list holds plain pointers and owns nothing: the constructor adds a window and shutDown
    // takes it out, so no entry outlives its frame.
    static std::vector<GUIContainer*> editors;
    return editors;
}

// The usable part of the display that holds the point, or of the one under
// the parent window when there is no point.
DisplayArea displayAreaFor(wxWindow* parent, const wxPoint& at)
{
    wxPoint point = at;
    // The position (-1, -1) is the mark for no point. The middle of the parent is then used, or
    // the origin if there is no parent either.
    if (point == wxPoint(-1, -1))
    {
        point = wxPoint(0, 0);
        if (parent)
        {
            const wxRect rect = parent->GetScreenRect();
            point = wxPoint(rect.GetLeft() + rect.GetWidth() / 2, rect.GetTop() + rect.GetHeight() / 2);
        }
    }
    const DisplayLayout& layout = displayLayout();
    const int display = layout.displayFromPoint(point.x, point.y);
    // A negative index means that no display was found for the point; the first display stands in
    // for it.
    return layout.clientArea(display >= 0 ? display : 0);
}

// A saved extent is outside input: held between the window's least size and
// what the display server can make.
int savedExtent(float value, int least)
{
    constexpr int kLargest = 16384;
    // Written as a negated test so that NaN, for which each comparison is false, also ends at the
    // least size.
    if (!(value > 0.0f))
        return least;
    // The comparison with kLargest comes before the cast, because converting a float beyond the
    // range of int is undefined. With a least size of 200, a saved 150.7 gives 200, 640.9 gives
    // 640 and 1e9 gives 16384. The inner max keeps the bounds of the clamp in order if least
    // itself is above kLargest.
    return std::clamp(value >= float(kLargest) ? kLargest : int(value), least, std::max(least, kLargest));
}

} // namespace

// The order of the steps counts. The sizer exists before the bars, which add themselves to it; the
// bars exist before the panel, which may put buttons into the lower one; sizing comes after the
// panel, whose best size it needs; and the handlers are bound at the end.
GUIContainer::GUIContainer(Trunel& module, const Geometry& saved, wxWindow* parent,
                           const EditorWindowServices& services)
    : EditorFrameBase(module, services, parent, wxDefaultPosition, wxDefaultSize), module(module)
{
    // The close, move and size handlers are bound to this id, and shutDown unbinds them with the
    // same one.
    SetId(EditorWindowId::Frame);
    int32_t lowest = 0;
    int32_t highest = 0;
    parameterIdRange(module, lowest, highest);
    marks = module.openEditorMarks(lowest, highest);
    // One slot per id of the table, for the vector that onGuiIdle reuses: -16 to 127 gives 144.
    // The subtraction is done in 64 bits, since a very low and a very high id can lie further
    // apart than 32 bits hold.
    drained.reserve(static_cast<size_t>(int64_t(highest) - lowest + 1));

    applySkinBackground(this);
    wxPoint position;
    bool useDefault = false;
    // Fills position and useDefault. With useDefault set, position is not used: the size is worked
    // out for the parent's display and placeWindow looks for a place.
    checkSavedPosition(saved, position, useDefault);

    // Either flag is enough for the upper bar; buildUpperBar tests them one by one to choose its
    // controls.
    const bool upper = module.hasFlags(TrunelFlags::Presets) || module.hasFlags(TrunelFlags::RandomizeMutate);
    topSizer = new wxFlexGridSizer(1, 0, 0);
    topSizer->AddGrowableCol(0);
    if (upper)
        buildUpperBar();
    buildLowerBar();

    panel = module.createGUI(this);
    // A panel that is not a wxWindow gets no viewport. applyFirstSize then measures the bars
    // alone, and shutDown deletes the panel directly instead of through the toolkit.
    if (auto* window = dynamic_cast<wxWindow*>(panel))
    {
        // Made with the frame as its parent, as panels expect; it then moves
        // into the viewport, which scrolls what the window cannot show.
        viewport = new PanelViewport(this);
        applySkinBackground(viewport);
        window->Reparent(viewport);
        auto* fill = new wxBoxSizer(wxVERTICAL);
        fill->Add(window, 1, wxEXPAND);
        viewport->SetSizer(fill);
        topSizer->Add(viewport, 1, wxEXPAND);
        // Below the bars and any rows the panel put in the sizer itself.
        topSizer->AddGrowableRow(topSizer->GetItemCount() - 1);
    }
    // The panel may have added its own buttons to the lower bar.
    fitBar(lowerBar);
    // Made before the first sizing, because the status bar takes its height out of the frame and
    // the sizes below are client sizes.
    CreateStatusBar(1);
    SetSizer(topSizer);
    applyFirstSize(saved, useDefault ? wxPoint(-1, -1) : position);
    placeWindow(useDefault, position);
    // The window joins the list after placeWindow, which searches it for an earlier window to
    // cascade from.
    openEditors().push_back(this);

    // Bound after sizing and placing, so that move events sent during the steps above do not reach
    // onMove and write a half-made rect into the module.
    Bind(wxEVT_CLOSE_WINDOW, &GUIContainer::onClose, this, EditorWindowId::Frame);
    Bind(wxEVT_MOVE, &GUIContainer::onMove, this, EditorWindowId::Frame);
    Bind(wxEVT_SIZE, &GUIContainer::onSize, this, EditorWindowId::Frame);
    Bind(wxEVT_CHOICE, &GUIContainer::onPresetCommand, this, EditorWindowId::PresetChoice);
    Bind(wxEVT_CHOICE, &GUIContainer::onModuleBarCommand, this, EditorWindowId::ModeChoice);
    Bind(wxEVT_CHOICE, &GUIContainer::onModuleBarCommand, this, EditorWindowId::SyncChoice);
    // This binds the whole range of ids from Random to PresetSave, and the next call does the same
    // up to PresetRemove. The order of the ids in EditorWindowId therefore matters; an id in
    // between that the handler's switch does not know is ignored.
    Bind(wxEVT_MENU, &GUIContainer::onPresetCommand, this, EditorWindowId::Random,
         EditorWindowId::PresetSave);
    Bind(wxEVT_MENU, &GUIContainer::onPresetCommand, this, EditorWindowId::PresetAddCopyReadOnly,
         EditorWindowId::PresetRemove);
    Bind(wxEVT_MENU, &GUIContainer::onModuleBarCommand, this, EditorWindowId::Rename);
    Bind(wxEVT_MENU, &GUIContainer::onModuleBarCommand, this, EditorWindowId::MidiLearn);
    // From here on markParameterChanged writes marks and onGuiIdle drains them, until shutDown
    // sets the flag again.
    closing = false;
}

// Works out the opening size and the least size from one sizer by giving the viewport three
// minimum sizes in turn: zero to measure the bars, the wanted panel area to get the first window
// size, and a small one as the limit for later shrinking. A saved size then replaces the first
// one.
void GUIContainer::applyFirstSize(const Geometry& saved, const wxPoint& at)
{
    using namespace editor_sizing;
    wxSize first = wxDefaultSize;
    if (viewport)
    {
        const DisplayArea area = displayAreaFor(GetParent(), at);
        // With a minimum of zero for the viewport, the sizer reports what the bars need; the panel
        // can only have the height that they leave.
        viewport->SetMinSize(wxSize(0, 0));
        const wxSize bars = topSizer->GetMinSize();
        // The first child is the panel that the constructor moved into the viewport.
        const wxSize best = viewport->GetChildren().front()->GetBestSize();
        // The limit for the panel's first area: the display less a margin of cascade steps, with
        // the height also held to kFirstPanelHeight. The outer max calls keep it at 200 x 100 or
        // more, even if the bars fill a small display.
        const Extent cap{
            std::max(area.width - 2 * kCascadeStep, 200),
            std::max(std::min(kFirstPanelHeight, area.height - bars.GetHeight() - 4 * kCascadeStep), 100)};
        const Extent panelArea = firstPanelArea({best.GetWidth(), best.GetHeight()}, cap,
                                                wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, this));
        // Set just long enough for the sizer to add up the full window. The lower minimum that
        // follows never exceeds the area itself: a 900 x 700 area may shrink to 100 x 60, but one
        // of 80 x 40 stays at 80 x 40.
        viewport->SetMinSize(wxSize(panelArea.width, panelArea.height));
        first = topSizer->GetMinSize();
        // The user may shrink the panel's area to this; the viewport scrolls.
        viewport->SetMinSize(wxSize(std::min(panelArea.width, 100), std::min(panelArea.height, 60)));
    }
    else
        first = topSizer->GetMinSize();
    const wxSize least = topSizer->GetMinSize();
    SetMinClientSize(least);
    // Client sizes both ways: what is saved does not depend on a window
    // manager's frame.
    wxSize size = first;
    // A saved width above zero takes both saved extents, and a missing height then becomes the
    // least one. A saved height alone keeps the first width. With neither, the first size stands.
    if (saved.w > 0.0f)
        size = wxSize(savedExtent(saved.w, least.GetWidth()), savedExtent(saved.h, least.GetHeight()));
    else if (saved.h > 0.0f)
        size.SetHeight(savedExtent(saved.h, least.GetHeight()));
    size.IncTo(least);
    SetClientSize(size);
    Layout();
}

// A saved position is taken as it is. Otherwise the window is set off from the newest editor on
// screen, or centred if none is shown.
void GUIContainer::placeWindow(bool useDefault, const wxPoint& position)
{
    if (!useDefault)
    {
        Move(position);
        return;
    }
    const std::vector<GUIContainer*>& open = openEditors();
    // Walked from the back, so the newest editor is tried first; hidden ones stay in the list and
    // are passed over.
    for (auto previous = open.rbegin(); previous != open.rend(); ++previous)
        if ((*previous)->IsShown())
        {
            const wxPoint from = (*previous)->GetPosition();
            const wxSize size = GetSize();
            // The display is looked up from the earlier window's corner, so the cascade is kept to
            // the area of the display that window is on.
            const editor_sizing::Point next = editor_sizing::cascade(
                {from.x, from.y}, {size.GetWidth(), size.GetHeight()}, displayAreaFor(nullptr, from));
            Move(next.x, next.y);
            return;
        }
    centreWindow(this);
}

void GUIContainer::buildUpperBar()
{
    upperBar = new ZToolBar(this, wxID_ANY, wxDefaultPosition, wxSize(20, 22), true);
    if (module.hasFlags(TrunelFlags::Presets))
    {
        presets =
            new Choice(upperBar, EditorWindowId::PresetChoice, wxDefaultPosition, wxDefaultSize, 0, nullptr);
        presets->setControlListener(this);
        upperBar->addControl(presets);
        auto* menu = new wxMenu;
        // The items kept in presetItems are those that need an existing preset;
        // enablePresetControls turns them off while the list is empty. The Add items and Load are
        // not kept and stay usable, since they are the way to a first preset.
        presetItems[0] = menu->Append(EditorWindowId::PresetRename, tr("Rename"));
        menu->AppendSeparator();
        menu->Append(EditorWindowId::PresetAdd, tr("Add"));
        menu->Append(EditorWindowId::PresetAddN, tr("Add N"));
        menu->Append(EditorWindowId::PresetAddCopy, tr("Add Copy"));
        menu->Append(EditorWindowId::PresetAddCopyReadOnly, tr("Add Copy (read-only)"));
        menu->Append(EditorWindowId::PresetAddNCopies, tr("Add N copies"));
        menu->AppendSeparator();
        presetItems[1] = menu->Append(EditorWindowId::PresetRemove, tr("Remove"));
        menu->AppendSeparator();
        menu->Append(EditorWindowId::PresetLoad, tr("Load"));
        presetItems[2] = menu->Append(EditorWindowId::PresetSave, tr("Save"));
        menu->AppendSeparator();
        presetItems[3] = menu->Append(EditorWindowId::PresetOrganize, tr("Organize"));
        presetItems[4] = menu->Append(EditorWindowId::PresetRemoveMultiple, tr("Remove multiple"));
        presetsButton = new ZPullUpButton(upperBar, wxID_ANY, tr("Presets"), menu);
        upperBar->addButton(presetsButton);
        std::vector<std::string> names;
        module.getPresetNames(names);
        for (const std::string& name : names)
            presets->Append(wxString::FromUTF8(name));
        // The PresetNumber parameter counts from zero in list order, so its value is used directly
        // as the list index. An empty list has nothing to select and is disabled instead.
        if (names.empty())
            enablePresetControls(false);
        else
            presets->SetSelection(intValue(module.getParameter(BuiltinParameter::PresetNumber)));
        upperBar->addSpace(2, false);
    }
    if (module.hasFlags(TrunelFlags::RandomizeMutate))
    {
        upperBar->addButton(new ZButton(upperBar, EditorWindowId::Params, tr("Params"), false));
        upperBar->addButton(new ZButton(upperBar, EditorWindowId::Lock, tr("Lock"), false));
        upperBar->addButton(new ZButton(upperBar, EditorWindowId::Random, tr("Random"), false));
        upperBar->addButton(new ZButton(upperBar, EditorWindowId::Mutate, tr("Mutate"), false));
    }
    fitBar(upperBar);
    topSizer->Add(upperBar, 0, wxEXPAND | wxALIGN_CENTER_VERTICAL | wxALL, 0);
}

void GUIContainer::buildLowerBar()
{
    lowerBar = new ZToolBar(this, wxID_ANY, wxDefaultPosition, wxSize(20, 22), true);
    lowerBar->addButton(new ZButton(lowerBar, EditorWindowId::Rename, tr("Rename"), false));
    if (module.hasFlags(TrunelFlags::MidiLearn))
    {
        ParameterList exposed;
        module.collectExposedParameters(exposed);
        // The exposed parameters are looked at once, while the bar is built. A module that exposes
        // its first one later gets the learn button when a new window is built for it.
        if (!exposed.empty())
        {
            learn = new ZToggleButton(lowerBar, EditorWindowId::MidiLearn, tr("MIDI Learn"), tr("Learning"));
            lowerBar->addButton(learn);
        }
    }
    if (module.hasFlags(TrunelFlags::ProcessingMode))
        mode = editor_frame::addModeList(*lowerBar, EditorWindowId::ModeChoice, *modeModule(), this);
    // A group gets the sync list even without the FollowsSync flag: fillSyncList then hides it,
    // and ownGroupSource shows it when the group itself turns up as a source.
    if (dynamic_cast<TrunelGroup*>(&module) || module.hasFlags(TrunelFlags::FollowsSync))
    {
        sync = editor_frame::addSyncList(*lowerBar, EditorWindowId::SyncLabel, EditorWindowId::SyncChoice,
                                         150, syncCaption);
        fillSyncList();
        // Listening begins once the list and its caption exist, because ownGroupSource uses both
        // without a test. The flag lets shutDown end the listening only if it was begun.
        editor_frame::listenToSources(module, this, this, true);
        listenersRegistered = true;
    }
    fitBar(lowerBar);
    topSizer->Add(lowerBar, 0, wxEXPAND | wxALIGN_CENTER_VERTICAL | wxALL, 0);
}

void GUIContainer::fillSyncList()
{
    // A negative result means that there is no entry to select; the first one is then taken.
    const int selection = editor_frame::fillSyncEntries(*sync, module);
    if (module.hasFlags(TrunelFlags::FollowsSync))
        sync->SetSelection(selection >= 0 ? selection : 0);
    else
    {
        sync->SetSelection(0);
        sync->Hide();
        syncCaption->Hide();
    }
}

// Covers a frame the toolkit deletes without destroyContainer, for example along with its parent.
// After destroyContainer this call returns at once.
GUIContainer::~GUIContainer()
{
    shutDown();
}

// Takes the window off the module while both still exist. The panel is told first and deleted
// last, so that hookLearning can still reach it when learning ends here. Afterwards the frame is
// an empty shell that may wait for its deletion without the module.
void GUIContainer::shutDown()
{
    if (shutDownDone)
        return;
    // Set before the other steps, so that a call that leads back here in the middle of them does
    // nothing.
    shutDownDone = true;
    if (panel)
        panel->windowShown(false);
    std::vector<GUIContainer*>& open = openEditors();
    open.erase(std::remove(open.begin(), open.end(), this), open.end());
    keepRectIn(this, module);
    // The setters stop marking; a setter still marking writes into the
    // module's table, which stays.
    module.closeEditorMarks();
    // The module may hold another window by now; it is detached only if it still names this one.
    if (module.getEditorContainer() == this)
        module.detachEditor();
    // Turns off markParameterChanged, the draining in onGuiIdle and settlePanelArea, which may
    // still be queued from an earlier CallAfter.
    closing = true;
    if (listenersRegistered)
    {
        editor_frame::listenToSources(module, this, this, false);
        listenersRegistered = false;
    }
    if (learning)
    {
        toggleUp();
        stopLearning();
    }
    if (TrunelContext* context = module.getContext())
        context->removeGuiIdleListener(this);
    // The frame can outlive this call, and a late move or close event would otherwise still use
    // the module.
    Unbind(wxEVT_CLOSE_WINDOW, &GUIContainer::onClose, this, EditorWindowId::Frame);
    Unbind(wxEVT_MOVE, &GUIContainer::onMove, this, EditorWindowId::Frame);
    Unbind(wxEVT_SIZE, &GUIContainer::onSize, this, EditorWindowId::Frame);
    if (auto* window = dynamic_cast<wxWindow*>(panel))
    {
        // Taken out of the sizer first, so that no later layout of the viewport reaches a
        // destroyed window.
        viewport->GetSizer()->Detach(window);
        window->Destroy();
    }
    else
        delete panel;
    panel = nullptr;
}

// Reserves a block of consecutive ids and returns the first. With nextControlId at 100, a request
// for 3 returns 101 and leaves 103, so the next block starts at 104. A count of zero or less still
// uses up one id, so the next call gets a different one.
int GUIContainer::allocateControlIds(int count)
{
    const int first = nextControlId + 1;
    nextControlId += count > 0 ? count : 1;
    return first;
}

// Only records the id and touches no control. The refresh comes with the next onGuiIdle, so a
// parameter changed many times in between is refreshed once.
void GUIContainer::markParameterChanged(int32_t id)
{
    if (!closing)
        marks->mark(id);
}

void GUIContainer::setModuleName(const std::string& name)
{
    SetTitle(wxString::FromUTF8(name));
    if (panel)
        panel->moduleNameChanged(name);
}

// The prefix decides who answers. CONTAINER_Preset_Add appends the argument to the preset list
// here, CONTAINED_Foo goes to the panel as Foo, and other commands return false. A command with
// the first prefix counts as handled even if its name is unknown or there is no preset list.
bool GUIContainer::handleCommand(const std::string& command, const std::string& argument)
{
    static const std::string container = "CONTAINER_";
    static const std::string contained = "CONTAINED_";
    if (command.compare(0, container.size(), container) == 0)
    {
        if (command.substr(container.size()) == "Preset_Add" && presets)
        {
            presets->Append(wxString::FromUTF8(argument));
            // The first entry ends the disabled state in which an empty list is kept.
            if (presets->GetCount() == 1)
                enablePresetControls(true);
        }
        return true;
    }
    if (command.compare(0, contained.size(), contained) == 0)
        return panel ? panel->handleCommand(command.substr(contained.size()), argument) : false;
    return false;
}

void GUIContainer::refreshPresetChoice()
{
    if (!presets)
        return;
    // Rebuilt as a whole, since names, order and number may all have changed. Clearing also drops
    // the selection, which is set again from the parameter at the end.
    presets->Clear();
    std::vector<std::string> names;
    module.getPresetNames(names);
    enablePresetControls(!names.empty());
    for (const std::string& name : names)
        presets->Append(wxString::FromUTF8(name));
    presets->SetSelection(intValue(module.getParameter(BuiltinParameter::PresetNumber)));
}

// The items exist only if buildUpperBar made the presets menu, hence the tests for null.
void GUIContainer::enablePresetControls(bool enable)
{
    for (wxMenuItem* item : presetItems)
        if (item)
            item->Enable(enable);
    if (presets)
        presets->Enable(enable);
}

wxMenu* GUIContainer::presetsMenu() const
{
    return presetsButton ? presetsButton->getMenu() : nullptr;
}

// The common last step of commands that have set a parameter: while learning is on, the parameter
// is first reported as touched, then its owner announces the value. The owner is passed in because
// the mode command works on whatever modeModule returns.
void GUIContainer::applyParameterChange(Trunel& owner, Parameter* parameter)
{
    if (learning)
        parameterTouched(parameter);
    owner.fireParameterUpdate(parameter, true);
}

// The size is the client area's and the place the frame's corner, as the
// window is sized and moved: the same with and without a window manager.
int GUIContainer::getWidth()
{
    return GetClientSize().GetWidth();
}

int GUIContainer::getHeight()
{
    return GetClientSize().GetHeight();
}

int GUIContainer::getX()
{
    return GetPosition().x;
}

int GUIContainer::getY()
{
    return GetPosition().y;
}

// The base class has the first word: if it refuses the rect, the window stays as it is. The
// extents then pass through the same bounds as at opening, with the least size that applyFirstSize
// set.
bool GUIContainer::setRect(const WindowRect& newRect)
{
    if (!TrunelGUI::setRect(newRect))
        return false;
    const wxSize least = GetMinClientSize();
    Move(int(newRect.x), int(newRect.y));
    SetClientSize(savedExtent(newRect.width, least.GetWidth()),
                  savedExtent(newRect.height, least.GetHeight()));
    return true;
}

void GUIContainer::setShown(bool show)
{
    if (panel)
        panel->windowShown(show);
    // Read before Show changes the answer. Showing a window that is already open just raises and
    // focuses it, without settling the panel area again.
    const bool appearing = show && !IsShown();
    Show(show);
    if (show)
    {
        Raise();
        SetFocus();
    }
    shown = show;
    if (appearing && viewport)
    {
        // The area is settled by the call queued here, and once more by onSize if a size event
        // comes while the window is on screen. The flag allows one such extra run per appearance.
        settling = true;
        CallAfter(&GUIContainer::settlePanelArea);
    }
}

void GUIContainer::onGuiIdle(double elapsedMs)
{
    if (!closing)
    {
        drained.clear();
        const bool overflow = marks->drain(drained);
        std::set<int32_t> changed;
        // Negative ids are parameters shown in the bars and go to applySpecial; the panel never
        // gets them. The others are collected in a set, so that the panel is refreshed in one call
        // with each id once.
        for (int32_t id : drained)
        {
            if (id < 0)
                applySpecial(id);
            else
                changed.insert(id);
        }
        // Overflow says that an id outside the table was marked, but not which one. With a table
        // up to 127, a mark for 200 therefore also refreshes 201 if the module has such a
        // parameter.
        if (overflow)
        {
            // Ids beyond the table: every current one of them.
            ParameterList list;
            module.collectParameters(list);
            for (Parameter* parameter : list)
                if (parameter->getId() < marks->lowest() || parameter->getId() > marks->highest())
                {
                    if (parameter->getId() < 0)
                        applySpecial(parameter->getId());
                    else
                        changed.insert(parameter->getId());
                }
        }
        if (!changed.empty() && panel)
            panel->refreshParameters(changed);
    }
    if (panel)
        panel->idle(elapsedMs);
    learnStep();
}

void GUIContainer::applySpecial(int32_t id)
{
    // Looked up at drain time: a parameter removed since it was marked is skipped, and the control
    // gets the present value, not the one it had when marked.
    Parameter* parameter = module.getParameter(id);
    if (!parameter)
        return;
    switch (id)
    {
    case BuiltinParameter::SyncSource:
        if (sync)
            editor_frame::showFollowedSync(*sync, module);
        break;
    case BuiltinParameter::PresetNumber:
        if (presets)
            presets->SetSelection(intValue(parameter));
        break;
    case BuiltinParameter::Mode:
        if (mode)
            mode->SetSelection(intValue(parameter));
        break;
    default:
        break;
    }
}

// The module whose Mode parameter the mode list shows and sets; here it is the window's own.
Trunel* GUIContainer::modeModule()
{
    return &module;
}

// Tells which parameter a control in the bars stands for. Other ids, the sync list's among them,
// give null.
Parameter* GUIContainer::getControlParameter(int controlId)
{
    if (controlId == EditorWindowId::PresetChoice)
        return module.getParameter(BuiltinParameter::PresetNumber);
    if (controlId == EditorWindowId::ModeChoice)
        if (Trunel* target = modeModule())
            return target->getParameter(BuiltinParameter::Mode);
    return nullptr;
}

void GUIContainer::parameterTouched(Parameter* parameter)
{
    touchParameter(parameter);
}

// While learning is on, the panel reports the parameters the user moves to this window; passing
// null ends that.
void GUIContainer::hookLearning(bool on)
{
    if (panel)
        panel->setParameterUpdateCallback(on ? this : nullptr);
}

// True only if the source is a group with this module's own UID, that is, the edited group seen as
// a source. The sync list and its caption are then shown or hidden as a whole. A null source fails
// the cast and returns false before its UID is read.
bool GUIContainer::ownGroupSource(SyncSource* source, bool added)
{
    if (!dynamic_cast<TrunelGroup*>(source) || source->getUID() != module.getUID())
        return false;
    sync->Show(added);
    syncCaption->Show(added);
    lowerBar->Layout();
    return true;
}

void GUIContainer::onModuleBarCommand(wxCommandEvent& event)
{
    switch (event.GetId())
    {
    case EditorWindowId::ModeChoice:
        if (Trunel* target = modeModule())
            if (Parameter* parameter = target->getParameter(BuiltinParameter::Mode))
            {
                parameter->setValue(mode->GetSelection());
                applyParameterChange(*target, parameter);
            }
        break;
    case EditorWindowId::SyncChoice:
        editor_frame::followChosenSync(*sync, module);
        break;
    case EditorWindowId::Rename:
        editor_frame::renameModule(this, module);
        break;
    case EditorWindowId::MidiLearn:
        // The learning state decides the direction, not the position of the toggle button.
        if (learning)
            stopLearning();
        else
            startLearning();
        break;
    default:
        break;
    }
}

void GUIContainer::selectPreset(int index)
{
    if (!presets)
        return;
    presets->SetSelection(index);
}

void GUIContainer::onPresetCommand(wxCommandEvent& event)
{
    Parameter* presetNumber = module.getParameter(BuiltinParameter::PresetNumber);
    switch (event.GetId())
    {
    case EditorWindowId::PresetChoice:
        if (presetNumber)
        {
            presetNumber->setValue(presets->GetSelection());
            if (learning)
                parameterTouched(presetNumber);
            module.fireParameterUpdate(presetNumber, true);
        }
        break;
    case EditorWindowId::Random:
    case EditorWindowId::Mutate:
        if (Parameter* trigger =
                module.getParameter(event.GetId() == EditorWindowId::Random ? BuiltinParameter::Randomize
                                                                            : BuiltinParameter::Mutate))
        {
            // Random and Mutate work as triggers: the parameter is set to true and announced, and
            // nothing here sets it back.
            module.setParameterBool(trigger, true);
            applyParameterChange(module, trigger);
        }
        break;
    case EditorWindowId::PresetRename:
    {
        const int index = presets ? presets->GetSelection() : wxNOT_FOUND;
        // Covers both a window without a preset list and a list with nothing selected.
        if (index == wxNOT_FOUND)
            break;
        RenameDialog dialog(this, presets->GetString(unsigned(index)));
        if (dialog.ShowModal() == wxID_OK)
        {
            const wxString name = dialog.getValue();
            // List entries and the module's presets share their index, so the same number renames
            // both.
            presets->SetString(unsigned(index), name);
            presets->SetSelection(index);
            module.renamePreset(index, name.utf8_string());
        }
        break;
    }
    case EditorWindowId::PresetAdd:
        addPresets(1, false);
        break;
    case EditorWindowId::PresetAddCopy:
    case EditorWindowId::PresetAddCopyReadOnly:
    {
        // The source is read before the module adds its preset; a disabled list means that there
        // is none to copy. With three presets and the second one selected, from is 1, addPreset
        // returns 4 and the copy goes to index 3.
        const int from = presets && presets->IsEnabled() ? presets->GetSelection() : wxNOT_FOUND;
        const int count = module.addPreset(event.GetId() == EditorWindowId::PresetAddCopyReadOnly, true);
        if (count == 1)
            enablePresetControls(true);
        if (from != wxNOT_FOUND)
            module.copyPreset(from, count - 1);
        std::vector<std::string> names;
        module.getPresetNames(names);
        // The module names the new preset, so the text is read back from it, and only if the
        // returned count points at an existing name.
        if (presets && count > 0 && size_t(count) <= names.size())
        {
            presets->Append(wxString::FromUTF8(names[size_t(count - 1)]));
            selectPreset(count - 1);
        }
        break;
    }
    case EditorWindowId::PresetAddN:
    case EditorWindowId::PresetAddNCopies:
    {
        SelectedIntegerEntryDialog dialog(nullptr, tr("Number of presets"), tr("Add Presets"), 16);
        if (dialog.ShowModal() == wxID_OK && dialog.getValue() > 0)
            addPresets(dialog.getValue(), event.GetId() == EditorWindowId::PresetAddNCopies);
        break;
    }
    case EditorWindowId::PresetRemove:
    {
        const int index = presets ? presets->GetSelection() : wxNOT_FOUND;
        if (index == wxNOT_FOUND)
            break;
        // The module removes first, because its remaining count decides what follows. If the last
        // of four presets goes, remaining is 3 and a current preset of 3 is held to index 2.
        const int remaining = module.removePreset(index);
        presets->Delete(unsigned(index));
        if (remaining == 0)
            enablePresetControls(false);
        else
            presets->SetSelection(std::max(0, std::min(module.getCurrentPreset(), remaining - 1)));
        break;
    }
    case EditorWindowId::PresetLoad:
        loadPresets();
        break;
    case EditorWindowId::PresetSave:
        savePresets();
        break;
    case EditorWindowId::Params:
        parameterDialogRunner().editParameterProperties(this, module);
        break;
    case EditorWindowId::Lock:
        parameterDialogRunner().editLockedParameters(this, module);
        break;
    case EditorWindowId::PresetOrganize:
        // A reorder leaves the drop-down's names in their old places.
        parameterDialogRunner().organizePresets(this, module);
        refreshPresetChoice();
        break;
    case EditorWindowId::PresetRemoveMultiple:
    {
        // The result of the dialog shows only in the number of presets, so the counts before and
        // after it tell whether the list must be rebuilt.
        const size_t before = module.getPresets().size();
        parameterDialogRunner().removePresets(this, module);
        if (module.getPresets().size() != before)
            refreshPresetChoice();
        break;
    }
    default:
        break;
    }
}

// Adds the presets one at a time and then selects the first new one. With two presets and a count
// of 3, the total runs through 3, 4 and 5, and firstNew stays at 2.
void GUIContainer::addPresets(int count, bool copies)
{
    if (!presets)
        return;
    // Read once before the loop, so that all the copies come from the preset selected at the
    // start.
    const int from = copies && presets->IsEnabled() ? presets->GetSelection() : wxNOT_FOUND;
    int firstNew = -1;
    for (int i = 0; i < count; ++i)
    {
        const int total = module.addPreset(false, true);
        if (total == 1)
            enablePresetControls(true);
        if (from != wxNOT_FOUND)
            module.copyPreset(from, total - 1);
        // Read again in each round, as the module has just given the new preset its name.
        std::vector<std::string> names;
        module.getPresetNames(names);
        if (total > 0 && size_t(total) <= names.size())
            presets->Append(wxString::FromUTF8(names[size_t(total - 1)]));
        if (firstNew < 0)
            firstNew = total - 1;
    }
    if (firstNew >= 0)
        selectPreset(firstNew);
}

void GUIContainer::loadPresets()
{
    platform::FileDialogHost* dialogs = platform::fileDialogHost();
    PresetFileService* files = getPresetFileService();
    if (!dialogs || !files)
        return;
    platform::FileDialogHost::FileRequest request;
    request.dialog = platform::FileDialogHost::FileDialog::Open;
    request.title = translate("Select a file");
    request.folder = services.presetsFolder ? services.presetsFolder() : std::string();
    request.filter = kPresetsWildcard;
    std::vector<std::string> paths;
    if (!dialogs->chooseFiles(request, &paths) || paths.empty())
        return;
    const std::string& path = paths.front();
    // Checked first: a file that is refused leaves the presets as they are.
    // The reader has logged why an unreadable one is refused.
    const PresetFileService::FileFit fit = files->presetsFileFits(module, path);
    if (fit != PresetFileService::FileFit::Fits)
    {
        if (fit == PresetFileService::FileFit::OtherType && services.showError)
            services.showError(translate("Presets are not for this type of trunel"));
        return;
    }
    // The list has not been touched up to here, so a cancelled dialog, a refused file and a failed
    // load all leave it as it was.
    if (!files->loadPresetsFromFile(module, path))
        return;
    std::vector<std::string> names;
    module.getPresetNames(names);
    presets->Clear();
    for (const std::string& name : names)
        presets->Append(wxString::FromUTF8(name));
    if (!names.empty())
    {
        // After the module has finished its part of the load, the first preset becomes the current
        // one, whatever was selected before: list and parameter both go to 0, and the change is
        // announced.
        module.finishLoadPresets();
        presets->SetSelection(0);
        if (Parameter* presetNumber = module.getParameter(BuiltinParameter::PresetNumber))
        {
            presetNumber->setValue(0);
            module.fireParameterUpdate(presetNumber, true);
        }
    }
    enablePresetControls(!names.empty());
}

void GUIContainer::savePresets()
{
    platform::FileDialogHost* dialogs = platform::fileDialogHost();
    PresetFileService* files = getPresetFileService();
    if (!dialogs || !files)
        return;
    platform::FileDialogHost::FileRequest request;
    request.dialog = platform::FileDialogHost::FileDialog::Save;
    request.title = translate("Select a file");
    request.folder = services.presetsFolder ? services.presetsFolder() : std::string();
    // The proposed name is the module's type id with the extension that the filter looks for.
    request.fileName = module.getTypeId() + ".tprs";
    request.filter = kPresetsWildcard;
    request.overwritePrompt = true;
    std::vector<std::string> paths;
    if (!dialogs->chooseFiles(request, &paths) || paths.empty())
        return;
    // Called only once a path is chosen, so that cancelling the dialog leaves the module
    // untouched.
    module.prepareSavePresets();
    if (!files->savePresetsToFile(module, paths.front()) && services.showError)
        services.showError("The presets could not be written : " + paths.front());
}

// Treats the close button as a request: learning ends, OpenUI is set to false and announced, and
// the frame itself goes when the host hides or destroys it. The event is not skipped, since the
// toolkit's default handler would destroy the frame.
void GUIContainer::onClose(wxCloseEvent& event)
{
    if (learning)
    {
        toggleUp();
        stopLearning();
    }
    if (Parameter* openUI = module.getParameter(BuiltinParameter::OpenUI))
    {
        module.setParameterBool(openUI, false);
        module.fireParameterUpdate(openUI, true);
    }
    // A forced close cannot be refused, and wxWidgets does not allow Veto on such an event.
    if (event.CanVeto())
        event.Veto();
}

void GUIContainer::onMove(wxMoveEvent& event)
{
    // Starts from the rect the module holds, so that a move replaces only the corner and keeps the
    // stored extents.
    Geometry rect = module.getWindowRect();
    const wxPoint position = GetPosition();
    rect.x = float(position.x);
    rect.y = float(position.y);
    module.setWindowRect(rect);
    event.Skip();
}

void GUIContainer::onSize(wxSizeEvent& event)
{
    // Passed on so that the toolkit still lays out the frame for its new size.
    event.Skip();
    // The window manager's first configure of the shown window.
    if (settling && IsShownOnScreen())
    {
        // Cleared before the call is queued, so that later resizes, including those by the user,
        // do not settle the area again. The queued call runs after this event has been handled.
        settling = false;
        CallAfter(&GUIContainer::settlePanelArea);
    }
}

// Hides and shows the viewport and lays the frame out at the size it has now, then puts back the
// scroll position and the focus.
void GUIContainer::settlePanelArea()
{
    // This runs from the event queue, so the window may have been shut down or hidden since; a
    // panel that is not a wxWindow has no viewport to settle.
    if (closing || !viewport || !IsShownOnScreen())
        return;
    // The position is in scroll steps, not pixels, and Scroll below takes the same unit.
    const wxPoint start = viewport->GetViewStart();
    // Hiding the area takes the focus from the control in it: given back.
    wxWindow* focused = wxWindow::FindFocus();
    // Only a focus inside the viewport is lost by hiding it; one in a tool bar or another window
    // is left alone.
    if (focused && focused != viewport && !viewport->IsDescendant(focused))
        focused = nullptr;
    viewport->Hide();
    viewport->Show();
    Layout();
    viewport->Scroll(start);
    if (focused)
        focused->SetFocus();
}

// --- The host ---

namespace
{
GUIContainer* window(GUIContainer* container)
{
    return container;
}
} // namespace

// The new frame ends through destroyContainer or along with its parent; callers do not delete it
// themselves.
GUIContainer* ContainerEditorHost::createContainer(Trunel& module, const Geometry& windowRect,
                                                   wxWindow* parent)
{
    return new GUIContainer(module, windowRect, parent, services);
}

// Returns the window as one of its base classes, and null for a null container. The address may
// differ from the container's own, so the two are not to be exchanged by a raw cast.
GuiIdleListener* ContainerEditorHost::idleListenerOf(GUIContainer* container)
{
    return container;
}

void ContainerEditorHost::destroyContainer(GUIContainer* container)
{
    if (!container)
        return;
    // At once, while the module lives; the toolkit deletes the frame later.
    container->shutDown();
    container->Hide();
    container->Destroy();
}

void ContainerEditorHost::showContainer(GUIContainer* container)
{
    if (container)
        container->setShown(true);
}

// Hiding keeps the frame, its panel and the marks table, so changes are still recorded and a later
// show needs no rebuild.
void ContainerEditorHost::hideContainer(GUIContainer* container)
{
    if (container)
        container->setShown(false);
}

bool ContainerEditorHost::isShown(GUIContainer* container)
{
    // Asked on the processing thread too: the flag, not the toolkit.
    return container && container->isShown();
}

wxWindow* ContainerEditorHost::holdingWindowOf(GUIContainer* container)
{
    return container ? container->GetParent() : nullptr;
}

Geometry ContainerEditorHost::windowRectOf(GUIContainer* container)
{
    // Without a container the caller gets this default-built Geometry back.
    Geometry rect;
    if (!container)
        return rect;
    const WindowRect& now = window(container)->getRect();
    rect.x = now.x;
    rect.y = now.y;
    rect.w = now.width;
    rect.h = now.height;
    return rect;
}

TrunelGUI* ContainerEditorHost::windowOf(GUIContainer* container)
{
    return container;
}

void ContainerEditorHost::setModuleName(GUIContainer* container, const std::string& name)
{
    if (container)
        container->setModuleName(name);
}

void ContainerEditorHost::markParameterChanged(GUIContainer* container, int parameterId)
{
    if (container)
        container->markParameterChanged(parameterId);
}

// False stands both for a missing window and for a command that nobody took.
bool ContainerEditorHost::handleCommand(GUIContainer* container, const std::string& command,
                                        const std::string& argument)
{
    return container && container->handleCommand(command, argument);
}

void ContainerEditorHost::refreshPresetChoice(GUIContainer* container)
{
    if (container)
        container->refreshPresetChoice();
}

} // namespace zentor
