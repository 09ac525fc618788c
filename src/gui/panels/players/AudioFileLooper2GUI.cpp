/*
 * Builds the looper's controls from the module's parameters and keeps the two sides in step. Maps
 * keyed by parameter id hold the widgets, and maps keyed by control id lead an event back to its
 * parameter, so a few handlers serve the whole panel. A user's change is written to the parameter
 * first and then reported; changes made elsewhere arrive through refreshParameters, which writes
 * only to the widgets and the waveform window. That window is created on demand and calls back
 * here when its selection changes or it closes, so loopWindow and windowOpen must change together.
 */
#include "gui/panels/players/AudioFileLooper2GUI.h"

#include "foundation/Singleton.h"
#include "foundation/TextConversions.h"
#include "foundation/Translation.h"
#include "gui/framework/MediaFileChooser.h"
#include "gui/framework/TrunelGUI.h"
#include "gui/panels/DropDownSync.h"
#include "gui/panels/GenericPanelPlan.h"
#include "gui/panels/MediaPoolChoice.h"
#include "gui/panels/PanelIds.h"
#include "gui/panels/players/PlayerButtons.h"
#include "gui/timeline/WaveView.h"
#include "gui/widgets/Choice.h"
#include "gui/widgets/Slider.h"
#include "gui/widgets/StaticText.h"
#include "gui/widgets/TextBox.h"
#include "gui/widgets/ZButton.h"
#include "media/AudioDataProvider.h"
#include "media/ZxAudioFile.h"
#include "model/module/Trunel.h"
#include "model/parameters/Parameter.h"

#include <wx/dnd.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/statline.h>

#include <algorithm>
#include <cmath>

namespace zentor
{

namespace
{

// These ids are both the numbers asked of the module and the keys of choices and pairs. The in and
// out points have no control on the panel itself; they are edited through the waveform window.
constexpr int32_t kFile = 0;
constexpr int32_t kMaster = 2;
constexpr int32_t kFileAmplitude = 3;
constexpr int32_t kInterpolation = 4;
constexpr int32_t kLooperNumerator = 5;
constexpr int32_t kLooperDenominator = 6;
constexpr int32_t kBeats = 7;
constexpr int32_t kTempo = 8;
constexpr int32_t kInPoint = 9;
constexpr int32_t kOutPoint = 10;
constexpr int32_t kMeterAdaptation = 11;
constexpr int32_t kStretchType = 12;
constexpr int32_t kPitch = 13;
constexpr int32_t kGrain = 14;
constexpr int32_t kUpdateLoopPoints = 15;

// What a gain of 0 or less shows: below the decibel floor, so typing it back is refused.
constexpr double kSilentDecibels = -99999.0;

wxString looperText(const std::string& utf8)
{
    return wxString::FromUTF8(utf8);
}

// A gain is stored as a linear factor but shown and typed in decibels. looperValueText and
// textEntered both ask here, so display and entry stay in the same unit.
bool isDecibels(const Parameter& parameter)
{
    return parameter.getDisplayCurve() == DisplayCurve::Gain;
}

// A missing parameter reads as 0, so callers can pass the result of getParameter unchecked. They
// can't tell that from a real 0, which is also a valid choice index.
int intOf(const Parameter* parameter)
{
    int value = 0;
    if (parameter)
        parameter->getValue(value);
    return value;
}

} // namespace

std::string looperValueText(const Parameter& parameter)
{
    if (isDecibels(parameter))
    {
        double gain = 0.0;
        parameter.getValue(gain);
        // The logarithm has no value at 0, so only a positive gain is converted: 1.0 gives 0 dB,
        // 0.5 about -6.02 and 2.0 about 6.02.
        return doubleToString(gain > 0.0 ? 20.0 * std::log10(gain) : kSilentDecibels);
    }
    std::string shown;
    parameter.getValue(shown);
    return shown;
}

// The maps must be filled before the loops near the end, because those bind the handlers to
// whatever the maps hold by then. frame is null when the given window is no wxFrame;
// editLoopPoints then makes this panel the parent of its window.
AudioFileLooper2GUI::AudioFileLooper2GUI(Trunel& module, wxWindow* window)
    : wxPanel(window, wxID_ANY), module(module), frame(wxDynamicCast(window, wxFrame))
{
    PanelIds reserve(window);
    // Slot 0 stays unused, so the index is the control's number. onButton compares events with
    // slots 2 and 10, so renumbering the buttons here means changing it there as well.
    for (int i = 1; i <= 20; ++i)
        ids[i] = reserve.next();
    applySkinBackground(this);

    const auto label = [this](wxSizer* column, int32_t id)
    {
        // The lambda captures only this, so the module has to be reached through the member and
        // not through the constructor's argument of the same name.
        const Parameter* parameter = this->module.getParameter(id);
        column->Add(new StaticText(this, wxID_ANY, parameter ? looperText(parameter->getName()) : wxString()),
                    0, wxLEFT | wxTOP, 5);
    };
    // Makes a drop-down, fills it with the parameter's choices and enters it under both its
    // parameter id and its control id. A cache name selects the CachedChoice variant; without one
    // a plain Choice is made.
    const auto makeChoice = [this](int32_t id, int controlId, int width, const std::string& cache = "")
    {
        Choice* made =
            cache.empty()
                ? new Choice(this, controlId, wxDefaultPosition, wxSize(width, -1), 0, nullptr)
                : new CachedChoice(cache, this, controlId, wxDefaultPosition, wxSize(width, -1), 0, nullptr);
        made->setControlListener(this);
        if (const Parameter* parameter = this->module.getParameter(id))
        {
            for (const std::string& choice : parameter->getChoices())
                made->Append(looperText(choice));
            // The file is selected by its text, the other drop-downs by index. The range test
            // skips the selection when the value points outside the list, such as 4 in a list of
            // four entries.
            if (id == kFile)
                made->SetStringSelection(looperText(parameter->getTextValue()));
            else if (intOf(parameter) >= 0 && intOf(parameter) < int(made->GetCount()))
                made->SetSelection(intOf(parameter));
        }
        choices[id] = made;
        bound[controlId] = id;
        return made;
    };
    // The slider runs from 0 to 255 whatever the parameter's range is, and onSlider divides by the
    // same 255. The text box goes into fields and not into bound, so getControlParameter finds a
    // parameter for the slider but none for the field.
    const auto makePair = [this](int32_t id, int sliderId, int fieldId, int width)
    {
        const Parameter* parameter = this->module.getParameter(id);
        Pair pair;
        pair.slider = new Slider(this, sliderId, playerSliderPosition(parameter), 0, 255, wxDefaultPosition,
                                 wxSize(width, -1));
        pair.slider->setControlListener(this);
        pair.field =
            new TextBox(this, fieldId, parameter ? looperText(looperValueText(*parameter)) : wxString(),
                        wxDefaultPosition, wxSize(60, -1), wxTE_PROCESS_ENTER);
        pairs[id] = pair;
        bound[sliderId] = id;
        fields[fieldId] = id;
        return pair;
    };
    const auto pairRow = [](const Pair& pair, bool sliderLeftBorder)
    {
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        row->Add(pair.slider, 0, wxEXPAND | (sliderLeftBorder ? wxLEFT : 0) | wxRIGHT | wxTOP, 5);
        row->Add(pair.field, 0, wxLEFT, 5);
        return row;
    };

    auto* columns = new wxBoxSizer(wxHORIZONTAL);

    // Column 1: the file, the amplitudes, when loop points apply.
    auto* first = new wxBoxSizer(wxVERTICAL);
    auto* fileGroup = new wxBoxSizer(wxVERTICAL);
    label(fileGroup, kFile);
    auto* fileRow = new wxBoxSizer(wxHORIZONTAL);
    pool = makeChoice(kFile, ids[1], 150);
    fileRow->Add(pool, 0, wxEXPAND | wxLEFT, 5);
    add = new ZButton(this, ids[2], looperText(translate("Add files")), false);
    fileRow->Add(add, 0, wxLEFT, 5);
    fileGroup->Add(fileRow, 0, wxEXPAND | wxTOP, 5);
    first->Add(fileGroup, 0, wxEXPAND | wxRIGHT, 5);
    label(first, kFileAmplitude);
    first->Add(pairRow(makePair(kFileAmplitude, ids[15], ids[16], 150), true), 0, wxEXPAND, 5);
    label(first, kMaster);
    first->Add(pairRow(makePair(kMaster, ids[3], ids[4], 150), false), 0, wxALL | wxEXPAND, 5);
    label(first, kUpdateLoopPoints);
    first->Add(makeChoice(kUpdateLoopPoints, ids[11], 150), 0, wxLEFT | wxTOP, 5);

    // Column 2: meter and tempo, meter adaptation, beats, the loop-point window.
    auto* second = new wxBoxSizer(wxVERTICAL);
    auto* meterAndTempo = new wxBoxSizer(wxHORIZONTAL);
    auto* meter = new wxBoxSizer(wxVERTICAL);
    meter->Add(new StaticText(this, wxID_ANY, looperText(translate("Meter"))), 0, wxLEFT | wxTOP, 5);
    auto* meterRow = new wxBoxSizer(wxHORIZONTAL);
    meterRow->Add(makeChoice(kLooperNumerator, ids[5], 55, "looper2timsignum"), 0, wxEXPAND | wxLEFT, 5);
    meterRow->Add(new StaticText(this, wxID_ANY, "/"), 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 5);
    meterRow->Add(makeChoice(kLooperDenominator, ids[6], 55), 0, wxEXPAND, 5);
    meter->Add(meterRow, 0, wxEXPAND | wxTOP, 5);
    meterAndTempo->Add(meter, 0, wxEXPAND, 5);
    auto* tempo = new wxBoxSizer(wxVERTICAL);
    label(tempo, kTempo);
    // The tempo has a field but no slider, so its Pair keeps a null slider. Code that walks pairs
    // or calls sliderOf must allow for that, while the field is set in every pair.
    Pair tempoField;
    const Parameter* tempoParameter = module.getParameter(kTempo);
    tempoField.field =
        new TextBox(this, ids[7], tempoParameter ? looperText(looperValueText(*tempoParameter)) : wxString(),
                    wxDefaultPosition, wxSize(60, -1), wxTE_PROCESS_ENTER);
    pairs[kTempo] = tempoField;
    fields[ids[7]] = kTempo;
    tempo->Add(tempoField.field, 0, wxEXPAND | wxTOP, 7);
    meterAndTempo->Add(tempo, 0, wxEXPAND | wxLEFT, 10);
    second->Add(meterAndTempo, 0, wxEXPAND, 5);
    label(second, kMeterAdaptation);
    second->Add(makeChoice(kMeterAdaptation, ids[12], 150), 0, wxLEFT | wxTOP, 5);
    label(second, kBeats);
    second->Add(pairRow(makePair(kBeats, ids[8], ids[9], 140), true), 0, wxALL | wxEXPAND, 5);
    edit = new ZButton(this, ids[10], looperText(translate("Edit loop points")), false);
    second->Add(edit, 0, wxALIGN_CENTER_HORIZONTAL | wxTOP, 5);

    // Column 3: interpolation, stretching, grain size, pitch.
    auto* third = new wxBoxSizer(wxVERTICAL);
    label(third, kInterpolation);
    third->Add(makeChoice(kInterpolation, ids[14], 150), 0, wxLEFT | wxTOP, 5);
    label(third, kStretchType);
    third->Add(makeChoice(kStretchType, ids[13], 150), 0, wxLEFT | wxTOP, 5);
    label(third, kGrain);
    third->Add(pairRow(makePair(kGrain, ids[19], ids[20], 150), true), 0, wxEXPAND, 5);
    label(third, kPitch);
    third->Add(pairRow(makePair(kPitch, ids[17], ids[18], 150), true), 0, wxEXPAND, 5);
    // The module decides whether pitch and grain size can be changed. Their first state is taken
    // here, because refreshParameters updates it only when one of their ids is reported.
    for (int32_t id : {kPitch, kGrain})
        if (const Parameter* parameter = module.getParameter(id))
        {
            pairs[id].slider->Enable(parameter->isEnabled());
            pairs[id].field->Enable(parameter->isEnabled());
        }

    columns->Add(first, 0, wxEXPAND | wxBOTTOM, 5);
    columns->Add(new wxStaticLine(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLI_VERTICAL), 0,
                 wxEXPAND | wxALL, 5);
    columns->Add(second, 0, wxEXPAND | wxBOTTOM, 5);
    columns->Add(new wxStaticLine(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLI_VERTICAL), 0,
                 wxEXPAND | wxALL, 5);
    columns->Add(third, 0, wxEXPAND | wxBOTTOM, 5);
    SetSizer(columns);
    columns->Fit(this);

    for (const auto& [id, choice] : choices)
        choice->Bind(wxEVT_CHOICE, &AudioFileLooper2GUI::onChoice, this);
    for (const auto& [id, pair] : pairs)
    {
        if (pair.slider)
            pair.slider->Bind(wxEVT_SLIDER, &AudioFileLooper2GUI::onSlider, this);
        pair.field->Bind(wxEVT_TEXT_ENTER, &AudioFileLooper2GUI::onText, this);
        // Leaving the field commits it just as Enter does, so a typed value isn't dropped when the
        // user clicks elsewhere.
        pair.field->Bind(wxEVT_TEXTBOX_FOCUS_LOST, &AudioFileLooper2GUI::onText, this);
    }
    add->Bind(wxEVT_MENU, &AudioFileLooper2GUI::onButton, this);
    edit->Bind(wxEVT_MENU, &AudioFileLooper2GUI::onButton, this);

    // Registered only now because the pool's callbacks use the file drop-down, which has to exist
    // by then.
    Singleton<MediaPool>::instance().addUser(this, MediaPool::kAudio);
    SetDropTarget(makePlayerDropTarget([this](const std::vector<std::string>& paths) { dropFiles(paths); }));
}

AudioFileLooper2GUI::~AudioFileLooper2GUI()
{
    // The drop callback and the pool's list of users both refer to this panel, so both are undone
    // before its members go.
    SetDropTarget(nullptr);
    Singleton<MediaPool>::instance().removeUser(this, MediaPool::kAudio);
    if (loopWindow)
    {
        // Detached first: its view's end must not reach this panel.
        loopWindow->getView()->forgetParent();
        // Destroy puts off the deletion of a top-level window, so the view can outlive this panel
        // for a while. That is why it had to be detached above.
        loopWindow->Destroy();
        loopWindow = nullptr;
        windowOpen = false;
    }
}

Choice* AudioFileLooper2GUI::choiceOf(int32_t parameterId) const
{
    const auto found = choices.find(parameterId);
    return found == choices.end() ? nullptr : found->second;
}

Slider* AudioFileLooper2GUI::sliderOf(int32_t parameterId) const
{
    const auto found = pairs.find(parameterId);
    return found == pairs.end() ? nullptr : found->second.slider;
}

TextBox* AudioFileLooper2GUI::fieldOf(int32_t parameterId) const
{
    const auto found = pairs.find(parameterId);
    return found == pairs.end() ? nullptr : found->second.field;
}

// Returns -1 for a control without an entry, which can't be mistaken for a parameter because the
// ids start at 0.
int32_t AudioFileLooper2GUI::parameterOfControl(int controlId) const
{
    const auto found = bound.find(controlId);
    return found == bound.end() ? -1 : found->second;
}

Parameter* AudioFileLooper2GUI::getControlParameter(int controlId)
{
    const int32_t id = parameterOfControl(controlId);
    return id < 0 ? nullptr : module.getParameter(id);
}

void AudioFileLooper2GUI::setStatus(const std::string& status)
{
    showPlayerStatus(frame, status);
}

void AudioFileLooper2GUI::onChoice(wxCommandEvent& event)
{
    const int32_t id = parameterOfControl(event.GetId());
    Parameter* parameter = module.getParameter(id);
    Choice* choice = choiceOf(id);
    if (!parameter || !choice)
        return;
    if (id == kFile)
    {
        // The parameter must hold the new name before the title and the window are renewed, since
        // both read the file back from the module instead of taking it from the drop-down.
        parameter->setValue(choice->GetStringSelection().utf8_string());
        reportParameterChange(&module, parameter);
        renewTitle();
        if (windowOpen)
        {
            giveWindowTheFile();
            loopWindow->refreshView();
        }
        return;
    }
    parameter->setValue(int(choice->GetSelection()));
    reportParameterChange(&module, parameter);
    // Index 0 switches the window's live selection on and any other index switches it off.
    // editLoopPoints applies the same test to a new window, so the two must agree.
    if (id == kUpdateLoopPoints && windowOpen)
        loopWindow->setLiveSelection(choice->GetSelection() == 0);
}

void AudioFileLooper2GUI::onSlider(wxCommandEvent& event)
{
    const int32_t id = parameterOfControl(event.GetId());
    Parameter* parameter = module.getParameter(id);
    Slider* slider = sliderOf(id);
    if (!parameter || !slider)
        return;
    // The position becomes a fraction of the slider's travel: 51 gives 0.2 and 255 gives 1.0. The
    // field is then filled from the parameter and not from the slider, so it shows the value as
    // stored.
    setParameterFromControl(&module, parameter, slider->GetValue() / 255.0, frame);
    fieldOf(id)->ChangeValue(looperText(looperValueText(*parameter)));
}

void AudioFileLooper2GUI::onText(wxCommandEvent& event)
{
    const auto found = fields.find(event.GetId());
    if (found != fields.end())
        textEntered(found->second);
}

// Parses the text, checks it in the unit the field shows, and only then writes the parameter. A
// refused entry leaves the parameter as it was, puts its current text back into the field and
// reports nothing.
void AudioFileLooper2GUI::textEntered(int32_t id)
{
    Parameter* parameter = module.getParameter(id);
    TextBox* field = fieldOf(id);
    if (!parameter || !field)
        return;
    double entered = 0.0;
    bool accepted = ZStringToDouble(field->GetValue().utf8_string(), &entered);
    if (accepted && isDecibels(*parameter))
    {
        // The limits are turned into decibels and compared with the entry as typed. A minimum gain
        // of 0 has no decibel value, so the floor takes its place as the lower limit.
        const double minimum = parameter->getMin();
        const double lower = minimum > 0.0 ? gainToDecibels(minimum) : decibelFloor;
        const double upper = gainToDecibels(parameter->getMax());
        accepted = entered >= lower && entered <= upper;
        // This reverses looperValueText: multiplying by 0.05 is dividing by 20, so an entry of -20
        // becomes 10 to the power of -1, a gain of 0.1.
        if (accepted)
            parameter->setValue(std::pow(10.0, entered * 0.05));
    }
    else if (accepted)
    {
        accepted = entered >= parameter->getMin() && entered <= parameter->getMax();
        if (accepted)
            parameter->setValue(float(entered));
    }
    if (!accepted)
    {
        field->ChangeValue(looperText(looperValueText(*parameter)));
        return;
    }
    // The slider follows the accepted value before the change is reported. The tempo has no slider
    // and skips this step.
    if (Slider* slider = sliderOf(id))
        slider->SetValue(playerSliderPosition(parameter));
    reportParameterChange(&module, parameter);
}

void AudioFileLooper2GUI::onButton(wxCommandEvent& event)
{
    if (event.GetId() == ids[2])
        chooseMediaFiles(MediaKind::Audio, [this](const std::string& message) { setStatus(message); });
    else if (event.GetId() == ids[10])
        editLoopPoints();
}

void AudioFileLooper2GUI::showPair(int32_t id)
{
    const Parameter* parameter = module.getParameter(id);
    if (!parameter)
        return;
    if (Slider* slider = sliderOf(id))
        slider->SetValue(playerSliderPosition(parameter));
    if (TextBox* field = fieldOf(id))
        field->ChangeValue(looperText(looperValueText(*parameter)));
}

// Brings the drop-down in line with the file parameter's choices. Comparing the two counts decides
// whether names are to be added or removed; names already listed keep their place, and new ones go
// to the end.
void AudioFileLooper2GUI::bringPoolInLine()
{
    const Parameter* parameter = module.getParameter(kFile);
    if (!parameter)
        return;
    const std::vector<std::string>& names = parameter->getChoices();
    const size_t held = pool->GetCount();
    if (held < names.size())
    {
        for (const std::string& name : names)
            if (pool->FindString(looperText(name), true) == wxNOT_FOUND)
                pool->Append(looperText(name));
    }
    else if (names.size() < held)
    {
        // Runs from the end because a deletion moves the later entries down by one; the indices
        // still to be visited stay valid.
        for (int i = int(pool->GetCount()) - 1; i >= 0; --i)
            if (std::find(names.begin(), names.end(), pool->GetString(unsigned(i)).utf8_string()) ==
                names.end())
                pool->Delete(unsigned(i));
    }
    // Comes last so that a name appended just above can be selected.
    pool->SetStringSelection(looperText(parameter->getTextValue()));
}

void AudioFileLooper2GUI::refreshParameters(const std::set<int32_t>& parameterIds)
{
    // The set is walked in ascending order, so the status line describes the highest id that sets
    // this. With 2, 3 and 13 reported it is the pitch, 13. Tempo, drop-down and loop-point changes
    // don't set it, and on their own they leave the status line alone.
    int32_t lastShown = -1;
    for (int32_t id : parameterIds)
    {
        switch (id)
        {
        case kFile:
            bringPoolInLine();
            break;
        case kMaster:
        case kFileAmplitude:
            showPair(id);
            lastShown = id;
            break;
        case kInterpolation:
        case kLooperNumerator:
        case kLooperDenominator:
        case kMeterAdaptation:
        case kStretchType:
        case kUpdateLoopPoints:
            if (Choice* choice = choiceOf(id))
            {
                const int index = intOf(module.getParameter(id));
                if (index >= 0 && index < int(choice->GetCount()))
                    choice->SetSelection(index);
            }
            break;
        case kBeats:
        case kPitch:
        case kGrain:
            showPair(id);
            if (const Parameter* parameter = module.getParameter(id))
            {
                // The three ids of this case are built by makePair, so both the slider and the
                // field exist and need no test.
                sliderOf(id)->Enable(parameter->isEnabled());
                fieldOf(id)->Enable(parameter->isEnabled());
            }
            lastShown = id;
            break;
        case kTempo:
            showPair(id);
            break;
        case kInPoint:
        case kOutPoint:
            if (windowOpen)
            {
                // The window takes its selection as a pair, so both points are read again
                // whichever one changed. If both ids are reported, this runs twice with the same
                // values.
                loopWindow->setSelection(intOf(module.getParameter(kInPoint)),
                                         intOf(module.getParameter(kOutPoint)));
                loopWindow->refreshView();
            }
            break;
        default:
            break;
        }
    }
    if (lastShown >= 0)
        if (Parameter* parameter = module.getParameter(lastShown))
            setStatus(generic::statusLine(module, *parameter));
}

void AudioFileLooper2GUI::mediaFileLoaded(const std::string&, const std::string& name)
{
    // The name may already be listed, for example through bringPoolInLine; the case-sensitive
    // search keeps it from appearing twice.
    if (pool->FindString(looperText(name), true) == wxNOT_FOUND)
        pool->Append(looperText(name));
}

void AudioFileLooper2GUI::mediaFileUnloaded(const std::string&, const std::string& name)
{
    const int index = pool->FindString(looperText(name), true);
    if (index != wxNOT_FOUND)
        pool->Delete(unsigned(index));
}

void AudioFileLooper2GUI::dropFiles(const std::vector<std::string>& paths)
{
    MediaPool& media = Singleton<MediaPool>::instance();
    std::string chosen;
    for (const std::string& path : paths)
    {
        // Every path is loaded, even after a file has been chosen. If a.wav and b.wav are both
        // newly loaded as audio, a.wav becomes the module's file and b.wav just joins the pool.
        // The parameter gets the pool's name for the file, not its path.
        const int32_t result = media.load(path);
        if (chosen.empty() && result == MediaPool::kLoaded && media.getAudioFile(path))
            chosen = media.getName(path);
    }
    if (chosen.empty())
        return;
    Parameter* file = module.getParameter(kFile);
    if (!file)
        return;
    module.setParameterText(file, chosen);
    module.fireParameterUpdate(file, true);
}

// An empty name stands for the module's present one. moduleNameChanged passes the name it was
// given, so the title then doesn't depend on what getName returns at that moment.
void AudioFileLooper2GUI::renewTitle(const std::string& name)
{
    if (!windowOpen)
        return;
    const Parameter* file = module.getParameter(kFile);
    loopWindow->SetTitle(looperText((name.empty() ? module.getName() : name) + " / " +
                                    (file ? file->getTextValue() : std::string())));
}

// Uses loopWindow without a test, so it may be called only while the window is open. When there is
// no parameter or no path for its name, the window is handed a null provider in place of the
// former file.
void AudioFileLooper2GUI::giveWindowTheFile()
{
    const Parameter* file = module.getParameter(kFile);
    MediaPool& media = Singleton<MediaPool>::instance();
    const std::string path = file ? media.getPathFromName(file->getTextValue()) : std::string();
    ZxAudioFile* audio = path.empty() ? nullptr : media.getAudioFile(path);
    loopWindow->setAudioDataProvider(audio);
}

void AudioFileLooper2GUI::editLoopPoints()
{
    if (!loopWindow)
    {
        loopWindow = new WaveViewFrame(frame ? static_cast<wxWindow*>(frame) : this, this, wxPoint(200, 200),
                                       wxSize(500, 250), wxString(), true,
                                       wxDEFAULT_FRAME_STYLE | wxFRAME_TOOL_WINDOW | wxFRAME_FLOAT_ON_PARENT);
        // Must be set before the title is renewed, because renewTitle returns at once while this
        // is false.
        windowOpen = true;
        renewTitle();
        giveWindowTheFile();
        // The cast gives null for a module that isn't an AudioContextProvider, and the window is
        // then given null.
        loopWindow->setAudioContextProvider(dynamic_cast<AudioContextProvider*>(&module));
        loopWindow->setSelection(intOf(module.getParameter(kInPoint)), intOf(module.getParameter(kOutPoint)));
        loopWindow->setLiveSelection(intOf(module.getParameter(kUpdateLoopPoints)) == 0);
        const wxSize size = loopWindow->GetSize();
        loopWindow->SetSize(wxSize(size.GetWidth(), size.GetHeight() + 1));
        loopWindow->Show();
    }
    loopWindow->Raise();
}

void AudioFileLooper2GUI::waveViewSelectionChanged(WaveViewBase*, int32_t start, int32_t end)
{
    Parameter* in = module.getParameter(kInPoint);
    Parameter* out = module.getParameter(kOutPoint);
    if (!in || !out)
        return;
    const int inPoint = intOf(in);
    const int outPoint = intOf(out);
    // Reports only the end that moved. With points at 1000 and 5000, a selection from 1000 to 6000
    // sets the out point alone, and one from 2000 to 5000 the in point alone. Otherwise both
    // values are stored before either is reported, so the first report doesn't go out while the
    // old end is still in place.
    if (start == inPoint && end != outPoint)
    {
        out->setValue(int(end));
        reportParameterChange(&module, out);
    }
    else if (start != inPoint && end == outPoint)
    {
        in->setValue(int(start));
        reportParameterChange(&module, in);
    }
    else
    {
        in->setValue(int(start));
        out->setValue(int(end));
        reportParameterChange(&module, in);
        reportParameterChange(&module, out);
    }
}

// Called as the window goes away. Clearing both members lets editLoopPoints build a new window
// next time and keeps the destructor from using a pointer to a window that is gone.
void AudioFileLooper2GUI::waveViewClosing(WaveViewBase*)
{
    loopWindow = nullptr;
    windowOpen = false;
}

void AudioFileLooper2GUI::moduleNameChanged(const std::string& name)
{
    renewTitle(name);
}

} // namespace zentor
