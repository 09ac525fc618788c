/*
 * Operates a transport module from buttons, a position slider, text fields, a loop box and two
 * drop-downs, and shows its state. User input goes through onButton, onCommand and onScroll, which
 * either set a parameter and report it or call the transport directly. In return,
 * refreshParameters shows parameters reported as changed, while idle() polls position and loop
 * points at intervals. Two flags link these paths: paused holds the last known pause state, and
 * dragging keeps idle() from moving the slider during a drag.
 */
#include "gui/panels/control/TransportPanel.h"

#include "foundation/Log.h"
#include "foundation/TextConversions.h"
#include "foundation/Translation.h"
#include "gui/framework/TrunelGUI.h"
#include "gui/panels/PanelIds.h"
#include "gui/widgets/CheckBox.h"
#include "gui/widgets/Choice.h"
#include "gui/widgets/StaticText.h"
#include "gui/widgets/TextBox.h"
#include "model/editors/TransportModule.h"
#include "model/module/Trunel.h"
#include "model/parameters/Parameter.h"

#include <wx/bmpbuttn.h>
#include <wx/filefn.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/imaggif.h>
#include <wx/sizer.h>
#include <wx/slider.h>

#include <cmath>

namespace zentor
{

namespace
{

// Parameter ids of the module. Ids 3 to 5 have no name here because onButton reaches them by
// counting up from kHome.
constexpr int kPlay = 0;
constexpr int kPause = 1;
constexpr int kHome = 2;
constexpr int kBPM = 6;
constexpr int kNumerator = 7;
constexpr int kDenominator = 8;
constexpr int kLoopMode = 9;
constexpr int kInPPQ = 10;
constexpr int kOutPPQ = 11;

// idle() refreshes once more than this many milliseconds have added up.
constexpr double kRefreshMs = 50.0;

// Indexed by button number, the same number that onButton receives, so the order must match the
// button enumeration.
const char* const kPictures[SyncTransportGUI::ButtonCount] = {
    "VCRPlay.gif",   "VCRPause.gif",       "VCRStop.gif", "VCRBegin.gif",
    "VCRRewind.gif", "VCRFastForward.gif", "VCREnd.gif"};

wxString utf8(const std::string& text)
{
    return wxString::FromUTF8(text);
}

// getValue fills a variable, so the start value is what an absent parameter reads as: false here,
// 0 in integerOf.
bool transportFlagOf(const Parameter* parameter)
{
    bool value = false;
    if (parameter)
        parameter->getValue(value);
    return value;
}

int integerOf(const Parameter* parameter)
{
    int value = 0;
    if (parameter)
        parameter->getValue(value);
    return value;
}

wxBitmap picture(const char* name)
{
    // wxImage cannot load a GIF before its handler is registered. The handler list is global and
    // owns its entries, hence the lookup first, so that it is added once and not per picture.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_GIF))
        wxImage::AddHandler(new wxGIFHandler);
    std::string path;
    imagePath(name, path);
    wxImage image;
    // The existence test comes first because LoadFile on a missing file makes wxWidgets log an
    // error.
    if (wxFileExists(utf8(path)) && image.LoadFile(utf8(path), wxBITMAP_TYPE_GIF))
        return wxBitmap(image);
    // A missing picture leaves a blank button rather than none.
    wxImage blank(24, 24);
    blank.SetRGB(wxRect(0, 0, 24, 24), 216, 216, 216);
    return wxBitmap(blank);
}

Choice* dropDown(wxWindow* parent, int id, const Parameter* parameter)
{
    wxArrayString items;
    if (parameter)
        for (const std::string& item : parameter->getChoices())
            items.Add(utf8(item));
    auto* choice = new Choice(parent, id, wxDefaultPosition, wxSize(60, 30), items);
    if (parameter)
    {
        // The parameter's integer value serves as the index into its choices, so the items must
        // keep the order of getChoices(). onCommand writes the selected index back the same way.
        choice->SetSelection(integerOf(parameter));
        choice->Enable(parameter->isEnabled());
    }
    return choice;
}

} // namespace

SyncTransportGUI::SyncTransportGUI(Trunel& module, TransportModule& transport, wxWindow* window)
    : wxPanel(window, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER),
      module(module), transport(transport), frame(dynamic_cast<wxFrame*>(window))
{
    applySkinBackground(this);
    // The ids are drawn in one fixed sequence, apart from the order in which the controls are
    // built below. Moving a line here renumbers the controls after it.
    PanelIds ids(window);
    const int inTextId = ids.next();
    const int inQuarterId = ids.next();
    const int outTextId = ids.next();
    const int outQuarterId = ids.next();
    const int loopId = ids.next();
    const int positionId = ids.next();
    const int sliderId = ids.next();
    int buttonIds[ButtonCount];
    for (int& id : buttonIds)
        id = ids.next();
    const int tempoId = ids.next();
    const int numeratorId = ids.next();
    const int denominatorId = ids.next();

    auto* grid = new wxFlexGridSizer(2, 3, 5, 5);
    grid->SetMinSize(wxSize(550, 80));
    grid->AddGrowableCol(1, 1);

    // In, Out and the loop mode.
    auto* points = new wxFlexGridSizer(3, 5, 5);
    points->AddGrowableCol(1, 1);
    points->AddGrowableCol(2, 1);
    std::string text;
    transport.getInText(text);
    inText = new TextBox(this, inTextId, utf8(text), wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER);
    inQuarterNotes = new TextBox(this, inQuarterId, utf8(doubleToString(transport.getInPPQ())),
                                 wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER);
    transport.getOutText(text);
    outText = new TextBox(this, outTextId, utf8(text), wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER);
    outQuarterNotes = new TextBox(this, outQuarterId, utf8(doubleToString(transport.getOutPPQ())),
                                  wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER);
    points->Add(new StaticText(this, wxID_ANY, utf8(translate("In")), wxDefaultPosition, wxSize(30, 30)));
    points->Add(inText, 1, wxEXPAND);
    points->Add(inQuarterNotes, 1, wxEXPAND);
    points->Add(new StaticText(this, wxID_ANY, utf8(translate("Out")), wxDefaultPosition, wxSize(30, 30)));
    points->Add(outText, 1, wxEXPAND);
    points->Add(outQuarterNotes, 1, wxEXPAND);
    const Parameter* loopMode = module.getParameter(kLoopMode);
    // If the module lacks the parameter, the label is empty and the box starts unticked.
    points->Add(new StaticText(this, wxID_ANY, utf8(loopMode ? loopMode->getName() : std::string())));
    loop = new CheckBox(this, loopId, wxEmptyString);
    loop->SetValue(transportFlagOf(loopMode));
    points->Add(loop);
    grid->Add(points, 1, wxEXPAND);

    // The position and the buttons.
    auto* middle = new wxBoxSizer(wxVERTICAL);
    double quarterNotes = 0.0;
    // Remembered so that refreshTexts can tell whether the label needs new text.
    shownPosition = transport.getPosition(quarterNotes);
    position = new StaticText(this, positionId, utf8(shownPosition));
    position->SetFont(wxFont(12, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL));
    middle->Add(position, 0, wxALIGN_CENTER_HORIZONTAL);
    // The 1000 steps are thousandths of the whole length; onScroll and idle() convert with the
    // same factor.
    slider = new wxSlider(this, sliderId, 0, 0, 1000);
    middle->Add(slider, 0, wxEXPAND);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    for (int which = 0; which < ButtonCount; ++which)
    {
        buttons[which] = new wxBitmapButton(this, buttonIds[which], picture(kPictures[which]),
                                            wxDefaultPosition, wxSize(30, 30));
        // which is captured by copy, since the loop variable is gone by the time a button is
        // pressed.
        buttons[which]->Bind(wxEVT_BUTTON, [this, which](wxCommandEvent&) { onButton(which); });
        row->Add(buttons[which]);
    }
    row->AddSpacer(30);
    middle->Add(row, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    grid->Add(middle, 1, wxEXPAND);

    // Tempo and meter.
    auto* right = new wxBoxSizer(wxVERTICAL);
    auto* tempoRow = new wxBoxSizer(wxHORIZONTAL);
    const Parameter* bpm = module.getParameter(kBPM);
    // Shown when the module has no tempo parameter.
    double beats = 120.0;
    if (bpm)
        bpm->getValue(beats);
    tempo = new TextBox(this, tempoId, utf8(doubleToString(beats)), wxDefaultPosition, wxDefaultSize,
                        wxTE_PROCESS_ENTER);
    tempoRow->Add(
        new StaticText(this, wxID_ANY, utf8(translate("Tempo")), wxDefaultPosition, wxSize(60, 30)));
    tempoRow->Add(tempo, 1);
    right->Add(tempoRow, 0, wxEXPAND);
    auto* meterRow = new wxBoxSizer(wxHORIZONTAL);
    meterRow->Add(
        new StaticText(this, wxID_ANY, utf8(translate("Meter")), wxDefaultPosition, wxSize(60, 30)));
    numerator = dropDown(this, numeratorId, module.getParameter(kNumerator));
    numerator->setControlListener(this);
    meterRow->Add(numerator);
    meterRow->Add(new StaticText(this, wxID_ANY, "/"), 0, wxALIGN_CENTER_VERTICAL);
    denominator = dropDown(this, denominatorId, module.getParameter(kDenominator));
    denominator->setControlListener(this);
    meterRow->Add(denominator);
    right->Add(meterRow, 0, wxEXPAND);
    grid->Add(right, 0, wxEXPAND);

    SetSizer(grid);
    grid->SetSizeHints(this);

    // Bound after the controls exist, because onCommand compares the event's source with these
    // members. Enter and loss of focus both commit, so a typed value is not lost by clicking
    // elsewhere.
    for (TextBox* field : {inText, inQuarterNotes, outText, outQuarterNotes, tempo})
    {
        field->Bind(wxEVT_TEXT_ENTER, &SyncTransportGUI::onCommand, this);
        field->Bind(wxEVT_TEXTBOX_FOCUS_LOST, &SyncTransportGUI::onCommand, this);
    }
    loop->Bind(wxEVT_CHECKBOX, &SyncTransportGUI::onCommand, this);
    numerator->Bind(wxEVT_CHOICE, &SyncTransportGUI::onCommand, this);
    denominator->Bind(wxEVT_CHOICE, &SyncTransportGUI::onCommand, this);
    // The slider's scroll events share one handler, which tells tracking from the rest by event
    // type.
    slider->Bind(wxEVT_SCROLL_TOP, &SyncTransportGUI::onScroll, this);
    slider->Bind(wxEVT_SCROLL_BOTTOM, &SyncTransportGUI::onScroll, this);
    slider->Bind(wxEVT_SCROLL_LINEUP, &SyncTransportGUI::onScroll, this);
    slider->Bind(wxEVT_SCROLL_LINEDOWN, &SyncTransportGUI::onScroll, this);
    slider->Bind(wxEVT_SCROLL_PAGEUP, &SyncTransportGUI::onScroll, this);
    slider->Bind(wxEVT_SCROLL_PAGEDOWN, &SyncTransportGUI::onScroll, this);
    slider->Bind(wxEVT_SCROLL_THUMBTRACK, &SyncTransportGUI::onScroll, this);
    slider->Bind(wxEVT_SCROLL_THUMBRELEASE, &SyncTransportGUI::onScroll, this);
    slider->Bind(wxEVT_SCROLL_CHANGED, &SyncTransportGUI::onScroll, this);

    // What the transport does now, not the stopped look.
    paused = transportFlagOf(module.getParameter(kPause));
    showPlaying(transportFlagOf(module.getParameter(kPlay)));
    refreshTexts();
}

// The fields outlive this class's members, as the wxWidgets base destructor destroys them later. A
// focus loss on the way would otherwise lead onCommand to commitPoint or commitTempo in a panel
// that is partly gone.
SyncTransportGUI::~SyncTransportGUI()
{
    for (TextBox* field : {inText, inQuarterNotes, outText, outQuarterNotes, tempo})
    {
        field->Unbind(wxEVT_TEXT_ENTER, &SyncTransportGUI::onCommand, this);
        field->Unbind(wxEVT_TEXTBOX_FOCUS_LOST, &SyncTransportGUI::onCommand, this);
    }
}

// Only the two drop-downs name this panel as their control listener, so other ids get null.
Parameter* SyncTransportGUI::getControlParameter(int controlId)
{
    if (controlId == numerator->GetId())
        return module.getParameter(kNumerator);
    if (controlId == denominator->GetId())
        return module.getParameter(kDenominator);
    return nullptr;
}

void SyncTransportGUI::setStatus(const char* text)
{
    if (frame && frame->GetStatusBar())
        frame->SetStatusText(utf8(translate(text)), 0);
}

// Sets the value first and reports it second, so that whoever hears of the change reads the new
// value. A parameter the module lacks is passed over.
void SyncTransportGUI::announce(int parameterId, bool value)
{
    if (Parameter* parameter = module.getParameter(parameterId))
    {
        parameter->setValue(value);
        reportParameterChange(&module, parameter);
    }
}

// Stop and Pause can be pressed while playing, Play while not; the other four buttons are left as
// they are.
void SyncTransportGUI::showPlaying(bool playing)
{
    buttons[Stop]->Enable(playing);
    buttons[Pause]->Enable(playing);
    buttons[Play]->Enable(!playing);
}

void SyncTransportGUI::onButton(int which)
{
    switch (which)
    {
    case Play:
        announce(kPlay, true);
        showPlaying(true);
        setStatus("Playing");
        break;
    case Pause:
        // The pause button toggles, so paused has to match the module. The constructor and
        // refreshParameters therefore set it from the parameter.
        paused = !paused;
        announce(kPause, paused);
        setStatus(paused ? "Paused" : "Playing");
        break;
    case Stop:
        // A pause is lifted before the stop, otherwise the pause parameter would still be true
        // when Play is pressed next. The position then returns to the start, and the play flag is
        // cleared after that.
        if (paused)
        {
            paused = false;
            announce(kPause, false);
        }
        transport.locate(0.0);
        announce(kPlay, false);
        showPlaying(false);
        setStatus("Stopped");
        break;
    // With the buttons numbered in the order of kPictures, Begin is 3 and sets parameter 2, and
    // End is 6 and sets 2 + (6 - 3) = 5. Reordering the buttons or these parameters breaks the
    // sum.
    default:
        // Begin, Rewind, Fast forward and End: the module resets the trigger.
        announce(kHome + (which - Begin), true);
        break;
    }
}

// Sorts events by the control that sent them. Each loop point has two fields, musical time and
// quarter notes, and the second argument of commitPoint says which of the two was edited. Skip()
// lets the toolkit go on with its own handling of Enter and focus.
void SyncTransportGUI::onCommand(wxCommandEvent& event)
{
    event.Skip();
    const wxObject* source = event.GetEventObject();
    if (source == inText || source == inQuarterNotes)
        commitPoint(true, source == inText);
    else if (source == outText || source == outQuarterNotes)
        commitPoint(false, source == outText);
    else if (source == tempo)
        commitTempo();
    else if (source == loop)
        announce(kLoopMode, loop->GetValue());
    else if (source == numerator || source == denominator)
    {
        if (Parameter* parameter = module.getParameter(source == numerator ? kNumerator : kDenominator))
        {
            // The index is the value, the reverse of what dropDown does.
            parameter->setValue(static_cast<const Choice*>(source)->GetSelection());
            reportParameterChange(&module, parameter);
        }
    }
}

void SyncTransportGUI::commitTempo()
{
    Parameter* bpm = module.getParameter(kBPM);
    if (!bpm)
        return;
    double entered = 0.0;
    // Both ends of the user range are allowed: for a range of 20 to 300, 300 is taken and 300.5 is
    // refused. A refused entry is logged and the field returns to the parameter's own text.
    if (ZStringToDouble(tempo->GetValue().utf8_string(), &entered) && entered >= bpm->getUserMin() &&
        entered <= bpm->getUserMax())
    {
        bpm->setValue(entered);
        reportParameterChange(&module, bpm);
        return;
    }
    logErrorLine() << "SyncTransportGUI::bpm: error" << entered;
    std::string current;
    bpm->getValue(current);
    tempo->ChangeValue(utf8(current));
}

// Sends both fields of a point to the transport, with fromText naming the one that counts as
// edited. The call returns the musical time to show and puts the quarter notes in result. Both
// fields are rewritten from that answer, so the field the user did not touch follows the other.
void SyncTransportGUI::commitPoint(bool in, bool fromText)
{
    TextBox* text = in ? inText : outText;
    TextBox* quarterNotes = in ? inQuarterNotes : outQuarterNotes;
    double result = 0.0;
    // Both texts are read before either field is overwritten.
    const std::string musicTime = text->GetValue().utf8_string();
    const std::string ppq = quarterNotes->GetValue().utf8_string();
    const std::string shown = in ? transport.setIn(musicTime, ppq, result, fromText)
                                 : transport.setOut(musicTime, ppq, result, fromText);
    text->ChangeValue(utf8(shown));
    quarterNotes->ChangeValue(utf8(doubleToString(result)));
}

// Copies both loop points from the transport to the fields and commits nothing.
void SyncTransportGUI::showPoints()
{
    std::string text;
    transport.getInText(text);
    inText->ChangeValue(utf8(text));
    inQuarterNotes->ChangeValue(utf8(doubleToString(transport.getInPPQ())));
    transport.getOutText(text);
    outText->ChangeValue(utf8(text));
    outQuarterNotes->ChangeValue(utf8(doubleToString(transport.getOutPPQ())));
}

void SyncTransportGUI::onScroll(wxScrollEvent& event)
{
    event.Skip();
    const wxEventType type = event.GetEventType();
    // While the thumb is held the position is not sent; the flag just stops idle() from pulling
    // the slider back to the playing position.
    if (type == wxEVT_SCROLL_THUMBTRACK)
    {
        dragging = true;
        return;
    }
    // The end of a drag, and every key or wheel step: the toolkit may send
    // no end-of-scroll event for the latter.
    dragging = false;
    // Step 250 of 1000 becomes 0.25 of the length.
    transport.locate(slider->GetValue() * 0.001);
}

// Shows the reported parameters and skips ids the module does not know. The wxWidgets setters used
// here send no command events, so an update does not come back through onCommand as user input.
void SyncTransportGUI::refreshParameters(const std::set<int32_t>& parameterIds)
{
    for (int32_t id : parameterIds)
    {
        const Parameter* parameter = module.getParameter(id);
        if (!parameter)
            continue;
        switch (id)
        {
        // The buttons follow the parameter, so a start or stop from elsewhere looks the same as
        // one from this panel.
        case kPlay:
        {
            const bool playing = transportFlagOf(parameter);
            showPlaying(playing);
            setStatus(playing ? "Playing" : "Stopped");
            break;
        }
        case kPause:
            // The value, not a flip: two changes in one idle are one state.
            paused = transportFlagOf(parameter);
            setStatus(paused ? "Paused" : "Playing");
            break;
        case kBPM:
        {
            // Read as text, in the same form that commitTempo restores after a refused entry.
            std::string text;
            parameter->getValue(text);
            tempo->ChangeValue(utf8(text));
            break;
        }
        case kNumerator:
            numerator->SetSelection(integerOf(parameter));
            break;
        case kDenominator:
            denominator->SetSelection(integerOf(parameter));
            break;
        case kLoopMode:
            loop->SetValue(transportFlagOf(parameter));
            break;
        // Either id refreshes both fields of its point, as they show the same place in two
        // notations.
        case kInPPQ:
        case kOutPPQ:
        {
            std::string text;
            const bool in = id == kInPPQ;
            in ? transport.getInText(text) : transport.getOutText(text);
            (in ? inText : outText)->ChangeValue(utf8(text));
            (in ? inQuarterNotes : outQuarterNotes)
                ->ChangeValue(utf8(doubleToString(in ? transport.getInPPQ() : transport.getOutPPQ())));
            break;
        }
        default:
            break;
        }
    }
}

void SyncTransportGUI::refreshTexts()
{
    // The loop points are rewritten only when the transport reports a change, not on each round.
    if (transport.takeChanged())
        showPoints();
    // getPosition needs a place for the quarter notes; the label uses only the returned text.
    double quarterNotes = 0.0;
    const std::string now = transport.getPosition(quarterNotes);
    if (now != shownPosition)
    {
        shownPosition = now;
        position->SetLabel(utf8(now));
        // Counts the label updates; rounds with unchanged text do not add to it.
        ++labelWrites;
    }
}

void SyncTransportGUI::idle(double elapsedMs)
{
    // With an idle call every 16 ms, three calls add up to 48 and return early; the fourth reaches
    // 64, refreshes and starts again from 0.
    accumulated += elapsedMs;
    if (accumulated <= kRefreshMs)
        return;
    auto* editor = dynamic_cast<TrunelGUI*>(frame);
    // accumulated is kept while the editor is hidden, so the first idle call after it is shown
    // refreshes at once. In a window that is no TrunelGUI the cast gives null and the refresh goes
    // ahead.
    if (editor && !editor->isShown())
        return;
    accumulated = 0.0;
    refreshTexts();
    // The texts above stay live during a drag; the slider belongs to the user until it ends.
    if (dragging)
        return;
    const double fraction = transport.getPositionFraction();
    // A fraction of exactly -1.0 leaves the slider where it is.
    if (fraction == -1.0)
        return;
    // Truncated, so 0.9999 gives 999 and the right end is reached only at 1.0. SetValue sends no
    // scroll event, so following the playback does not make onScroll relocate the transport.
    const int value = int(std::trunc(fraction * 1000.0));
    if (slider->GetValue() != value)
        slider->SetValue(value);
}

} // namespace zentor
