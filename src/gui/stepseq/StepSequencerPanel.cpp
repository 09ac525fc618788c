/*
 * Builds the step sequencer's panel and keeps its controls, the module's parameters and the cells
 * behind the port in step. A user's edit arrives in onControl(), which writes the parameter
 * through setAndReport() and repaints the grid when the sequence, channel or steps change. A
 * change from outside arrives in refreshParameters(), which reads the parameters back into the
 * controls. Parameters and drop-down entries count from 1, while selections and the port's
 * channels and sequences count from 0, so a 1 is added or taken off at each crossing. Open and
 * save share choosePath(), where an empty path means nothing was chosen.
 */
#include "gui/stepseq/StepSequencerPanel.h"

#include "foundation/Prefs.h"
#include "foundation/SettingsKeys.h"
#include "foundation/TextConversions.h"
#include "foundation/Translation.h"
#include "gui/framework/GUIContainer.h"
#include "gui/framework/TrunelGUI.h"
#include "gui/panels/players/PlayerButtons.h"
#include "gui/stepseq/PlayListWindow.h"
#include "gui/stepseq/SequencerCanvas.h"
#include "gui/widgets/CheckBox.h"
#include "gui/widgets/Choice.h"
#include "gui/widgets/StaticText.h"
#include "gui/widgets/TextBox.h"
#include "gui/widgets/ZButton.h"
#include "model/editors/StepSequencerPort.h"
#include "model/module/Trunel.h"
#include "model/parameters/Parameter.h"
#include "platform/dialogs/FileDialogHost.h"

#include <algorithm>

#include <wx/bmpbuttn.h>
#include <wx/sizer.h>
#include <wx/statline.h>

#include <filesystem>

namespace zentor
{

namespace
{
// Parameter ids as the module numbers them; refreshParameters() receives the same numbers in its
// set.
constexpr int32_t kTempo = 0;
constexpr int32_t kSequence = 1;
constexpr int32_t kSteps = 2;
constexpr int32_t kChannel = 3;
constexpr int32_t kPlaylistMode = 4;
constexpr int32_t kPlay = 5;
constexpr int kMaxZoom = 32;
constexpr int kMinZoom = 14;

int integerOf(const Parameter* parameter, int fallback)
{
    // getValue() fills the variable by reference, so the fallback stays in place when there is no
    // parameter.
    int value = fallback;
    if (parameter)
        parameter->getValue(value);
    return value;
}

bool enabledOf(const Parameter* parameter)
{
    // A missing parameter counts as disabled, which greys its control.
    return parameter && parameter->isEnabled();
}

wxString nameOf(const Parameter* parameter)
{
    return parameter ? wxString::FromUTF8(parameter->getName()) : wxString();
}

void selectItem(Choice* choice, int index)
{
    // An index outside the list leaves the selection as it was. This catches a parameter value of
    // 0, which becomes index -1, and a port answer beyond the last entry.
    if (index >= 0 && index < int(choice->GetCount()))
        choice->SetSelection(index);
}

// The numbers from the parameter's least to its largest value.
wxArrayString numbersOf(const Parameter* parameter, int least, int largest)
{
    // The parameter's own range replaces the one passed in. Callers select by value - 1, so the
    // range has to begin at 1 for the entry and the value to agree.
    if (parameter)
    {
        least = int(parameter->getMin());
        largest = int(parameter->getMax());
    }
    wxArrayString items;
    for (int k = least; k <= largest; ++k)
        items.Add(wxString::Format("%d", k));
    return items;
}
// The parameter's number (or the fallback) selected in its drop-down of
// the numbers from 1, enabled as the parameter.
void showNumber(Choice* choice, const Parameter* parameter, int fallback)
{
    // A value of 5 selects index 4, the entry "5".
    selectItem(choice, integerOf(parameter, fallback) - 1);
    choice->Enable(enabledOf(parameter));
}

} // namespace

// The controls are created first, then laid out and bound, and the grid comes after them. The
// children belong to this panel in the wxWidgets manner, so the raw pointers kept in the members
// need no delete.
MIDIStepSequencerGUI::MIDIStepSequencerGUI(Trunel& module, StepSequencerPort& cells, wxWindow* window)
    : wxPanel(window, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER),
      module(module), cells(cells), window(window)
{
    applySkinBackground(this);
    auto* container = dynamic_cast<GUIContainer*>(window);
    // onControl() and onZoom() tell controls apart by id, so the ids must differ. A GUIContainer
    // parent hands them out; under any other parent they count up from 221 in the order below,
    // tempo taking 221 and stop 232.
    int nextLocal = 221;
    auto nextId = [&] { return container ? container->allocateControlIds(0) : nextLocal++; };
    const int tempoId = nextId();
    const int sequenceId = nextId();
    const int stepsId = nextId();
    const int channelId = nextId();
    const int openId = nextId();
    const int saveId = nextId();
    const int modeId = nextId();
    const int editId = nextId();
    const int zoomInId = nextId();
    const int zoomOutId = nextId();
    const int playId = nextId();
    const int stopId = nextId();

    play = makePlayerButton(this, playId, "VCRPlay.gif");
    stop = makePlayerButton(this, stopId, "VCRStop.gif");
    zoomIn = makePlayerButton(this, zoomInId, "MagnifyPlus.gif");
    zoomOut = makePlayerButton(this, zoomOutId, "MagnifyMinus.gif");
    open = makePlayerButton(this, openId, "Open.gif");
    save = makePlayerButton(this, saveId, "Save.gif");

    auto* tools = new wxBoxSizer(wxHORIZONTAL);
    tools->Add(open, 0);
    tools->Add(save, 0);
    // A spacer 5 wide and 30 high: it parts the groups and also keeps the tool row at least 30
    // high.
    tools->Add(5, 30, 0);
    tools->Add(zoomIn, 0);
    tools->Add(zoomOut, 0);
    tools->Add(5, 30, 0);
    tools->Add(play, 0);
    tools->Add(stop, 0);
    tools->Add(10, 30, 0);

    auto labelled = [&](const Parameter* parameter, wxWindow* control)
    {
        // Puts the parameter's name above its control; without a parameter the label is empty but
        // the control is still placed.
        auto* column = new wxBoxSizer(wxVERTICAL);
        column->Add(new StaticText(this, wxID_ANY, nameOf(parameter)), 0);
        column->Add(control, 0);
        tools->Add(column, 0);
    };
    // The toolkit's themes need more than 50 x 20 to show a number whole:
    // the tempo box takes the theme's height, a choice its best size.
    const auto fitted = [](wxWindow* control)
    {
        // The larger of each pair wins: a best size of 38 x 26 becomes a minimum of 50 x 26.
        const wxSize best = control->GetBestSize();
        control->SetMinSize(wxSize(std::max(50, best.x), std::max(20, best.y)));
        return control;
    };
    Parameter* tempoParameter = module.getParameter(kTempo);
    // Without wxTE_PROCESS_ENTER the box would not send the wxEVT_TEXT_ENTER bound below. The
    // member must be set before showTempo(), which writes into it.
    tempo = new TextBox(this, tempoId, wxString(), wxDefaultPosition, wxSize(60, -1), wxTE_PROCESS_ENTER);
    showTempo();
    labelled(tempoParameter, tempo);
    tools->Add(5, 30, 0);

    // A drop-down of the numbers 1 .. count with the parameter's (or the
    // fallback) selected, enabled as the parameter when asked, labelled,
    // and the gap after it.
    const auto numberChoice = [&](int id, int32_t parameterId, int count, int fallback, bool followEnabled)
    {
        Parameter* parameter = module.getParameter(parameterId);
        auto* choice = new Choice(this, id, wxDefaultPosition, wxDefaultSize, numbersOf(parameter, 1, count));
        // Either way the entry is chosen by value - 1; the enabled state is taken over for the
        // steps alone, as the calls below ask.
        if (followEnabled)
            showNumber(choice, parameter, fallback);
        else
            selectItem(choice, integerOf(parameter, fallback) - 1);
        labelled(parameter, fitted(choice));
        tools->Add(5, 30, 0);
        return choice;
    };
    steps = numberChoice(stepsId, kSteps, 32, 32, true);
    channel = numberChoice(channelId, kChannel, 16, 1, false);
    sequence = numberChoice(sequenceId, kSequence, 64, 1, false);

    Parameter* modeParameter = module.getParameter(kPlaylistMode);
    playListMode = new CheckBox(this, modeId, nameOf(modeParameter));
    playListMode->setControlListener(this);
    const bool listMode = integerOf(modeParameter, 0) != 0;
    playListMode->SetValue(listMode);
    // Comes after the controls took their parameters' enabled state, so that play-list mode has
    // the last word. The sequence drop-down stays usable.
    if (listMode)
    {
        tempo->Disable();
        channel->Disable();
        steps->Disable();
    }
    tools->Add(playListMode, 0);
    editPlayList = new ZButton(this, editId, wxString::FromUTF8(translate("Edit PlayList")), false);
    tools->Add(editPlayList, 0);

    // Enter and loss of focus lead to the same handler, so a typed tempo is taken over whichever
    // way the user leaves the box.
    tempo->Bind(wxEVT_TEXT_ENTER, &MIDIStepSequencerGUI::onControl, this);
    tempo->Bind(wxEVT_TEXTBOX_FOCUS_LOST, &MIDIStepSequencerGUI::onControl, this);
    for (Choice* choice : {sequence, steps, channel})
        choice->Bind(wxEVT_CHOICE, &MIDIStepSequencerGUI::onControl, this);
    playListMode->Bind(wxEVT_CHECKBOX, &MIDIStepSequencerGUI::onControl, this);
    // "Edit PlayList" is awaited as a menu command carrying editId, bound on the panel itself and
    // not on the button.
    Bind(wxEVT_MENU, &MIDIStepSequencerGUI::onControl, this, editId);
    open->Bind(wxEVT_BUTTON, &MIDIStepSequencerGUI::onOpen, this);
    save->Bind(wxEVT_BUTTON, &MIDIStepSequencerGUI::onSave, this);
    zoomIn->Bind(wxEVT_BUTTON, &MIDIStepSequencerGUI::onZoom, this);
    zoomOut->Bind(wxEVT_BUTTON, &MIDIStepSequencerGUI::onZoom, this);
    play->Bind(wxEVT_BUTTON, &MIDIStepSequencerGUI::onPlayStop, this);
    stop->Bind(wxEVT_BUTTON, &MIDIStepSequencerGUI::onPlayStop, this);

    // Must exist before updateZoomButtons(), which asks it for the zoom.
    canvas = new SequencerCanvas(this, module, cells);
    updateZoomButtons();
    showPlayState();

    auto* main = new wxBoxSizer(wxVERTICAL);
    main->Add(tools, 0, wxLEFT, 5);
    main->Add(new wxStaticLine(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLI_HORIZONTAL), 0,
              wxEXPAND);
    main->Add(canvas, 1, wxEXPAND | wxALL, 2);
    main->Add(new wxStaticLine(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLI_HORIZONTAL), 0,
              wxEXPAND);
    // The cast gives null when the parent is not itself a frame; the canvas then has no status
    // window.
    canvas->setStatusWindow(dynamic_cast<wxFrame*>(window));
    SetSizer(main);
    // Fits the panel to the sizer's minimum and makes that its smallest size, so the sizer has to
    // be complete by now.
    main->SetSizeHints(this);
}

// Takes an open play-list window down with the panel, since that window was given a pointer to it.
MIDIStepSequencerGUI::~MIDIStepSequencerGUI()
{
    if (playListWindowOpen && playListWindow)
    {
        PlayListGridFrame* frame = playListWindow;
        // Both members are cleared and the frame told to forget the panel before the delete. A
        // late playListClosed() would then find no match and change nothing.
        playListWindow = nullptr;
        playListWindowOpen = false;
        frame->forgetPanel();
        delete frame;
    }
}

void MIDIStepSequencerGUI::playListOpened(PlayListGridFrame* frame)
{
    playListWindow = frame;
    playListWindowOpen = true;
}

void MIDIStepSequencerGUI::playListClosed(PlayListGridFrame* frame)
{
    // A frame other than the one on record must not clear the state of the current one.
    if (frame != playListWindow)
        return;
    playListWindow = nullptr;
    playListWindowOpen = false;
}

Parameter* MIDIStepSequencerGUI::getControlParameter(int controlId)
{
    // The play-list check box is the one control here that answers with a parameter; other ids
    // give null.
    return controlId == playListMode->GetId() ? module.getParameter(kPlaylistMode) : nullptr;
}

// Writes first and reports second, so whoever hears the report reads the new value. An id the
// module does not have is passed over silently.
void MIDIStepSequencerGUI::setAndReport(int32_t id, int value)
{
    Parameter* parameter = module.getParameter(id);
    if (!parameter)
        return;
    parameter->setValue(value);
    reportParameterChange(&module, parameter);
}

// Also serves to put the old tempo back after onControl() has refused an entry. The parameter is
// read as text, so its own formatting is shown; without one the box is empty and disabled.
void MIDIStepSequencerGUI::showTempo()
{
    Parameter* parameter = module.getParameter(kTempo);
    std::string shown;
    if (parameter)
        parameter->getValue(shown);
    // ChangeValue() sets the text without sending a text-changed event, as SetValue() would.
    tempo->ChangeValue(wxString::FromUTF8(shown));
    tempo->Enable(enabledOf(parameter));
}

void MIDIStepSequencerGUI::showPlayState()
{
    // Exactly one of the two buttons is enabled, so the toggle in onPlayStop() does what the
    // pressed button shows.
    const bool playing = cells.isPlaying();
    play->Enable(!playing);
    stop->Enable(playing);
}

void MIDIStepSequencerGUI::updateZoomButtons()
{
    zoomIn->Enable(canvas->getZoom() < kMaxZoom);
    zoomOut->Enable(canvas->getZoom() > kMinZoom);
}

// Brings the sequence parameter and drop-down to what the port holds for the current channel. With
// channel 3 the port is asked for index 2; an answer of 4 sets the parameter to 5 and selects
// index 4. An answer outside the editable sequences leaves the parameter alone.
void MIDIStepSequencerGUI::followChannel()
{
    const int current = integerOf(module.getParameter(kChannel), 1) - 1;
    const int shown = cells.getChannelSequence(current);
    Parameter* sequenceParameter = module.getParameter(kSequence);
    if (sequenceParameter && shown >= 0 && shown < StepSequencerPort::kEditableSequences)
    {
        sequenceParameter->setValue(shown + 1);
        module.fireParameterUpdate(sequenceParameter, true);
    }
    selectItem(sequence, shown);
}

void MIDIStepSequencerGUI::onControl(wxCommandEvent& event)
{
    const int id = event.GetId();
    if (id == tempo->GetId())
    {
        // The parameter is tested first because the bounds are read from it, and the text must
        // parse before its value is compared. Both bounds are allowed. Text that fails any test is
        // replaced by the present tempo.
        Parameter* parameter = module.getParameter(kTempo);
        double value = 0.0;
        if (parameter && ZStringToDouble(tempo->GetValue().ToStdString(wxConvUTF8), &value) &&
            value >= parameter->getMin() && value <= parameter->getMax())
        {
            parameter->setValue(value);
            reportParameterChange(&module, parameter);
        }
        else
            showTempo();
    }
    else if (id == sequence->GetId())
    {
        // The choice goes to two places: the parameter, which tells the grid what to show, and the
        // port, which keeps a sequence for each channel. The repaint follows both.
        const int s = sequence->GetSelection();
        setAndReport(kSequence, s + 1);
        cells.setChannelSequence(integerOf(module.getParameter(kChannel), 1) - 1, s);
        canvas->repaintAll();
    }
    else if (id == channel->GetId())
    {
        // The channel must be stored before followChannel(), which reads it back from the
        // parameter to find the channel's sequence.
        setAndReport(kChannel, channel->GetSelection() + 1);
        followChannel();
        canvas->repaintAll();
    }
    else if (id == steps->GetId())
    {
        setAndReport(kSteps, steps->GetSelection() + 1);
        canvas->repaintAll();
    }
    else if (id == playListMode->GetId())
    {
        const bool on = playListMode->GetValue();
        setAndReport(kPlaylistMode, on ? 1 : 0);
        // With a source set on the module, the tempo and steps controls keep their present state;
        // the channel follows the mode in either case.
        if (!module.getSource())
        {
            tempo->Enable(!on);
            steps->Enable(!on);
        }
        channel->Enable(!on);
    }
    else if (id == editPlayList->GetId())
    {
        // The flag set by playListOpened() keeps a second window from being opened.
        if (playListWindowOpen)
            return;
        auto* frame = new PlayListGridFrame(this, cells, wxString::FromUTF8(module.getName()));
        frame->Show();
        frame->Raise();
    }
    else
        event.Skip();
}

void MIDIStepSequencerGUI::onPlayStop(wxCommandEvent&)
{
    // Play and stop both come here. The buttons are refreshed last, as showPlayState() asks the
    // port for the state after the toggle.
    cells.togglePlay();
    reportParameterChange(&module, module.getParameter(kPlay));
    showPlayState();
}

void MIDIStepSequencerGUI::onZoom(wxCommandEvent& event)
{
    // Zoom moves in steps of 2: 30 goes to 32, where the plus button is then disabled, and 16 goes
    // to 14, where the minus button is.
    const int zoom = canvas->getZoom();
    if (event.GetId() == zoomIn->GetId() && zoom < kMaxZoom)
        canvas->setZoom(zoom + 2);
    else if (event.GetId() == zoomOut->GetId() && zoom >= 15)
        canvas->setZoom(zoom - 2);
    updateZoomButtons();
}

std::string MIDIStepSequencerGUI::choosePath(bool opening)
{
    platform::FileDialogHost* dialogs = platform::fileDialogHost();
    // Without a dialog host the answer is the same empty path as for a cancelled dialog.
    if (!dialogs)
        return {};
    std::string folder;
    Prefs::readString(SettingsKeys::Application_tmsdDir, &folder);
    std::error_code ignored;
    // A remembered folder that is gone is dropped, and the dialog gets an empty one. The
    // error_code overload keeps a failing file system query from throwing.
    if (!folder.empty() && !std::filesystem::is_directory(folder, ignored))
        folder.clear();
    platform::FileDialogHost::FileRequest request;
    request.dialog =
        opening ? platform::FileDialogHost::FileDialog::Open : platform::FileDialogHost::FileDialog::Save;
    request.title = translate("Select a file");
    request.folder = folder;
    request.filter = translate("Trunel MIDISeq files (*.tmsd)|*.tmsd");
    // Asked for when saving alone; opening an existing file overwrites nothing.
    request.overwritePrompt = !opening;
    std::vector<std::string> paths;
    if (!dialogs->chooseFiles(request, &paths) || paths.empty())
        return {};
    // Reached only after a choice, so cancelling keeps the old folder. Choosing /a/b/x.tmsd stores
    // /a/b, used by the next open or save alike.
    Prefs::writeString(SettingsKeys::Application_tmsdDir,
                       std::filesystem::path(paths.front()).parent_path().string());
    return paths.front();
}

void MIDIStepSequencerGUI::onOpen(wxCommandEvent&)
{
    const std::string path = choosePath(true);
    if (path.empty())
        return;
    // The repaint comes after the load so that the grid is drawn from the loaded cells.
    cells.manualLoad(path);
    canvas->repaintAll();
}

void MIDIStepSequencerGUI::onSave(wxCommandEvent&)
{
    const std::string path = choosePath(false);
    if (!path.empty())
        cells.manualSave(path);
}

// Handles a whole set of changed parameters with one grid repaint at the end. The set is walked in
// ascending order, so when sequence and channel changed together, the port is given the sequence
// before followChannel() asks for it.
void MIDIStepSequencerGUI::refreshParameters(const std::set<int32_t>& parameterIds)
{
    bool repaint = false;
    for (const int32_t id : parameterIds)
    {
        switch (id)
        {
        case kTempo:
            showTempo();
            break;
        case kSequence:
        {
            // A sequence set from outside must reach the port too, just as one picked in the
            // drop-down does; a missing parameter counts as sequence 1, index 0.
            const int s = integerOf(module.getParameter(kSequence), 1) - 1;
            cells.setChannelSequence(integerOf(module.getParameter(kChannel), 1) - 1, s);
            selectItem(sequence, s);
            repaint = true;
            break;
        }
        case kSteps:
        {
            showNumber(steps, module.getParameter(kSteps), 32);
            repaint = true;
            break;
        }
        case kChannel:
        {
            showNumber(channel, module.getParameter(kChannel), 1);
            followChannel();
            repaint = true;
            break;
        }
        case kPlay:
            showPlayState();
            break;
        default:
            break;
        }
    }
    if (repaint)
        canvas->repaintAll();
}

// The name alone is not enough: a module that does not also implement StepSequencerPort gives
// null. The cells the panel edits are therefore the module itself, seen through its port, and the
// module must outlive the panel.
ContainedGUI* makeStepSequencerPanel(const std::string& panelName, Trunel& module, wxWindow* window)
{
    if (panelName != "MIDIStepSequencerGUI")
        return nullptr;
    auto* cells = dynamic_cast<StepSequencerPort*>(&module);
    return cells ? new MIDIStepSequencerGUI(module, *cells, window) : nullptr;
}

} // namespace zentor
