/*
 * Controls a module that plays an audio file from disk: it picks the file, starts and stops it,
 * and shows and moves the position. Buttons, dialog and drops write parameters and report them,
 * while the slider seeks on the module directly. The module also holds two pending requests, one
 * to enable the transport and one to refresh the panel, which are acted on in idle, so that has to
 * be called regularly. The dragging flag is shared by the scroll and clock code and keeps playback
 * from moving the slider under the user's hand.
 */
#include "gui/panels/players/AudioFileStreamerGUI.h"

#include "foundation/Prefs.h"
#include "foundation/SettingsKeys.h"
#include "foundation/Singleton.h"
#include "foundation/Translation.h"
#include "gui/framework/MediaFileChooser.h"
#include "gui/framework/TrunelGUI.h"
#include "gui/panels/PanelIds.h"
#include "gui/panels/players/PlayerButtons.h"
#include "gui/panels/players/PlayerClock.h"
#include "gui/widgets/CheckBox.h"
#include "gui/widgets/Slider.h"
#include "gui/widgets/StaticText.h"
#include "media/AudioFileStreamerBase.h"
#include "media/MediaPool.h"
#include "model/parameters/Parameter.h"
#include "platform/dialogs/FileDialogHost.h"
#include "platform/paths/XdgPaths.h"

#include <wx/bmpbuttn.h>
#include <wx/dnd.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/utils.h>

#include <filesystem>
#include <vector>

namespace zentor
{

namespace
{

constexpr int32_t kStreamerFile = 0;
constexpr int32_t kStreamerPlay = 1;
constexpr int32_t kStreamerHome = 2;
constexpr int32_t kLoop = 3;

wxString streamerText(const std::string& utf8)
{
    return wxString::FromUTF8(utf8);
}

std::string fileNameOf(const std::string& path)
{
    return std::filesystem::path(path).filename().string();
}

// A missing parameter counts as off, so the result of getParameter can be passed in unchecked.
bool valueOf(Parameter* parameter)
{
    bool on = false;
    if (parameter)
        parameter->getValue(on);
    return on;
}

} // namespace

AudioFileStreamerGUI::AudioFileStreamerGUI(AudioFileStreamerBase& module, wxWindow* window)
    : wxPanel(window, wxID_ANY), module(module), frame(wxDynamicCast(window, wxFrame))
{
    applySkinBackground(this);
    PanelIds ids(window);
    homeId = ids.next();
    stopId = ids.next();
    playId = ids.next();
    sliderId = ids.next();
    clockId = ids.next();
    openId = ids.next();
    fileId = ids.next();
    loopId = ids.next();

    auto* column = new wxFlexGridSizer(1, 5, 5);
    file = new StaticText(this, fileId, streamerText(translate("No file loaded")));
    // A long path is shortened in its middle.
    file->SetWindowStyleFlag(file->GetWindowStyleFlag() | wxST_ELLIPSIZE_MIDDLE);
    column->Add(file, 0, wxALL | wxEXPAND, 5);
    column->Add(1, 1);
    clock = new StaticText(this, clockId, "00:00:00 / 00:00:00");
    clock->SetFont(wxFont(14, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL));
    column->Add(clock, 0, wxALIGN_CENTER_HORIZONTAL);
    // The slider counts thousandths of the file, whatever its length. sliderScrolled relies on
    // this range with its factor of 0.001.
    slider = new Slider(this, sliderId, 0, 0, 1000);
    column->Add(slider, 0, wxLEFT | wxEXPAND, 5);

    auto* transport = new wxBoxSizer(wxHORIZONTAL);
    home = makePlayerButton(this, homeId, "VCRBegin.gif");
    stop = makePlayerButton(this, stopId, "VCRStop.gif");
    play = makePlayerButton(this, playId, "VCRPlay.gif");
    open = makePlayerButton(this, openId, "VCROpen.gif");
    transport->Add(home);
    transport->Add(stop);
    transport->Add(play);
    transport->Add(30, 30);
    transport->Add(open);
    column->Add(transport, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);

    auto* options = new wxFlexGridSizer(2, 5, 5);
    Parameter* loopParameter = module.getParameter(kLoop);
    options->Add(
        new StaticText(this, wxID_ANY, loopParameter ? streamerText(loopParameter->getName()) : wxString()),
        1, wxALIGN_RIGHT);
    loop = new CheckBox(this, loopId, wxEmptyString);
    loop->SetValue(valueOf(loopParameter));
    loop->setControlListener(this);
    options->Add(loop, 1, wxALIGN_RIGHT);
    column->Add(options, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);

    column->SetMinSize(160, 160);
    SetSizer(column);
    column->SetSizeHints(this);

    // The types are bound one by one because sliderScrolled treats tracking, the end of a drag and
    // single steps differently.
    for (const wxEventTypeTag<wxScrollEvent>& type :
         {wxEVT_SCROLL_TOP, wxEVT_SCROLL_BOTTOM, wxEVT_SCROLL_LINEUP, wxEVT_SCROLL_LINEDOWN,
          wxEVT_SCROLL_PAGEUP, wxEVT_SCROLL_PAGEDOWN, wxEVT_SCROLL_THUMBTRACK, wxEVT_SCROLL_THUMBRELEASE,
          wxEVT_SCROLL_CHANGED})
        slider->Bind(type, &AudioFileStreamerGUI::onScroll, this);
    for (wxBitmapButton* button : {home, stop, play, open})
        button->Bind(wxEVT_BUTTON, &AudioFileStreamerGUI::onCommand, this);
    loop->Bind(wxEVT_CHECKBOX, &AudioFileStreamerGUI::onCommand, this);

    // The module may already have a file open when its panel is built, so name and length are
    // shown at once instead of waiting for a parameter change.
    if (module.getReader())
    {
        showClock(0);
        if (Parameter* path = module.getParameter(kStreamerFile))
            showFileName(path->getTextValue());
    }
    // The first idle call sets the transport for what is open now.
    module.panelEnableRequest().request(module.getReader() ? 1 : 0);
    // Only the first dropped file is taken, whatever its kind.
    SetDropTarget(makePlayerDropTarget(
        [this](const std::vector<std::string>& paths)
        {
            if (!paths.empty())
                loadFile(paths.front());
        }));
}

AudioFileStreamerGUI::~AudioFileStreamerGUI()
{
    // The drop callback refers to this panel, so it is removed before the members go.
    SetDropTarget(nullptr);
}

int64_t AudioFileStreamerGUI::lengthFrames() const
{
    StreamedAudioFileRead* reader = module.getReader();
    return reader ? reader->getFrames() : 0;
}

// Writes the clock text and the slider from the same frame. The label is set only when its text
// differs, which spares needless redraws. Without a reader the length and rate count as 0 and the
// slider stays where it is. Callers outside a drag test dragging first once the panel is in use.
void AudioFileStreamerGUI::showClock(uint64_t frame)
{
    StreamedAudioFileRead* reader = module.getReader();
    const int64_t length = reader ? reader->getFrames() : 0;
    const std::string shown = clockText(int64_t(frame), length, reader ? reader->getSampleRate() : 0);
    if (clock->GetLabel() != streamerText(shown))
        clock->SetLabel(streamerText(shown));
    if (reader)
        slider->SetValue(clockSliderPosition(int64_t(frame), length));
}

void AudioFileStreamerGUI::showFileName(const std::string& path)
{
    file->SetLabel(path.empty() ? streamerText(translate("No file loaded"))
                                : streamerText(translate("File: ") + fileNameOf(path)));
}

// Takes the untranslated text and translates it here, so callers pass plain words such as
// "Playing".
void AudioFileStreamerGUI::setStatus(const std::string& status)
{
    showPlayerStatus(frame, translate(status));
}

Parameter* AudioFileStreamerGUI::getControlParameter(int controlId)
{
    return controlId == loopId ? module.getParameter(kLoop) : nullptr;
}

void AudioFileStreamerGUI::sliderScrolled(wxEventType type, int value)
{
    // Turns a slider value into a frame: 250 in a file of 441000 frames gives about frame 110250.
    // Without a reader the length is 0, and so is the result.
    const auto frameAt = [&] { return uint64_t(float(value) * 0.001f * float(lengthFrames())); };
    if (type == wxEVT_SCROLL_THUMBTRACK)
    {
        if (!module.getReader())
            return;
        // While the thumb moves, only the clock follows; the module isn't asked to seek until the
        // drag ends.
        dragging = true;
        showClock(frameAt());
        return;
    }
    const bool release = type == wxEVT_SCROLL_THUMBRELEASE || type == wxEVT_SCROLL_CHANGED;
    // The end of a drag seeks once; a step (GTK may send no end for it) seeks at once.
    if (release && !dragging)
        return;
    // Cleared before the reader is tested, so a file closed in mid-drag can't leave the clock
    // frozen. If a second end event follows the same drag, it finds the flag false and returns
    // above without another seek.
    dragging = false;
    if (!module.getReader())
        return;
    module.seek(frameAt());
    showClock(frameAt());
}

void AudioFileStreamerGUI::onScroll(wxScrollEvent& event)
{
    // A track event without a held button (a wheel step under GTK) has no end event: a step.
    const bool held = wxGetMouseState().LeftIsDown();
    // LINEDOWN stands for a step in either direction, since the target comes from the event's
    // position and not from its type.
    const wxEventType type = event.GetEventType();
    sliderScrolled(type == wxEVT_SCROLL_THUMBTRACK && !held ? wxEventType(wxEVT_SCROLL_LINEDOWN) : type,
                   event.GetPosition());
}

void AudioFileStreamerGUI::onCommand(wxCommandEvent& event)
{
    const int id = event.GetId();
    if (id == openId)
        chooseFile();
    else if (id == playId || id == stopId)
    {
        const bool on = id == playId;
        if (Parameter* playing = module.getParameter(kStreamerPlay))
        {
            playing->setValue(on);
            reportParameterChange(&module, playing);
        }
        // The buttons change at once. refreshParameters sets them again when the parameter is
        // reported to the panel, and there Play also needs an open reader.
        stop->Enable(on);
        play->Enable(!on);
        setStatus(on ? "Playing" : "Stopped");
    }
    else if (id == homeId)
    {
        if (Parameter* back = module.getParameter(kStreamerHome))
        {
            back->setValue(true);
            reportParameterChange(&module, back);
        }
        if (!dragging)
            showClock(0);
    }
    else if (id == loopId)
    {
        if (Parameter* looping = module.getParameter(kLoop))
        {
            looping->setValue(loop->GetValue());
            reportParameterChange(&module, looping);
        }
    }
}

void AudioFileStreamerGUI::chooseFile()
{
    platform::FileDialogHost* dialogs = platform::fileDialogHost();
    if (!dialogs)
        return;
    platform::FileDialogHost::FileRequest request;
    request.dialog = platform::FileDialogHost::FileDialog::Open;
    request.title = translate("Open an audio file");
    std::string folder;
    std::error_code ignored;
    // The remembered folder is used only if it still exists, otherwise the user's music folder.
    // Passing an error code keeps is_directory from throwing on an unreadable path.
    request.folder = Prefs::readString(SettingsKeys::Application_audioDir, &folder) &&
                             std::filesystem::is_directory(folder, ignored)
                         ? folder
                         : platform::userFolder("MUSIC");
    std::string filter;
    Singleton<MediaPool>::instance().getAudioFileFilter(filter, true);
    request.filter = withEveryFileFirst(filter);
    std::vector<std::string> paths;
    if (!dialogs->chooseFiles(request, &paths) || paths.empty())
        return;
    Prefs::writeString(SettingsKeys::Application_audioDir,
                       std::filesystem::path(paths.front()).parent_path().string());
    loadFile(paths.front());
}

// The dialog and the drop both end here. The file is handed over through the parameter, and the
// reader is looked at only after the report; without one, the clock and the name stay as they
// were.
void AudioFileStreamerGUI::loadFile(const std::string& path)
{
    Parameter* chosen = module.getParameter(kStreamerFile);
    if (!chosen)
        return;
    chosen->setValue(path);
    reportParameterChange(&module, chosen);
    if (module.getReader())
    {
        if (!dragging)
            showClock(0);
        showFileName(path);
    }
}

void AudioFileStreamerGUI::refreshParameters(const std::set<int32_t>& parameterIds)
{
    for (int32_t id : parameterIds)
    {
        switch (id)
        {
        case kStreamerFile:
            if (Parameter* path = module.getParameter(kStreamerFile))
                showFileName(path->getTextValue());
            // Leaves resetting the clock and enabling the transport to the next idle call.
            module.panelRefreshRequest().raise();
            break;
        case kStreamerPlay:
        {
            const bool on = valueOf(module.getParameter(kStreamerPlay));
            stop->Enable(on);
            if (on)
                play->Disable();
            else
                play->Enable(module.getReader() != nullptr);
            setStatus(on ? "Playing" : "Stopped");
            break;
        }
        case kStreamerHome:
            if (!dragging)
                showClock(0);
            break;
        case kLoop:
            loop->SetValue(valueOf(module.getParameter(kLoop)));
            break;
        default:
            break;
        }
    }
}

void AudioFileStreamerGUI::idle(double elapsedMs)
{
    idleTime += elapsedMs;
    // Taken at the start, so a request made at the end of this call takes effect in the next one.
    // Enabling brings up home, play and the slider but leaves stop disabled; any other request
    // disables all four.
    const int enable = module.panelEnableRequest().take();
    if (enable != PendingState::kNone)
    {
        const bool on = enable == 1;
        for (wxWindow* control : {static_cast<wxWindow*>(home), static_cast<wxWindow*>(play),
                                  static_cast<wxWindow*>(stop), static_cast<wxWindow*>(slider)})
            control->Enable(on);
        if (on)
            stop->Disable();
    }
    // The clock moves about once a second: with calls 400 ms apart the sum reaches 400, 800 and
    // 1200, and the third call updates it and starts again from 0. A raised refresh request
    // doesn't wait for that.
    if (idleTime <= 950.0 && !module.panelRefreshRequest().isRaised())
        return;
    if (idleTime > 950.0)
    {
        idleTime = 0.0;
        if (!module.panelRefreshRequest().isRaised())
        {
            if (module.isPlaying() && !dragging)
                showClock(module.getPosition());
            return;
        }
    }
    // Taking the request clears it, so one refresh resets the clock once. A drag in progress keeps
    // its own display.
    module.panelRefreshRequest().take();
    if (!dragging)
        showClock(0);
    if (module.getReader())
        module.panelEnableRequest().request(1);
}

} // namespace zentor
