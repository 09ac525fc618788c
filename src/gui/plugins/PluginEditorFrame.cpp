/*
 * Runs the frame around a plug-in's editor: two tool bars for programs, files, modes, sync and
 * MIDI learn, above the body. Parameter changes are first just marked by id, and onGuiIdle later
 * drains the marks and refreshes the widgets from the module's values at that time. In the other
 * direction, onCommand turns tool bar events into parameter changes, which are also noted as
 * touches while learning is on. shutDown detaches the frame from the module, the sources and the
 * plug-in, and the atomic closing flag then stops further marking and idle work.
 */
#include "gui/plugins/PluginEditorFrame.h"

#include "engine_records/TrunelContext.h"
#include "foundation/Prefs.h"
#include "foundation/SettingsKeys.h"
#include "foundation/Translation.h"
#include "gui/framework/EditorFrameParts.h"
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
#include "model/sync/SyncSource.h"
#include "platform/dialogs/FileDialogHost.h"

#include <wx/sizer.h>
#include <wx/statusbr.h>
#include <wx/thread.h>

#include <algorithm>
#include <climits>
#include <filesystem>

namespace zentor
{
namespace
{

wxString tr(const char* text)
{
    return wxString::FromUTF8(translate(text));
}

using editor_frame::fitBar;
using editor_frame::intValue;

// The upper end of the range of ids the frame can mark, with 64 to spare above the highest one
// found. A highest id of 200 gives 264, and a module with none above 63 gives 127. The comparison
// avoids overflow: an id close to the limit gives INT32_MAX.
int32_t highestId(Trunel& module)
{
    ParameterList list;
    module.collectParameters(list);
    int32_t highest = 63;
    for (Parameter* parameter : list)
        highest = std::max(highest, parameter->getId());
    return highest < INT32_MAX - 64 ? highest + 64 : INT32_MAX;
}

bool isFolder(const std::string& path)
{
    std::error_code error;
    // The overload with an error code reports a failed lookup as false instead of throwing.
    return !path.empty() && std::filesystem::is_directory(path, error);
}

} // namespace

PluginEditorFrame::PluginEditorFrame(PluginEditorModule& module, wxWindow* parent, const wxPoint& position,
                                     const wxSize& size, const EditorWindowServices& services,
                                     const PluginFileKinds& files, const PluginEditorLook& look)
    : EditorFrameBase(module.trunel(), services, parent, position, size), trunel(module.trunel()),
      plugin(module), files(files), look(look), marks(-16, highestId(module.trunel()))
{
    SetId(PluginEditorId::Frame);
    // The parent group's entry stays in the "Sync" list.
    groupEntriesGo = false;
    quietLinks = !look.loudLinks;
    learnedSeparator = look.learnedSeparator;
    // Room for one entry per markable id: for a range of -16 to 127 that is 144. The subtraction
    // is done in 64 bits because INT32_MAX minus a negative number overflows 32.
    drained.reserve(size_t(int64_t(marks.highest()) - marks.lowest() + 1));
    topSizer = new wxFlexGridSizer(1, 0, 0);
    topSizer->AddGrowableCol(0);
    // Rows 0 and 1 hold the two bars at their own height; spare height goes to the row after them.
    topSizer->AddGrowableRow(2);
    buildUpperBar();
    buildLowerBar();
    for (wxWindow* bar : {static_cast<wxWindow*>(upperBar), static_cast<wxWindow*>(lowerBar)})
        bar->Bind(wxEVT_LEFT_DOWN, &PluginEditorFrame::onToolBarClick, this);
    // Command events travel up from the bars to the frame, so one handler serves both bars and
    // tells the sources apart by id.
    Bind(wxEVT_MENU, &PluginEditorFrame::onCommand, this);
    Bind(wxEVT_CHOICE, &PluginEditorFrame::onCommand, this);
    Bind(wxEVT_MOVE, &PluginEditorFrame::onMove, this);
}

PluginEditorFrame::~PluginEditorFrame()
{
    // Does nothing if the frame was already shut down.
    shutDown();
    // A frame whose window never took the sizer (no panel was set) owns it.
    if (topSizer && GetSizer() != topSizer)
        delete topSizer;
}

std::string PluginEditorModule::displayText(Parameter* parameter)
{
    std::string out;
    trunel().getDisplayValue(parameter, out);
    return out;
}

void PluginEditorFrame::buildUpperBar()
{
    upperBar = new ZToolBar(this, look.upperBarId, wxDefaultPosition, wxSize(20, 22), true);
    // The list is made in both looks, because the program methods below use it without checking
    // for null.
    programs =
        new Choice(upperBar, PluginEditorId::ProgramChoice, wxDefaultPosition, wxDefaultSize, 0, nullptr);
    programs->setControlListener(this);
    if (look.presetMenu)
    {
        // The presets button stands in the list's place; the list stays hidden.
        programs->Hide();
        // The button shares its id with the hidden list, so an event with this id does not show
        // which of the two sent it; onCommand checks look.presetMenu to decide.
        presets =
            new ZPullUpButton(upperBar, PluginEditorId::ProgramChoice, wxSize(150, 22), wxString(), nullptr);
        presets->Disable();
        upperBar->addButton(presets);
    }
    else
        upperBar->addControl(programs);
    renameProgramButton =
        upperBar->addButton(new ZButton(upperBar, PluginEditorId::ProgramRename, tr("Rename"), false));
    // enablePrograms() can enable this button again, which is why the rename command checks
    // look.presetMenu as well.
    if (look.presetMenu)
        renameProgramButton->Disable();
    upperBar->addButton(new ZButton(upperBar, PluginEditorId::Load, tr("Load"), false));
    upperBar->addButton(new ZButton(upperBar, PluginEditorId::Save, tr("Save"), false));
    upperBar->addButton(new ZButton(upperBar, PluginEditorId::Params, tr("Params"), false));
    upperBar->addButton(new ZButton(upperBar, PluginEditorId::Lock, tr("Lock"), false));
    upperBar->addButton(new ZButton(upperBar, PluginEditorId::Random, tr("Random"), false));
    upperBar->addButton(new ZButton(upperBar, PluginEditorId::Mutate, tr("Mutate"), false));
    fitBar(upperBar);
    topSizer->Add(upperBar, 0, wxEXPAND | wxALIGN_CENTER_VERTICAL | wxALL, 0);
}

void PluginEditorFrame::buildLowerBar()
{
    lowerBar = new ZToolBar(this, look.lowerBarId, wxDefaultPosition, wxSize(20, 22), true);
    lowerBar->addButton(new ZButton(lowerBar, PluginEditorId::Rename, tr("Rename"), false));
    learn = new ZToggleButton(lowerBar, PluginEditorId::MidiLearn, tr("MIDI Learn"), tr("Learning"));
    lowerBar->addButton(learn);
    mode = editor_frame::addModeList(*lowerBar, PluginEditorId::ModeChoice, trunel, this);
    sync = editor_frame::addSyncList(*lowerBar, look.syncLabelId, PluginEditorId::SyncChoice, look.syncWidth,
                                     syncCaption);
    // Comes after addSyncList, since filling may also select an entry in the list or disable it
    // together with its caption.
    fillSyncList();
    editor_frame::listenToSources(trunel, this, this, true);
    // Recorded so that shutDown takes the listeners off exactly once.
    listenersRegistered = true;
    fitBar(lowerBar);
    topSizer->Add(lowerBar, 0, wxEXPAND | wxALIGN_CENTER_VERTICAL | wxALL, 0);
}

void PluginEditorFrame::fillSyncList()
{
    const int selection = editor_frame::fillSyncEntries(*sync, trunel);
    // An index of -1 falls back to entry 0 if the module follows sync. A module without that flag
    // keeps its list usable just when an entry above 0 is selected; otherwise the list shows entry
    // 0 and is disabled, until applySpecial finds the sync parameter enabled.
    if (trunel.hasFlags(TrunelFlags::FollowsSync) || selection > 0)
        sync->SetSelection(selection >= 0 ? selection : 0);
    else
    {
        sync->SetSelection(0);
        sync->Disable();
        syncCaption->Disable();
    }
}

void PluginEditorFrame::shutDown()
{
    if (shutDownDone)
        return;
    // Set before the work, so a second call, such as the destructor's, returns at once.
    shutDownDone = true;
    // Raised before anything is detached, so that a change reported during the teardown is no
    // longer marked. The release here pairs with the acquire loads in markParameterChanged and
    // onGuiIdle.
    closing.store(true, std::memory_order_release);
    if (listenersRegistered)
    {
        editor_frame::listenToSources(trunel, this, this, false);
        listenersRegistered = false;
    }
    if (TrunelContext* context = trunel.getContext())
        context->removeGuiIdleListener(this);
    plugin.setAutomationCallback(nullptr);
    if (learnSource)
    {
        learnSource->removeLifeListener(this);
        // The source is told to stop learning just while a touched parameter is held; the listener
        // above is removed in either case.
        if (touched)
            learnSource->stopLearn();
    }
    touched = nullptr;
    learnSource = nullptr;
    learning = false;
    // Later moves of the window no longer overwrite the rectangle stored in the module.
    Unbind(wxEVT_MOVE, &PluginEditorFrame::onMove, this);
}

// Touches no widget and carries no value: the idle call reads the parameter when it gets to the
// mark, so the latest value is shown.
void PluginEditorFrame::markParameterChanged(int32_t id)
{
    if (!closing.load(std::memory_order_acquire))
        marks.mark(id);
}

// --- Programs ---

void PluginEditorFrame::enablePrograms(bool enabled)
{
    programs->Enable(enabled);
    renameProgramButton->Enable(enabled);
}

void PluginEditorFrame::addProgramName(const std::string& name)
{
    programs->Append(wxString::FromUTF8(name));
    // Works once: the name added while the flag is set becomes the selection, and later names
    // leave the selection alone.
    if (selectFirstProgram)
    {
        programs->SetSelection(int(programs->GetCount()) - 1);
        selectFirstProgram = false;
    }
}

void PluginEditorFrame::clearPrograms()
{
    programs->Clear();
}

void PluginEditorFrame::selectProgram(int32_t index)
{
    // An index outside the list is ignored: with 5 programs, 0 to 4 are accepted, while -1 and 5
    // change nothing.
    if (index >= 0 && unsigned(index) < programs->GetCount())
        programs->SetSelection(index);
}

// Changes the text in the list and does not tell the plug-in; the rename command in onCommand does
// both. Without a selection nothing happens.
void PluginEditorFrame::renameCurrentProgram(const std::string& name)
{
    const int index = programs->GetSelection();
    if (index == wxNOT_FOUND)
        return;
    programs->SetString(unsigned(index), wxString::FromUTF8(name));
    programs->SetSelection(index);
}

int32_t PluginEditorFrame::getSelectedProgram() const
{
    // Passes on the list's own result, so no selection comes back as wxNOT_FOUND, which is -1.
    return programs->GetSelection();
}

std::string PluginEditorFrame::getSelectedProgramText() const
{
    const int index = programs->GetSelection();
    return index == wxNOT_FOUND ? std::string() : programs->GetString(unsigned(index)).utf8_string();
}

// --- Status and rectangle ---

void PluginEditorFrame::applyFromControl(Parameter* parameter)
{
    // While learning, a parameter moved by a control also counts as the one to be learned, and
    // this is noted before the update goes out.
    if (learning)
        parameterTouched(parameter);
    trunel.fireParameterUpdate(parameter, true);
}

int PluginEditorFrame::getWidth()
{
    return GetScreenRect().GetWidth();
}

int PluginEditorFrame::getHeight()
{
    return GetScreenRect().GetHeight();
}

int PluginEditorFrame::getX()
{
    // A screen coordinate, like the position that onMove stores in the module.
    return GetScreenRect().GetX();
}

int PluginEditorFrame::getY()
{
    return GetScreenRect().GetY();
}

bool PluginEditorFrame::setRect(const WindowRect& newRect)
{
    // If the base class refuses the rectangle, the window stays as it is and the caller gets
    // false. Accepted values lose their fraction: a width of 300.7 becomes 300.
    if (!TrunelGUI::setRect(newRect))
        return false;
    SetSize(int(newRect.x), int(newRect.y), int(newRect.width), int(newRect.height), wxSIZE_AUTO);
    return true;
}

void PluginEditorFrame::setShown(bool show)
{
    Show(show);
    if (show)
    {
        Raise();
        SetFocus();
        // Comes after SetFocus, so the body gets the last word on where the keyboard focus goes.
        focusBody();
    }
    shown = show;
}

void PluginEditorFrame::onMove(wxMoveEvent& event)
{
    // Starts from the stored rectangle so that just the position changes and the stored size is
    // kept.
    Geometry rect = trunel.getWindowRect();
    const wxPoint position = GetScreenPosition();
    rect.x = float(position.x);
    rect.y = float(position.y);
    trunel.setWindowRect(rect);
    event.Skip();
}

void PluginEditorFrame::onToolBarClick(wxMouseEvent& event)
{
    focusBody();
    // Passed on, so the bar still handles the click itself.
    event.Skip();
}

// --- Idle ---

void PluginEditorFrame::onGuiIdle(double)
{
    if (closing.load(std::memory_order_acquire))
        return;
    // Emptied but not freed, so the space reserved in the constructor serves every idle call.
    drained.clear();
    const bool overflow = marks.drain(drained);
    // The overflow result does not say which ids fell outside the range, so every parameter out
    // there is refreshed. With a range of -16 to 127, a parameter with id 300 is added here
    // whether or not it changed. Sorting puts the list back in order, negative ids first.
    if (overflow)
    {
        ParameterList list;
        trunel.collectParameters(list);
        for (Parameter* parameter : list)
            if (parameter->getId() < marks.lowest() || parameter->getId() > marks.highest())
                drained.push_back(parameter->getId());
        std::sort(drained.begin(), drained.end());
    }
    std::string status;
    for (int32_t id : drained)
    {
        // Negative ids stand for the built-in parameters shown in the tool bars; the others belong
        // to the body.
        if (id < 0)
            applySpecial(id);
        else if (Parameter* parameter = trunel.getParameter(id))
        {
            std::string text = refreshBody(parameter);
            // A later text replaces an earlier one, so the status line is written at most once per
            // idle call, with the last text that was not empty.
            if (!text.empty())
                status = std::move(text);
        }
    }
    if (!status.empty())
        showStatus(status);
    // Takes the touch and clears it in one atomic step, so one stored by another thread at the
    // same moment is either taken now or left for the next call. Just the latest touch is held.
    if (Parameter* pending = pendingTouched.exchange(nullptr, std::memory_order_acq_rel))
        touchParameter(pending);
    learnStep();
}

void PluginEditorFrame::applySpecial(int32_t id)
{
    Parameter* parameter = trunel.getParameter(id);
    if (!parameter)
        return;
    switch (id)
    {
    case BuiltinParameter::SyncSource:
    {
        // Undoes the disabling done by fillSyncList once the parameter is enabled. The list must
        // be usable before the followed source is shown in it.
        if (parameter->isEnabled() && !sync->IsEnabled())
        {
            sync->Enable();
            syncCaption->Enable();
        }
        editor_frame::showFollowedSync(*sync, trunel);
        break;
    }
    case BuiltinParameter::PresetNumber:
        presetNumberChanged(intValue(parameter));
        break;
    case BuiltinParameter::Mode:
        mode->SetSelection(intValue(parameter));
        break;
    default:
        break;
    }
}

Parameter* PluginEditorFrame::getControlParameter(int controlId)
{
    if (controlId == PluginEditorId::ProgramChoice)
        return trunel.getParameter(BuiltinParameter::PresetNumber);
    if (controlId == PluginEditorId::ModeChoice)
        return trunel.getParameter(BuiltinParameter::Mode);
    // The other controls in the bars, the sync list among them, stand for no single parameter.
    return nullptr;
}

// --- Commands ---

void PluginEditorFrame::setBuiltin(int32_t id, int value)
{
    Parameter* parameter = trunel.getParameter(id);
    if (!parameter)
        return;
    // These two act as triggers: they are set to true through the module, and the value passed in
    // is not used.
    if (id == BuiltinParameter::Randomize || id == BuiltinParameter::Mutate)
        trunel.setParameterBool(parameter, true);
    else
        parameter->setValue(value);
    // The touch is recorded after the new value is set and before the update is fired, so the
    // update finds both in place.
    if (learning)
        parameterTouched(parameter);
    trunel.fireParameterUpdate(parameter, true);
}

void PluginEditorFrame::onCommand(wxCommandEvent& event)
{
    // Button commands arrive as menu events and may hand the focus to the body afterwards; a
    // choice from a list leaves the focus where it is.
    bool focus = event.GetEventType() == wxEVT_MENU;
    switch (event.GetId())
    {
    case PluginEditorId::ProgramChoice:
        // A presets button only opens its menu.
        if (!look.presetMenu)
            setBuiltin(BuiltinParameter::PresetNumber, programs->GetSelection());
        break;
    case PluginEditorId::ModeChoice:
        setBuiltin(BuiltinParameter::Mode, mode->GetSelection());
        break;
    case PluginEditorId::SyncChoice:
        editor_frame::followChosenSync(*sync, trunel);
        break;
    case PluginEditorId::ProgramRename:
    {
        if (look.presetMenu)
            break;
        const int index = programs->GetSelection();
        if (index == wxNOT_FOUND)
            break;
        RenameDialog dialog(this, programs->GetString(unsigned(index)));
        if (dialog.ShowModal() == wxID_OK)
        {
            const wxString name = dialog.getValue();
            // The list is changed first and selected again, then the plug-in gets the same name; a
            // cancelled dialog changes neither.
            programs->SetString(unsigned(index), name);
            programs->SetSelection(index);
            plugin.renameProgram(name.utf8_string());
        }
        break;
    }
    case PluginEditorId::Load:
        fileCommand(false);
        break;
    case PluginEditorId::Save:
        fileCommand(true);
        break;
    case PluginEditorId::Params:
        parameterDialogRunner().editParameterProperties(this, trunel);
        break;
    case PluginEditorId::Lock:
        parameterDialogRunner().editLockedParameters(this, trunel);
        break;
    case PluginEditorId::Random:
        setBuiltin(BuiltinParameter::Randomize, 1);
        break;
    case PluginEditorId::Mutate:
        setBuiltin(BuiltinParameter::Mutate, 1);
        break;
    case PluginEditorId::Rename:
        editor_frame::renameModule(this, trunel);
        break;
    case PluginEditorId::MidiLearn:
        if (learning)
            stopLearning();
        else
            startLearning();
        // Read after the switch, so the body gets the focus when learning has begun and not when
        // it has ended.
        focus = learning;
        break;
    default:
        // An id not known here is offered to otherCommand. If that declines, the event goes on to
        // other handlers, and returning here leaves the focus untouched.
        if (!otherCommand(event.GetId()))
        {
            event.Skip();
            return;
        }
        break;
    }
    if (focus && look.focusBodyAfterCommand)
        focusBody();
}

void PluginEditorFrame::chooseFile(bool save)
{
    platform::FileDialogHost* dialogs = platform::fileDialogHost();
    if (!dialogs)
        return;
    std::string folder;
    Prefs::readString(SettingsKeys::Application_vstBanksDir, &folder);
    platform::FileDialogHost::FileRequest request;
    request.dialog =
        save ? platform::FileDialogHost::FileDialog::Save : platform::FileDialogHost::FileDialog::Open;
    request.title = translate("Select a file");
    // A remembered folder that no longer exists is not passed to the dialog.
    request.folder = isFolder(folder) ? folder : std::string();
    request.filter = files.filter;
    request.overwritePrompt = save;
    int filter = 0;
    request.chosenFilter = &filter;
    std::vector<std::string> paths;
    // A failed or cancelled dialog ends here, before the remembered folder is changed.
    if (!dialogs->chooseFiles(request, &paths) || paths.empty())
        return;
    std::filesystem::path path(paths.front());
    // Loading and saving share this setting, so each starts in the folder the other used last.
    Prefs::writeString(SettingsKeys::Application_vstBanksDir, path.parent_path().string());
    if (!save)
    {
        plugin.loadFile(path.string());
        return;
    }
    if (!files.extensions.empty())
    {
        // The chosen filter picks the extension. An index outside the list falls back to 1, and
        // the limit below lowers that to 0 when there is a single extension. With two extensions,
        // filter 0 gives the first and filter 5 the second. The result replaces an extension in
        // the chosen name or is added if there is none.
        const size_t kind = filter >= 0 && size_t(filter) < files.extensions.size() ? size_t(filter) : 1;
        path.replace_extension(files.extensions[std::min(kind, files.extensions.size() - 1)]);
    }
    plugin.saveFile(path.string());
}

// --- MIDI learn ---

void PluginEditorFrame::parameterTouched(Parameter* parameter)
{
    // Automation may report from another thread, where widgets must not be touched. onGuiIdle
    // picks the parameter up later; on the main thread it is handled at once.
    if (!wxThread::IsMain())
    {
        // Only the record here: the status, arming and the link wait for idle.
        if (parameter)
            pendingTouched.store(parameter, std::memory_order_release);
        return;
    }
    touchParameter(parameter);
}

void PluginEditorFrame::hookLearning(bool on)
{
    // Touches coming from the plug-in itself are listened to just for looks that ask for it.
    if (on && look.learnFromAutomation)
        plugin.setAutomationCallback(this);
    if (!on)
    {
        // The callback goes first and the pending touch second, so that a touch noted before
        // learning ended is not acted on at the next idle call.
        plugin.setAutomationCallback(nullptr);
        pendingTouched.store(nullptr, std::memory_order_release);
    }
}

} // namespace zentor
