/*
 * Ties the widgets of one MIDI player panel to its module's parameters and request words, in both
 * directions. User actions enter through onCommand, onSpeedSlider and onScroll, which typically
 * set a parameter and report it, or seek. News from the module comes back through
 * refreshParameters and idle, which bring the widgets up to date. The dragging flag joins these
 * paths: while it is set, playback progress and rewinds leave the position slider to the user. The
 * media pool calls mediaFileLoaded and mediaFileUnloaded between the constructor's addUser and the
 * destructor's removeUser, so the drop-down follows the pool.
 */
#include "gui/panels/players/MIDIFilePlayerGUI.h"

#include "foundation/Singleton.h"
#include "foundation/TextConversions.h"
#include "foundation/Translation.h"
#include "gui/framework/MediaFileChooser.h"
#include "gui/framework/TrunelGUI.h"
#include "gui/panels/DropDownSync.h"
#include "gui/panels/GenericPanelPlan.h"
#include "gui/panels/PanelIds.h"
#include "gui/panels/players/PlayerButtons.h"
#include "gui/widgets/CheckBox.h"
#include "gui/widgets/Choice.h"
#include "gui/widgets/Slider.h"
#include "gui/widgets/StaticText.h"
#include "gui/widgets/TextBox.h"
#include "gui/widgets/ZButton.h"
#include "media/MIDIFilePlayerBase.h"
#include "model/parameters/Parameter.h"

#include <wx/bmpbuttn.h>
#include <wx/dnd.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/utils.h>

#include <algorithm>
#include <cctype>

namespace zentor
{

namespace
{

// These ids are what getParameter is asked for and what refreshParameters receives, so they have
// to agree with the module's own numbering; changing one here alone would address another
// parameter or none.
constexpr int32_t kPlayerPlay = 1;
constexpr int32_t kSpeed = 2;
constexpr int32_t kPlayerLoop = 3;
constexpr int32_t kPlayerHome = 4;
constexpr int32_t kPlayerFile = 5;
constexpr int32_t kFollow = 7;
constexpr int32_t kReset = 8;
// Index i means the same option here, in boxIds and in boxes: 0 loop, 1 follow, 2 reset. onCommand
// relies on that match, and refreshParameters uses the indexes as fixed numbers, so a new order
// has to be made everywhere at once.
constexpr int32_t kBoxParameters[3] = {kPlayerLoop, kFollow, kReset};

wxString playerText(const std::string& utf8)
{
    return wxString::FromUTF8(utf8);
}

wxString nameOf(const Parameter* parameter)
{
    return parameter ? playerText(parameter->getName()) : wxString();
}

// A null parameter reads as false. The type of the local picks the getValue overload, as the
// string does in valueText.
bool valueOf(const Parameter* parameter)
{
    bool on = false;
    if (parameter)
        parameter->getValue(on);
    return on;
}

std::string valueText(const Parameter* parameter)
{
    std::string shown;
    if (parameter)
        parameter->getValue(shown);
    return shown;
}

} // namespace

bool hasMIDIFileExtension(const std::string& path)
{
    // Searching for the dot and the slash together keeps a dot in a folder name from counting:
    // "set.mid/take" stops at the slash and gives false, while "set/Tune.MID" stops at the dot and
    // goes on with "MID".
    const size_t dot = path.find_last_of("./");
    if (dot == std::string::npos || path[dot] != '.')
        return false;
    std::string extension = path.substr(dot + 1);
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // UTF-8 bytes above 127 would be in a signed char.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return extension == "mid" || extension == "midi";
}

// Builds the widgets from the parameters' current values first and binds the events last, so the
// handlers find their widgets in place. The frame is null when the window is not a wxFrame;
// setStatus then shows nothing.
MIDIFilePlayerGUI::MIDIFilePlayerGUI(MIDIFilePlayerBase& module, wxWindow* window)
    : wxPanel(window, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER),
      module(module), frame(wxDynamicCast(window, wxFrame))
{
    PanelIds ids(window);
    homeId = ids.next();
    stopId = ids.next();
    playId = ids.next();
    positionId = ids.next();
    poolId = ids.next();
    addId = ids.next();
    infoId = ids.next();
    speedSliderId = ids.next();
    speedTextId = ids.next();
    for (int& id : boxIds)
        id = ids.next();
    applySkinBackground(this);
    // The pool is handed this panel's address, so the destructor has to take it back with the same
    // kind, or later pool calls would reach a destroyed panel.
    Singleton<MediaPool>::instance().addUser(this, MediaPool::kMIDI);

    auto* main = new wxFlexGridSizer(1, 5, 5);
    main->Add(10, 10);

    auto* fileRow = new wxFlexGridSizer(3, 5, 5);
    Parameter* fileParameter = module.getParameter(kPlayerFile);
    fileRow->Add(new StaticText(this, wxID_ANY, nameOf(fileParameter)), 1, wxALIGN_RIGHT | wxLEFT, 5);
    pool = new Choice(this, poolId, wxDefaultPosition, wxDefaultSize, 0, nullptr);
    pool->setControlListener(this);
    fileRow->Add(pool, 1, wxEXPAND | wxLEFT, 5);
    // At least 180 wide; GTK needs more than 20 pixels of height for the list.
    fileRow->GetItem(pool)->SetMinSize(180, -1);
    if (fileParameter)
    {
        // The entries keep the order of the parameter's choices, because refreshParameters and
        // selectPoolFile treat a list index as the parameter's integer value.
        for (const std::string& choice : fileParameter->getChoices())
            pool->Append(playerText(choice));
        pool->SetStringSelection(playerText(valueText(fileParameter)));
    }
    add = new ZButton(this, addId, playerText(translate("Add files")), false);
    fileRow->Add(add, 0, wxLEFT, 5);
    main->Add(fileRow, 0, wxLEFT | wxTOP, 5);
    main->Add(10, 10);

    info = new StaticText(this, infoId, playerText(module.getInfoText()));
    main->Add(info, 1, wxEXPAND | wxLEFT, 5);
    position = new Slider(this, positionId, 0, 0, 1000);
    main->Add(position, 1, wxEXPAND | wxLEFT, 5);

    auto* speedRow = new wxFlexGridSizer(4, 5, 5);
    Parameter* speed = module.getParameter(kSpeed);
    speedRow->Add(1, 1);
    speedRow->Add(new StaticText(this, wxID_ANY, nameOf(speed)), 1, wxALIGN_RIGHT | wxLEFT, 5);
    speedSlide = new Slider(this, speedSliderId, playerSliderPosition(speed), 0, 255);
    speedSlide->setControlListener(this);
    speedRow->Add(speedSlide, 1, wxEXPAND, 5);
    // Without wxTE_PROCESS_ENTER the field would send no wxEVT_TEXT_ENTER, and a typed speed would
    // be taken only when the focus leaves.
    speedText = new TextBox(this, speedTextId, playerText(valueText(speed)), wxDefaultPosition, wxDefaultSize,
                            wxTE_PROCESS_ENTER);
    speedRow->Add(speedText, 1, wxEXPAND, 5);
    main->Add(speedRow, 1, wxEXPAND, 5);

    auto* transport = new wxBoxSizer(wxHORIZONTAL);
    home = makePlayerButton(this, homeId, "VCRBegin.gif");
    stop = makePlayerButton(this, stopId, "VCRStop.gif");
    play = makePlayerButton(this, playId, "VCRPlay.gif");
    transport->Add(home);
    transport->Add(stop);
    transport->Add(play);
    main->Add(transport, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);

    auto* options = new wxFlexGridSizer(2, 5, 5);
    for (int i = 0; i < 3; ++i)
    {
        Parameter* option = module.getParameter(kBoxParameters[i]);
        options->Add(new StaticText(this, wxID_ANY, nameOf(option)), 1, wxALIGN_RIGHT, 5);
        boxes[i] = new CheckBox(this, boxIds[i], wxEmptyString);
        boxes[i]->SetValue(valueOf(option));
        boxes[i]->setControlListener(this);
        options->Add(boxes[i], 1, wxALIGN_RIGHT, 5);
    }
    main->Add(options, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);

    SetSizer(main);
    main->SetSizeHints(this);

    if (module.hasFile())
    {
        if (!dragging)
            updatePositionDisplay(0.0);
        // The buttons and the position slider get their enabled state from the first idle call,
        // which takes this request: 1 for a file present, 0 for none.
        module.panelFileRequest().request(1);
    }
    else
        module.panelFileRequest().request(0);
    SetDropTarget(makePlayerDropTarget([this](const std::vector<std::string>& paths) { dropFiles(paths); }));

    pool->Bind(wxEVT_CHOICE, &MIDIFilePlayerGUI::onCommand, this);
    add->Bind(wxEVT_MENU, &MIDIFilePlayerGUI::onCommand, this);
    for (wxBitmapButton* button : {home, stop, play})
        button->Bind(wxEVT_BUTTON, &MIDIFilePlayerGUI::onCommand, this);
    for (CheckBox* box : boxes)
        box->Bind(wxEVT_CHECKBOX, &MIDIFilePlayerGUI::onCommand, this);
    speedText->Bind(wxEVT_TEXT_ENTER, &MIDIFilePlayerGUI::onCommand, this);
    speedText->Bind(wxEVT_TEXTBOX_FOCUS_LOST, &MIDIFilePlayerGUI::onCommand, this);
    // Covers steps, drags and ends of drags alike; sliderScrolled sorts them out.
    for (const wxEventTypeTag<wxScrollEvent>& type :
         {wxEVT_SCROLL_TOP, wxEVT_SCROLL_BOTTOM, wxEVT_SCROLL_LINEUP, wxEVT_SCROLL_LINEDOWN,
          wxEVT_SCROLL_PAGEUP, wxEVT_SCROLL_PAGEDOWN, wxEVT_SCROLL_THUMBTRACK, wxEVT_SCROLL_THUMBRELEASE,
          wxEVT_SCROLL_CHANGED})
        position->Bind(type, &MIDIFilePlayerGUI::onScroll, this);
    speedSlide->Bind(wxEVT_SLIDER, &MIDIFilePlayerGUI::onSpeedSlider, this);
}

MIDIFilePlayerGUI::~MIDIFilePlayerGUI()
{
    Singleton<MediaPool>::instance().removeUser(this, MediaPool::kMIDI);
    // The drop target's callback holds this panel's pointer, so the target goes before the panel
    // does; wxWindow deletes the old target when another is set.
    SetDropTarget(nullptr);
}

void MIDIFilePlayerGUI::setStatus(const std::string& status)
{
    showPlayerStatus(frame, status);
}

Parameter* MIDIFilePlayerGUI::getControlParameter(int controlId)
{
    if (controlId == boxIds[0])
        return module.getParameter(kPlayerLoop);
    if (controlId == poolId)
        return module.getParameter(kPlayerFile);
    return nullptr;
}

int MIDIFilePlayerGUI::selectedFileIndex() const
{
    // Without a file parameter the result is 0, the same as for the first list entry.
    int index = 0;
    if (const Parameter* file = module.getParameter(kPlayerFile))
        file->getValue(index);
    return index;
}

void MIDIFilePlayerGUI::updatePositionDisplay(double fraction)
{
    const wxString shown = playerText(module.getInfoText());
    // Setting the label only when the text differs spares a repaint on the regular calls from
    // idle.
    if (info->GetLabel() != shown)
        info->SetLabel(shown);
    // The slider runs from 0 to 1000, so a fraction of 0.25 puts it at 250. Without a file it
    // stays where it is, though the info text above is still refreshed.
    if (module.hasFile())
        position->SetValue(int(1000.0 * fraction));
}

// Takes the state from the play parameter, not from the buttons, so it also fits changes that did
// not start in this panel. Stop and play are never enabled together here, and play needs a file.
void MIDIFilePlayerGUI::showPlayState()
{
    const bool on = valueOf(module.getParameter(kPlayerPlay));
    stop->Enable(on);
    if (on)
    {
        setStatus(translate("Playing"));
        play->Disable();
        return;
    }
    setStatus(translate("Stopped"));
    play->Enable(module.hasFile());
}

void MIDIFilePlayerGUI::onCommand(wxCommandEvent& event)
{
    const int id = event.GetId();
    if (id == playId || id == stopId)
    {
        const bool on = id == playId;
        if (Parameter* playing = module.getParameter(kPlayerPlay))
        {
            // The value is set before it is reported, so whoever handles the report reads the new
            // state; the other branches keep the same order.
            playing->setValue(on);
            reportParameterChange(&module, playing);
        }
        stop->Enable(on);
        play->Enable(!on);
        setStatus(translate(on ? "Playing" : "Stopped"));
    }
    else if (id == homeId)
    {
        if (Parameter* back = module.getParameter(kPlayerHome))
        {
            back->setValue(true);
            reportParameterChange(&module, back);
        }
        if (!dragging)
            updatePositionDisplay(0.0);
    }
    else if (id == speedTextId)
        speedEntered();
    else if (id == poolId)
    {
        if (Parameter* file = module.getParameter(kPlayerFile))
        {
            // The choice is stored by its text here, while selectPoolFile stores the list index.
            file->setValue(pool->GetStringSelection().utf8_string());
            reportParameterChange(&module, file);
        }
        if (!dragging)
            updatePositionDisplay(0.0);
        setStatus(translate("Stopped"));
    }
    else if (id == addId)
        chooseMediaFiles(MediaKind::MIDI, [this](const std::string& message) { setStatus(message); });
    else
        for (int i = 0; i < 3; ++i)
            if (id == boxIds[i])
                if (Parameter* option = module.getParameter(kBoxParameters[i]))
                {
                    option->setValue(boxes[i]->GetValue());
                    reportParameterChange(&module, option);
                }
}

void MIDIFilePlayerGUI::speedEntered()
{
    Parameter* speed = module.getParameter(kSpeed);
    if (!speed)
        return;
    double value = 0.0;
    // Text that is no number, or a number outside the parameter's range, changes nothing in the
    // module: the field goes back to the current value. Both limits themselves are accepted.
    // ChangeValue is used because, unlike SetValue, it sends no text event.
    if (ZStringToDouble(speedText->GetValue().utf8_string(), &value) && value >= speed->getMin() &&
        value <= speed->getMax())
    {
        speed->setValue(float(value));
        // The slider follows the value read back from the parameter, so it shows what was really
        // stored.
        speedSlide->SetValue(playerSliderPosition(speed));
        reportParameterChange(&module, speed);
    }
    else
        speedText->ChangeValue(playerText(valueText(speed)));
    setStatus(generic::statusLine(module, *speed));
}

void MIDIFilePlayerGUI::onSpeedSlider(wxCommandEvent&)
{
    Parameter* speed = module.getParameter(kSpeed);
    if (!speed)
        return;
    // The slider's 0 to 255 becomes a normalized 0 to 1: position 51 gives 0.2. The field then
    // shows the parameter's own text for the result.
    setParameterFromControl(&module, speed, speedSlide->GetValue() * (1.0 / 255.0), frame);
    speedText->ChangeValue(playerText(valueText(speed)));
}

// Turns scroll events into a preview or a seek. A drag to 250 sets dragging and shows 0.25 without
// touching playback; the release then clears the flag and seeks to 0.25. If a wxEVT_SCROLL_CHANGED
// follows that release, it finds the flag cleared and is dropped, so one drag does not seek twice.
void MIDIFilePlayerGUI::sliderScrolled(wxEventType type, int value)
{
    if (type == wxEVT_SCROLL_THUMBTRACK)
    {
        dragging = true;
        updatePositionDisplay(value / 1000.0);
        return;
    }
    const bool release = type == wxEVT_SCROLL_THUMBRELEASE || type == wxEVT_SCROLL_CHANGED;
    // The end of a drag seeks once; a step (GTK may send no end for it) seeks at once.
    if (release && !dragging)
        return;
    dragging = false;
    module.seekNormalized(value / 1000.0);
}

void MIDIFilePlayerGUI::onScroll(wxScrollEvent& event)
{
    // A track event without a held button (a wheel step under GTK) has no end event: a step.
    const bool held = wxGetMouseState().LeftIsDown();
    const wxEventType type = event.GetEventType();
    // Which step type stands in does not matter, since sliderScrolled uses only the position for a
    // step. Left as a track event, it would set dragging with nothing to clear it, and the display
    // would stop following playback.
    sliderScrolled(type == wxEVT_SCROLL_THUMBTRACK && !held ? wxEventType(wxEVT_SCROLL_LINEDOWN) : type,
                   event.GetPosition());
}

void MIDIFilePlayerGUI::idle(double elapsed)
{
    elapsedMs += elapsed;
    // Taken on each idle call, ahead of the time check below, so buttons react at once to a file
    // change. kNone means that nothing was requested.
    const int fileState = module.panelFileRequest().take();
    if (fileState != PendingState::kNone)
    {
        const bool loaded = fileState == 1;
        for (wxBitmapButton* button : {home, play, stop})
            button->Enable(loaded);
        // Stop starts disabled for a loaded file, but showPlayState below then sets stop and play
        // from the real play state, so a file already playing keeps its stop button.
        if (loaded)
            stop->Disable();
        else
            position->SetValue(0);
        position->Enable(loaded);
        if (module.hasFile())
            showPlayState();
    }
    // The calls' times add up until they pass 950 ms, so the position display moves about once a
    // second: with calls every 100 ms, the tenth gets through.
    if (elapsedMs <= 950.0)
        return;
    elapsedMs = 0.0;
    if (module.panelRewoundRequest().take())
    {
        // A rewind shows the start and asks for file state 1 again, so the next idle call sets the
        // buttons anew, which covers a file that ended by itself.
        if (!dragging)
            updatePositionDisplay(0.0);
        if (module.hasFile())
            module.panelFileRequest().request(1);
    }
    else if (module.isPlaying() && !dragging)
        updatePositionDisplay(module.getPlayFraction());
}

void MIDIFilePlayerGUI::refreshParameters(const std::set<int32_t>& parameterIds)
{
    for (int32_t id : parameterIds)
    {
        switch (id)
        {
        case kPlayerPlay:
            // Index 0 is passed over, which also covers a missing file parameter.
            if (selectedFileIndex() != 0)
                showPlayState();
            break;
        case kSpeed:
        {
            const Parameter* speed = module.getParameter(kSpeed);
            speedSlide->SetValue(playerSliderPosition(speed));
            speedText->ChangeValue(playerText(valueText(speed)));
            break;
        }
        case kPlayerLoop:
            if (const Parameter* loop = module.getParameter(kPlayerLoop))
            {
                boxes[0]->Enable(loop->isEnabled());
                boxes[0]->SetValue(valueOf(loop));
            }
            break;
        case kPlayerFile:
        {
            const int index = selectedFileIndex();
            // Acts only on a real change to an index the list holds. A file picked in the
            // drop-down or by selectPoolFile has already moved the selection, so its own update
            // does nothing here; the range test keeps out an index that the list has no entry for.
            if (pool->GetSelection() != index && index >= 0 && index < int(pool->GetCount()))
            {
                pool->SetSelection(index);
                if (!dragging)
                    updatePositionDisplay(0.0);
                // The raised request is taken by idle at its next timed pass, which resets the
                // display and asks for the buttons to be set again.
                module.panelRewoundRequest().raise();
                setStatus(translate("Stopped"));
            }
            break;
        }
        case kFollow:
            boxes[1]->SetValue(valueOf(module.getParameter(kFollow)));
            break;
        case kReset:
            boxes[2]->SetValue(valueOf(module.getParameter(kReset)));
            break;
        default:
            break;
        }
    }
    // take() stands first, so a request that arrives during a drag is used up without moving the
    // slider under the user's hand.
    if (module.panelPositionRequest().take() && !dragging)
        updatePositionDisplay(module.getPlayFraction());
}

void MIDIFilePlayerGUI::selectPoolFile(const std::string& path)
{
    const std::string& name = Singleton<MediaPool>::instance().getName(path);
    // An empty name counts as not found and is not searched for. The match is case-sensitive, as
    // in mediaFileLoaded and mediaFileUnloaded, so names differing only in case stay separate
    // entries.
    const int index = name.empty() ? wxNOT_FOUND : pool->FindString(playerText(name), true);
    if (index == wxNOT_FOUND)
        return;
    // The list is moved before the parameter changes, so a refresh for this file finds the
    // selection in place and skips its rewind.
    pool->SetSelection(index);
    if (Parameter* file = module.getParameter(kPlayerFile))
    {
        file->setValue(int(index));
        module.fireParameterUpdate(file, true);
    }
}

void MIDIFilePlayerGUI::dropFiles(const std::vector<std::string>& paths)
{
    MediaPool& media = Singleton<MediaPool>::instance();
    // Every file goes into the pool; a MIDI extension in any case loads as MIDI.
    const std::vector<std::string> loaded = loadDroppedFiles(
        paths, [&media](const std::string& path)
        { return hasMIDIFileExtension(path) ? media.loadAsType(path, MediaPool::kMIDI) : media.load(path); });
    // The extension alone is not enough: the pool must also hold the file as MIDI. The loop stops
    // at the first match, so with a.wav, b.mid and c.mid loaded in that order, b.mid is selected
    // and c.mid just stays in the pool.
    for (const std::string& path : loaded)
        if (hasMIDIFileExtension(path) && media.getMIDIFile(path))
        {
            selectPoolFile(path);
            return;
        }
}

void MIDIFilePlayerGUI::mediaFileLoaded(const std::string&, const std::string& name)
{
    // The search keeps a name from being listed twice, as when the constructor already took it
    // from the parameter's choices.
    if (pool->FindString(playerText(name), true) == wxNOT_FOUND)
        pool->Append(playerText(name));
}

void MIDIFilePlayerGUI::mediaFileUnloaded(const std::string&, const std::string& name)
{
    const int index = pool->FindString(playerText(name), true);
    if (index != wxNOT_FOUND)
        pool->Delete(unsigned(index));
}

} // namespace zentor
