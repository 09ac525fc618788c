/*
 * Builds a mixer's controls from what the module reports about strips, pan, solo, master and
 * meters, then keeps controls and parameters in step. Strip s uses parameters 4 * s to 4 * s + 3
 * for pan, mute, solo and volume. bind() files a control under its window id, for user events on
 * their way to the module, and under its parameter id, for refreshParameters on the way back.
 * Meters bypass the parameters: idle() polls the module for readings and hands them to the lamps,
 * bars and labels.
 */
#include "gui/panels/control/MixerPanel.h"
#include "gui/panels/ParameterText.h"

#include "foundation/Translation.h"
#include "gui/framework/TrunelGUI.h"
#include "gui/panels/PanelIds.h"
#include "gui/widgets/CheckBox.h"
#include "gui/widgets/LED2.h"
#include "gui/widgets/PeakMeter.h"
#include "gui/widgets/Slider.h"
#include "model/module/Trunel.h"
#include "model/parameters/Parameter.h"

#include <wx/frame.h>
#include <wx/sizer.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace zentor
{

namespace
{

wxString translated(const char* text)
{
    return wxString::FromUTF8(translate(text));
}

// Maps a parameter to a slider step from 0 to 255, truncating. A vertical wxSlider has its minimum
// at the top, so a fader is flipped: a normalized 0.25 gives int(255 * 0.75) = 191 for a fader and
// 63 for a pan. onSlider does the reverse and must flip the same controls.
int normalizedPosition(const Parameter* parameter, bool fader)
{
    if (!parameter)
        return 0;
    const double t = parameter->toNormalized();
    return int(255.0 * (fader ? 1.0 - t : t));
}

} // namespace

std::string MixerGUI::peakText(float heldPeak)
{
    // Written as a negated "greater than" so that NaN ends here too, along with zero and negative
    // peaks, before the logarithm. Above the limit, 1.0 reads "+0.0" and 0.5 reads "-6.0".
    if (!(heldPeak > 0.000001f))
        return "-oo";
    char text[32];
    std::snprintf(text, sizeof text, "%+3.1f", 20.0 * std::log10(double(heldPeak)));
    return text;
}

int MixerGUI::gapFor(int strips)
{
    return strips <= 16 ? 5 : 2;
}

// gap is computed from the member strips, which works because the class declares strips before
// gap; members are initialized in declaration order. meterCount is capped since the lamp, bar,
// label and reading arrays have kMaxMeters entries. frame is null when the window is no wxFrame,
// and the status line is then left alone.
MixerGUI::MixerGUI(Trunel& module, StripMixerModule& mixer, wxWindow* window)
    : wxPanel(window, wxID_ANY), module(module), mixer(mixer), frame(dynamic_cast<wxFrame*>(window)),
      strips(mixer.getStripCount()), meterCount(std::min(mixer.getMeterCount(), int32_t(kMaxMeters))),
      gap(gapFor(strips))
{
    applySkinBackground(this);
    PanelIds ids(window);
    // Takes count ids and returns the first; the loop starts at 1 because that one is already
    // taken. Code such as firstPanId + s relies on the ids of a run being consecutive.
    auto run = [&](int count)
    {
        const int first = ids.next();
        for (int k = 1; k < count; ++k)
            ids.next();
        return first;
    };
    // The runs are taken whether or not the mixer has pan or solo. The volume run has one id more
    // than there are strips: with 8 strips, firstVolumeId + 8 is the master fader, which is why
    // isFader includes its upper end.
    firstPanId = run(strips);
    firstMuteId = run(strips);
    firstSoloId = run(strips);
    firstVolumeId = run(strips + 1);
    firstNameId = run(strips);

    const bool master = mixer.hasMaster();
    const bool stripMeters = mixer.hasStraightOutputs();
    auto* top = new wxFlexGridSizer(master ? strips + 1 : strips, 0, 0);
    top->SetFlexibleDirection(wxHORIZONTAL);
    for (int column = 0; column < (master ? strips + 1 : strips); ++column)
        top->AddGrowableCol(size_t(column), 1);
    top->AddGrowableRow(0, 1);

    for (int s = 0; s < strips; ++s)
    {
        // With a meter per strip the cells fill two columns from left to right; otherwise
        // everything stacks in one column. The order of the Add calls below therefore decides the
        // layout.
        wxFlexGridSizer* column =
            stripMeters ? new wxFlexGridSizer(3, 2, gap, gap) : new wxFlexGridSizer(1, gap, gap);
        if (mixer.hasPan())
        {
            column->Add(new StaticText(this, wxID_ANY, translated("Pan")), 0, wxALIGN_CENTER);
            auto* pan =
                new Slider(this, firstPanId + s, normalizedPosition(module.getParameter(4 * s), false), 0,
                           255, wxDefaultPosition, wxSize(60, -1), wxSL_HORIZONTAL);
            pan->setControlListener(this);
            pan->Bind(wxEVT_SLIDER, &MixerGUI::onSlider, this);
            column->Add(pan, 0, wxALIGN_CENTER);
            bind(4 * s, pan->GetId(), Kind::Slider, pan);
        }
        auto* mute = new CheckBox(this, firstMuteId + s, translated("Mute"));
        mute->SetValue(parameterFlag(module.getParameter(4 * s + 1)));
        mute->setControlListener(this);
        mute->Bind(wxEVT_CHECKBOX, &MixerGUI::onCheckBox, this);
        column->Add(mute, 0, wxALIGN_CENTER);
        bind(4 * s + 1, mute->GetId(), Kind::CheckBox, mute);
        if (mixer.hasSolo())
        {
            auto* solo = new CheckBox(this, firstSoloId + s, translated("Solo"));
            solo->SetValue(parameterFlag(module.getParameter(4 * s + 2)));
            solo->setControlListener(this);
            solo->Bind(wxEVT_CHECKBOX, &MixerGUI::onCheckBox, this);
            column->Add(solo, 0, wxALIGN_CENTER);
            bind(4 * s + 2, solo->GetId(), Kind::CheckBox, solo);
        }
        std::string name;
        mixer.getStripName(s, name);
        auto* label = new ChangeableStaticText(this, firstNameId + s, wxString::FromUTF8(name), this);
        names[s] = label;
        // Only controls gets the name label, under the strip's volume parameter.
        // getControlParameter can then answer for the label, while the entry in parameters stays
        // free for the fader, the control that refreshParameters has to move.
        controls[label->GetId()] = {4 * s + 3, Kind::NameLabel};
        column->Add(label, 0, wxALIGN_CENTER);
        auto* fader =
            new Slider(this, firstVolumeId + s, normalizedPosition(module.getParameter(4 * s + 3), true), 0,
                       255, wxDefaultPosition, wxDefaultSize, wxSL_VERTICAL | wxSL_BOTH);
        fader->setControlListener(this);
        fader->Bind(wxEVT_SLIDER, &MixerGUI::onSlider, this);
        // The number of items before the fader is its row in the one-column layout. Pan text, pan,
        // mute, solo and name make it row 5; without pan and solo it is row 2.
        const size_t faderRow = column->GetItemCount();
        column->Add(fader, 1, wxEXPAND);
        bind(4 * s + 3, fader->GetId(), Kind::Slider, fader);
        if (stripMeters && s < meterCount)
            column->Add(meterColumn(s), 0, wxEXPAND);
        // The growable row must be the fader's, or extra height goes elsewhere. In the two-column
        // layout of a strip without pan and solo, mute and name fill row 0, so the fader and its
        // meter share row 1.
        if (!stripMeters)
        {
            column->AddGrowableCol(0, 1);
            column->AddGrowableRow(faderRow, 1);
        }
        else
            column->AddGrowableRow(1, 1);
        top->Add(column, 1, wxEXPAND | wxALL, gap);
    }

    // A sizer belongs to the sizer it is added to. This one is added to top only when there is a
    // master, so the other branch has to delete it.
    auto* masterColumn = new wxBoxSizer(wxVERTICAL);
    if (master)
    {
        masterColumn->Add(new StaticText(this, wxID_ANY, translated("Master Section")), 0, wxLEFT | wxTOP,
                          gap);
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        // The master's parameter follows the last strip's four: with 8 strips, strip 7 ends at 31
        // and the master is 32.
        auto* fader = new Slider(this, firstVolumeId + strips,
                                 normalizedPosition(module.getParameter(4 * strips), true), 0, 255,
                                 wxDefaultPosition, wxDefaultSize, wxSL_VERTICAL | wxSL_BOTH);
        fader->setControlListener(this);
        fader->Bind(wxEVT_SLIDER, &MixerGUI::onSlider, this);
        row->Add(fader, 1, wxEXPAND | wxALL, gap);
        bind(4 * strips, fader->GetId(), Kind::Slider, fader);
        // The left borders are 20, 15, 10, 5 and 0 pixels; from the sixth meter on the max keeps
        // them from going negative.
        if (!stripMeters)
            for (int i = 0; i < meterCount; ++i)
                row->Add(meterColumn(i), 0, wxEXPAND | wxLEFT, std::max(0, 20 - 5 * i));
        masterColumn->Add(row, 1, wxEXPAND);
        top->Add(masterColumn, 1, wxEXPAND | wxALL, gap);
    }
    else
        // The straight mixer's master column is an empty box.
        delete masterColumn;
    SetSizer(top);
    // The least size follows the controls (meters take their size from
    // their images), not the one they had when the panel was made.
    top->Fit(this);
}

// The panel is the parent of the three widgets and destroys them; the arrays merely borrow the
// pointers for idle(). index must be below kMaxMeters, which holds because both callers stay below
// meterCount.
wxSizer* MixerGUI::meterColumn(int index)
{
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* label = new StaticText(this, wxID_ANY, "-oo");
    label->SetFont(*wxSMALL_FONT);
    column->Add(label, 0, wxALIGN_CENTER_HORIZONTAL);
    auto* lamp = new LED2(this, wxID_ANY, *wxRED, wxSize(12, 12));
    column->Add(lamp, 0, wxALIGN_CENTER_HORIZONTAL);
    std::string lit, dark;
    imagePath("peakOn.gif", lit);
    imagePath("peakOff.gif", dark);
    auto* bar = new PeakMeter(this, wxID_ANY, lit, dark, wxBITMAP_TYPE_GIF, false);
    column->Add(bar, 1, wxALIGN_CENTER_HORIZONTAL);
    peakLabels[index] = label;
    lamps[index] = lamp;
    meters[index] = bar;
    return column;
}

// A second call for the same parameter replaces the window that refreshParameters moves, although
// the earlier control id still leads to the parameter. kind must match the real type of window,
// because refreshParameters casts by it without a check.
void MixerGUI::bind(int parameterId, int controlId, Kind kind, wxWindow* window)
{
    controls[controlId] = {parameterId, kind};
    parameters[parameterId] = Bound{controlId, kind, window};
}

wxWindow* MixerGUI::control(int parameterId) const
{
    const auto found = parameters.find(parameterId);
    return found == parameters.end() ? nullptr : found->second.window;
}

ChangeableStaticText* MixerGUI::nameLabel(int strip) const
{
    const auto found = names.find(strip);
    return found == names.end() ? nullptr : found->second;
}

// An id that was never entered gives null, and the event handlers test for that.
Parameter* MixerGUI::getControlParameter(int controlId)
{
    const auto found = controls.find(controlId);
    return found == controls.end() ? nullptr : module.getParameter(found->second.first);
}

void MixerGUI::onSlider(wxCommandEvent& event)
{
    event.Skip();
    const auto* slider = dynamic_cast<wxSlider*>(event.GetEventObject());
    Parameter* parameter = getControlParameter(event.GetId());
    if (!slider || !parameter)
        return;
    const double position = slider->GetValue() / 255.0;
    // Position 0 of a fader becomes 1.0 and 255 becomes 0.0, while a pan at 51 becomes 0.2.
    setParameterFromControl(&module, parameter, isFader(event.GetId()) ? 1.0 - position : position, frame);
}

void MixerGUI::onCheckBox(wxCommandEvent& event)
{
    event.Skip();
    const auto* box = dynamic_cast<wxCheckBox*>(event.GetEventObject());
    Parameter* parameter = getControlParameter(event.GetId());
    if (!box || !parameter)
        return;
    parameter->setValue(box->GetValue());
    reportParameterChange(&module, parameter);
}

void MixerGUI::textChanged(int windowId, const std::string& text)
{
    const int strip = windowId - firstNameId;
    if (strip >= 0 && strip < strips)
        mixer.setStripName(strip, text);
}

// Moves the controls of the changed parameters. SetValue on a wxSlider or wxCheckBox sends no
// event, so nothing shown here returns to the module as a user change. The set runs in ascending
// order, so the status line names the highest changed id that has a slider, written once after the
// loop.
void MixerGUI::refreshParameters(const std::set<int32_t>& parameterIds)
{
    Parameter* lastSlider = nullptr;
    for (int32_t id : parameterIds)
    {
        const auto found = parameters.find(id);
        Parameter* parameter = module.getParameter(id);
        if (found == parameters.end() || !parameter)
            continue;
        const Bound& bound = found->second;
        if (bound.kind == Kind::Slider)
        {
            static_cast<wxSlider*>(bound.window)
                ->SetValue(normalizedPosition(parameter, isFader(bound.controlId)));
            lastSlider = parameter;
        }
        else if (bound.kind == Kind::CheckBox)
            static_cast<wxCheckBox*>(bound.window)->SetValue(parameterFlag(parameter));
    }
    if (lastSlider && frame && frame->GetStatusBar())
    {
        std::string display;
        module.getDisplayValue(lastSlider, display);
        frame->SetStatusText(wxString::FromUTF8(lastSlider->getName() + ": " + display), 0);
    }
}

bool MixerGUI::handleCommand(const std::string& command, const std::string& argument)
{
    (void)ContainedGUI::handleCommand(command, argument);
    static const std::string prefix = "MIXERGUI_";
    static const std::string all = "StripNames_Refresh_All";
    static const std::string one = "StripNames_Refresh_";
    if (command.compare(0, prefix.size(), prefix) != 0)
        return false;
    const std::string rest = command.substr(prefix.size());
    // The test for all strips must come first: its text also begins with the single-strip prefix,
    // and "All" would otherwise be read as a number.
    if (rest.compare(0, all.size(), all) == 0)
    {
        for (const auto& [strip, label] : names)
        {
            std::string name;
            mixer.getStripName(strip, name);
            label->SetLabel(wxString::FromUTF8(name));
        }
        return true;
    }
    if (rest.compare(0, one.size(), one) != 0)
        return false;
    const std::string number = rest.substr(one.size());
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would make
    // a good number look bad. The bounds are checked while the value is still a long, before it is
    // narrowed to int. With 8 strips, 7 is accepted and 8 returns false.
    errno = 0;
    const long strip = std::strtol(number.c_str(), &end, 10);
    if (number.empty() || errno == ERANGE || strip < 0 || strip >= strips)
        return false;
    ChangeableStaticText* label = nameLabel(int(strip));
    if (!label)
        return false;
    std::string name;
    mixer.getStripName(int32_t(strip), name);
    label->SetLabel(wxString::FromUTF8(name));
    return true;
}

void MixerGUI::idle(double elapsedMs)
{
    // Records that the module leaves unwritten then read as defaults instead of the previous
    // round's levels.
    for (auto& record : readings)
        record = StripMixerModule::MeterRecord{};
    if (!mixer.readOutputMeters(readings))
        return;
    for (int i = 0; i < meterCount; ++i)
    {
        const StripMixerModule::MeterRecord& reading = readings[i];
        // The pointers are null for a meter that was given no column, for example one beyond the
        // last strip when meters sit in the strips.
        if (lamps[i])
        {
            if (reading.clipped)
                lamps[i]->setMode(LED2::Flash);
            lamps[i]->advance(elapsedMs);
        }
        if (meters[i])
            meters[i]->setLevels(reading.displayMaximum, reading.heldPeak);
        if (peakLabels[i])
        {
            const wxString text = wxString::FromUTF8(peakText(reading.heldPeak));
            // Different peaks often give the same text, such as 0.500 and 0.501 with "-6.0", so
            // comparing first saves needless label updates at idle rate.
            if (peakLabels[i]->GetLabel() != text)
                peakLabels[i]->SetLabel(text);
        }
    }
}

} // namespace zentor
