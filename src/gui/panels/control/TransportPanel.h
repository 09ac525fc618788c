#pragma once
// The patch transport's panel: In and Out as music time and as quarter
// notes, the loop mode, the position as text and as a slider, the play,
// pause, stop and locate buttons, the tempo and the meter. It opens showing
// what "Play" and "Pause" hold and follows their values. Every 50 ms of GUI
// idle while its window is shown it shows the position (the label only when
// its text changed), In and Out when the module reports them changed, and
// moves the slider unless the user holds it; the slider's release, and each
// key or wheel step, locates. GUI thread only.

#include "gui/framework/ContainedGUI.h"
#include "gui/framework/ControlListener.h"

#include <wx/panel.h>

#include <string>

class CheckBox;
class Choice;
class TextBox;
class wxBitmapButton;
class wxFrame;
class wxScrollEvent;
class wxSlider;
class StaticText;

namespace zentor
{

class TransportModule;
class Trunel;

class SyncTransportGUI : public wxPanel, public ContainedGUI, public ControlListener
{
public:
    enum Button
    {
        Play,
        Pause,
        Stop,
        Begin,
        Rewind,
        FastForward,
        End,
        ButtonCount
    };

    // The module must be a TransportModule.
    SyncTransportGUI(Trunel& module, TransportModule& transport, wxWindow* window);
    ~SyncTransportGUI() override;

    void refreshParameters(const std::set<int32_t>& parameterIds) override;
    void idle(double elapsedMs) override;
    Parameter* getControlParameter(int controlId) override;

    TextBox* inField() const { return inText; }
    TextBox* inQuarterNotesField() const { return inQuarterNotes; }
    TextBox* outField() const { return outText; }
    TextBox* outQuarterNotesField() const { return outQuarterNotes; }
    TextBox* tempoField() const { return tempo; }
    CheckBox* loopBox() const { return loop; }
    Choice* numeratorChoice() const { return numerator; }
    Choice* denominatorChoice() const { return denominator; }
    wxSlider* positionSlider() const { return slider; }
    StaticText* positionLabel() const { return position; }
    wxBitmapButton* button(Button which) const { return buttons[which]; }
    bool isPaused() const { return paused; }
    bool isDragging() const { return dragging; }
    // How often the position label was written.
    int positionWrites() const { return labelWrites; }

private:
    void onCommand(wxCommandEvent& event);
    void onScroll(wxScrollEvent& event);
    void onButton(int which);
    void commitTempo();
    void commitPoint(bool in, bool fromText);
    void showPoints();
    void showPlaying(bool playing);
    void setStatus(const char* text);
    void announce(int parameterId, bool value);
    void refreshTexts();

    Trunel& module;
    TransportModule& transport;
    wxFrame* frame;
    TextBox* inText = nullptr;
    TextBox* inQuarterNotes = nullptr;
    TextBox* outText = nullptr;
    TextBox* outQuarterNotes = nullptr;
    CheckBox* loop = nullptr;
    StaticText* position = nullptr;
    wxSlider* slider = nullptr;
    wxBitmapButton* buttons[ButtonCount] = {};
    TextBox* tempo = nullptr;
    Choice* numerator = nullptr;
    Choice* denominator = nullptr;
    bool paused = false;
    bool dragging = false;
    std::string shownPosition;
    double accumulated = 0.0;
    int labelWrites = 0;
};

} // namespace zentor
