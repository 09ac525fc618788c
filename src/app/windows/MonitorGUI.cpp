/*
 * Shows live level meters and MIDI lights for the channels of one module, in a window that owns
 * itself. The constructor builds the rows, turns the module's monitoring on and registers for idle
 * ticks and group events; each tick then reads the module's meters into the rows. The window ends
 * through the Close button or when a group event says that the module is removed or its channels
 * are changing. Because destruction is deferred, moduleGone keeps later ticks and events away from
 * the module, and the destructor looks the objects up by id.
 */
#include "app/windows/MonitorGUI.h"

#include "gui/widgets/MeterRow.h"

#include "app/startup/ApplicationState.h"
#include "engine_records/TrunelContext.h"
#include "foundation/MidiActivityFlags.h"
#include "foundation/PeakMeterState.h"
#include "foundation/Translation.h"
#include "gui/framework/TrunelGUI.h"
#include "gui/widgets/LED2.h"
#include "gui/widgets/PeakMeter.h"
#include "gui/widgets/ZButton.h"
#include "model/groups/TrunelGroup.h"
#include "model/module/ChannelEntry.h"
#include "model/module/Trunel.h"

#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <cmath>
#include <cstdio>

namespace zentor
{

// New activity starts a flash on the light of its channel. All sixteen lights are then advanced on
// every call, active or not, so that a running flash can also end.
void showMIDIActivity(MIDIRow& row, MidiActivityFlags& flags, double elapsedMs)
{
    uint8_t channels[16] = {};
    if (takeMidiActivity(flags, channels))
        for (int i = 0; i < 16; ++i)
            if (channels[i])
                row.lights[i]->setMode(LED2::Flash);
    for (LED2* light : row.lights)
        light->advance(elapsedMs);
}

// --- The monitor window ---

MonitorGUI::MonitorGUI(wxWindow* parent, Trunel& module, int32_t audioInputs, int32_t audioOutputs,
                       int32_t midiInputs, int32_t midiOutputs, int& x, int& y)
    : wxFrame(parent, wxID_ANY, wxString::FromUTF8(module.getName()), wxDefaultPosition, wxDefaultSize,
              ApplicationState::toolFrameStyle() & ~wxMAXIMIZE_BOX),
      module(&module), moduleUID(module.getUID())
{
    // The panel scrolls sideways only: its vertical scroll rate is set to 0 below.
    auto* panel =
        new wxScrolledWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxHSCROLL | wxVSCROLL);
    applySkinBackground(panel);

    auto* inputs = new wxBoxSizer(wxHORIZONTAL);
    auto* outputs = new wxBoxSizer(wxHORIZONTAL);
    // The rows are filled in channel order, since onGuiIdle uses a row's position as the channel
    // number it asks the module for.
    buildRow(panel, inputs, ChannelDirectionInput, audioInputs, midiInputs, audioInRows, midiInRows,
             inputLabels);
    buildRow(panel, outputs, ChannelDirectionOutput, audioOutputs, midiOutputs, audioOutRows, midiOutRows,
             outputLabels);

    // A module drawn as two boxes (inputs, then outputs) shows its outputs on top.
    const bool twoBoxes = module.getGeometries().size() == 2;
    auto* rows = new wxBoxSizer(wxVERTICAL);
    rows->Add(twoBoxes ? outputs : inputs, 1, wxEXPAND);
    rows->Add(twoBoxes ? inputs : outputs, 1, wxEXPAND);
    auto* whole = new wxBoxSizer(wxVERTICAL);
    whole->Add(rows, 1, wxEXPAND | wxALL, 5);
    auto* close = new ZButton(panel, kMonitorCloseId, translate("Close"), false);
    whole->Add(close, 0, wxALIGN_CENTER_HORIZONTAL | wxBOTTOM, 5);
    panel->SetSizer(whole);
    panel->SetScrollRate(10, 0);
    whole->SetSizeHints(panel);
    auto* frameSizer = new wxBoxSizer(wxVERTICAL);
    frameSizer->Add(panel, 1, wxEXPAND);
    SetSizerAndFit(frameSizer);
    Bind(wxEVT_MENU, &MonitorGUI::onClose, this, kMonitorCloseId);

    // Only -1 for both coordinates asks for centring; the position found is then written back to
    // the caller's x and y. Any other pair is used as given.
    if (x == -1 && y == -1)
    {
        centreWindow(this);
        GetPosition(&x, &y);
    }
    else
    {
        Move(x, y);
    }

    module.setMonitoring(true);
    // The context is kept because groupChanged must deregister from it later. A module without one
    // gets no idle ticks from here.
    context = module.getContext();
    if (context)
        context->addGuiIdleListener(this);
    // The id is stored beside the pointer so that the destructor can look the group up again
    // instead of trusting an old address.
    if ((parentGroup = module.getParentGroup()))
    {
        parentUID = parentGroup->getUID();
        parentGroup->addListener(this);
    }
    // A monitored module that is itself a group is listened to as well as its parent, since events
    // about it can come from either.
    if (auto* group = dynamic_cast<TrunelGroup*>(&module))
        group->addListener(this);
}

void MonitorGUI::buildRow(wxWindow* panel, wxSizer* row, int32_t direction, int32_t audioCount,
                          int32_t midiCount, std::vector<MeterRow>& audioRows, std::vector<MIDIRow>& midiRows,
                          std::vector<std::string>& labels)
{
    // The counts passed in decide how many rows are built; the channel lists only supply names.
    // With a count of 3 and two channels found, the third row is still made, with an empty name.
    Trunel::ChannelList audio, midi;
    module->getChannelsOfKind(direction, ChannelKindAudio, audio);
    module->getChannelsOfKind(direction, ChannelKindMIDI, midi);
    for (int32_t i = 0; i < audioCount; ++i)
    {
        const std::string label = numberedLabel("Chn", unsigned(i + 1));
        audioRows.push_back(
            makeMeterRow(panel, label, size_t(i) < audio.size() ? audio[size_t(i)].name : ""));
        row->Add(meterColumn(audioRows.back()), 1, wxALIGN_BOTTOM | wxLEFT, 8);
        labels.push_back(label);
    }
    for (int32_t i = 0; i < midiCount; ++i)
    {
        const std::string label = numberedLabel("MIDI", unsigned(i + 1));
        const wxString tip = size_t(i) < midi.size() ? wxString::FromUTF8(midi[size_t(i)].name) : wxString();
        MIDIRow lights;
        auto* column = new wxBoxSizer(wxVERTICAL);
        lights.label = new wxStaticText(panel, wxID_ANY, wxString::FromUTF8(label));
        column->Add(lights.label, 0, wxALIGN_CENTER_HORIZONTAL);
        // The loop variable is a reference to the pointer, so each new lamp is stored in the row's
        // own array.
        for (LED2*& light : lights.lights)
        {
            light = makeMeterLamp(panel);
            column->Add(light, 0, wxALIGN_CENTER_HORIZONTAL);
        }
        if (!tip.empty())
        {
            lights.label->SetToolTip(tip);
            for (LED2* light : lights.lights)
                light->SetToolTip(tip);
        }
        // The row is copied, but it holds only pointers; the label and lamps belong to the panel,
        // which deletes them.
        midiRows.push_back(lights);
        row->Add(column, 1, wxALIGN_BOTTOM | wxLEFT, 8);
        labels.push_back(label);
    }
}

MonitorGUI::~MonitorGUI()
{
    // The module and its group are found again by id: either may be gone.
    if (!moduleGone)
    {
        // A failed lookup gives null, and the casts below turn null into null, so each step is
        // skipped for an object that no longer exists.
        Trunel* live = Trunel::findTrunelById(moduleUID);
        if (live)
        {
            live->setMonitoring(false);
            if (TrunelContext* liveContext = live->getContext())
                liveContext->removeGuiIdleListener(this);
        }
        if (!parentUID.empty())
            if (auto* group = dynamic_cast<TrunelGroup*>(Trunel::findTrunelById(parentUID)))
                group->removeListener(this);
        if (auto* group = dynamic_cast<TrunelGroup*>(live))
            group->removeListener(this);
    }
    else
    {
        // groupChanged has already stopped monitoring and idle ticks on this path, so only the
        // group listeners are left to remove.
        if (!parentUID.empty())
            if (auto* group = dynamic_cast<TrunelGroup*>(Trunel::findTrunelById(parentUID)))
                group->removeListener(this);
        // A group that changed its channels lives on and must not keep the window.
        if (auto* group = dynamic_cast<TrunelGroup*>(Trunel::findTrunelById(moduleUID)))
            group->removeListener(this);
    }
}

// A tick can still arrive between leave and the actual deletion, and the module must not be read
// then.
void MonitorGUI::onGuiIdle(double elapsedMs)
{
    if (moduleGone)
        return;
    // One generic lambda serves both directions. A channel for which the module returns no meter
    // or no activity flags leaves its row untouched.
    const auto showDirection = [&](auto direction, auto& audioRows, auto& midiRows)
    {
        for (size_t i = 0; i < audioRows.size(); ++i)
            if (PeakMeterState* state = module->getAudioMeter(direction, int32_t(i)))
                showMeterReading(audioRows[i], *state, elapsedMs, 3);
        for (size_t i = 0; i < midiRows.size(); ++i)
            if (MidiActivityFlags* flags = module->getMIDIActivity(direction, int32_t(i)))
                showMIDIActivity(midiRows[i], *flags, elapsedMs);
    };
    showDirection(ChannelDirectionInput, audioInRows, midiInRows);
    showDirection(ChannelDirectionOutput, audioOutRows, midiOutRows);
}

// Reacts only to events about the monitored module itself; a parent group also reports on its
// other members.
void MonitorGUI::groupChanged(const TrunelGroupEvent& event)
{
    if (moduleGone || event.module != module)
        return;
    if (event.kind != TrunelGroupEventModuleRemoved && event.kind != TrunelGroupEventChannelsChanging)
        return;
    // The module is still reachable during the event, so monitoring and idle ticks are stopped now
    // and not left to the destructor. The flag is set before leave, so a second event is ignored.
    module->setMonitoring(false);
    if (context)
        context->removeGuiIdleListener(this);
    moduleGone = true;
    leave();
}

void MonitorGUI::onClose(wxCommandEvent&)
{
    leave();
}

void MonitorGUI::leave()
{
    // Hiding takes effect at once, while Destroy puts off the deletion until pending events are
    // handled. That makes it possible to call this from within the window's own handlers.
    Hide();
    Destroy();
}

// --- The service ---

void MonitorWindows::openMonitor(Trunel& module, int32_t audioInputs, int32_t audioOutputs,
                                 int32_t midiInputs, int32_t midiOutputs, int32_t x, int32_t y, int32_t,
                                 int32_t)
{
    // Local copies take the position that the constructor may write back; it is not passed on to
    // the caller. No pointer to the window is kept either, as it destroys itself.
    int left = x, top = y;
    auto* window =
        new MonitorGUI(nullptr, module, audioInputs, audioOutputs, midiInputs, midiOutputs, left, top);
    window->Show();
    window->Raise();
    window->SetFocus();
}

} // namespace zentor
