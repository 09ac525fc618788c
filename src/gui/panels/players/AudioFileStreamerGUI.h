#pragma once
// The streaming player's panel: the file's name, a clock of the play
// position against the length with a position slider, home, stop, play and
// open buttons, the loop switch, and a file drop. What the module asks from
// its own threads (transport enabled, refresh after the end) it stores in
// its own request words; the panel takes them on the window's idle call,
// so no thread but the GUI thread ever sees the panel. GUI thread only.

#include "gui/framework/ContainedGUI.h"
#include "gui/framework/ControlListener.h"

#include <wx/panel.h>

#include <string>

class CheckBox;
class Slider;
class StaticText;
class wxBitmapButton;
class wxFrame;
class wxScrollEvent;

namespace zentor
{

class AudioFileStreamerBase;

class AudioFileStreamerGUI : public wxPanel, public ContainedGUI, public ControlListener
{
public:
    AudioFileStreamerGUI(AudioFileStreamerBase& module, wxWindow* window);
    ~AudioFileStreamerGUI() override;

    void refreshParameters(const std::set<int32_t>& parameterIds) override;
    void idle(double elapsedMs) override;
    Parameter* getControlParameter(int controlId) override;

    // A dropped or chosen file becomes the module's file; the module opens it.
    void loadFile(const std::string& path);
    // The scroll events of the position slider: a thumb drag moves the clock
    // only; its end, or a key or wheel step, seeks.
    void sliderScrolled(wxEventType type, int value);

    bool isDragging() const { return dragging; }
    wxBitmapButton* homeButton() const { return home; }
    wxBitmapButton* stopButton() const { return stop; }
    wxBitmapButton* playButton() const { return play; }
    wxBitmapButton* openButton() const { return open; }
    Slider* positionSlider() const { return slider; }
    StaticText* clockLabel() const { return clock; }
    StaticText* fileLabel() const { return file; }
    CheckBox* loopBox() const { return loop; }

private:
    void onCommand(wxCommandEvent& event);
    void onScroll(wxScrollEvent& event);
    void chooseFile();
    void showClock(uint64_t frame);
    void showFileName(const std::string& path);
    void setStatus(const std::string& text);
    int64_t lengthFrames() const;

    AudioFileStreamerBase& module;
    wxFrame* frame;
    bool dragging = false;
    double idleTime = 0.0;
    int homeId = 0, stopId = 0, playId = 0, sliderId = 0, clockId = 0, openId = 0, fileId = 0, loopId = 0;
    wxBitmapButton* home = nullptr;
    wxBitmapButton* stop = nullptr;
    wxBitmapButton* play = nullptr;
    wxBitmapButton* open = nullptr;
    Slider* slider = nullptr;
    StaticText* clock = nullptr;
    StaticText* file = nullptr;
    CheckBox* loop = nullptr;
};

} // namespace zentor
