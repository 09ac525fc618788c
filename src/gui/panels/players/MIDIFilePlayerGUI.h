#pragma once
// The MIDI file player's panel: the pool file in a drop-down with "Add
// files" and a file drop, the module's info line, a position slider that
// seeks when let go, "Speed" as a slider and a field, home, stop and play,
// and three option boxes. What the module asks from its threads (file
// state, rewound, position moved) stays in the module's request words and
// is taken here on the window's idle call. GUI thread only.

#include "gui/framework/ContainedGUI.h"
#include "gui/framework/ControlListener.h"
#include "media/MediaPool.h"

#include <wx/panel.h>

#include <string>
#include <vector>

class CheckBox;
class Choice;
class Slider;
class StaticText;
class TextBox;
class wxBitmapButton;
class wxFrame;
class wxScrollEvent;

namespace zentor
{

class MIDIFilePlayerBase;
class ZButton;

// A dropped path names a MIDI file by its extension: ".mid" or ".midi", any case.
bool hasMIDIFileExtension(const std::string& path);

class MIDIFilePlayerGUI : public wxPanel, public ContainedGUI, public ControlListener, public MediaPoolUser
{
public:
    MIDIFilePlayerGUI(MIDIFilePlayerBase& module, wxWindow* window);
    ~MIDIFilePlayerGUI() override;

    void refreshParameters(const std::set<int32_t>& parameterIds) override;
    void idle(double elapsedMs) override;
    Parameter* getControlParameter(int controlId) override;
    void mediaFileLoaded(const std::string& path, const std::string& name) override;
    void mediaFileUnloaded(const std::string& path, const std::string& name) override;

    // Selects the pool entry of that file and makes it the module's file;
    // a file the list does not hold changes nothing.
    void selectPoolFile(const std::string& path);
    // Dropped files: all go into the pool; of the newly loaded MIDI files
    // the one whose path sorts first is selected.
    void dropFiles(const std::vector<std::string>& paths);
    void updatePositionDisplay(double fraction);
    // The position slider's scroll events: a thumb drag shows only; its end,
    // or a key or wheel step, seeks.
    void sliderScrolled(wxEventType type, int value);

    bool isDragging() const { return dragging; }
    wxBitmapButton* homeButton() const { return home; }
    wxBitmapButton* stopButton() const { return stop; }
    wxBitmapButton* playButton() const { return play; }
    Slider* positionSlider() const { return position; }
    Slider* speedSlider() const { return speedSlide; }
    TextBox* speedField() const { return speedText; }
    Choice* poolChoice() const { return pool; }
    StaticText* infoLabel() const { return info; }
    CheckBox* loopBox() const { return boxes[0]; }

private:
    void onCommand(wxCommandEvent& event);
    void onScroll(wxScrollEvent& event);
    void onSpeedSlider(wxCommandEvent& event);
    void speedEntered();
    void showPlayState();
    void setStatus(const std::string& text);
    int selectedFileIndex() const;

    MIDIFilePlayerBase& module;
    wxFrame* frame;
    bool dragging = false;
    double elapsedMs = 0.0;
    int homeId = 0, stopId = 0, playId = 0, positionId = 0, poolId = 0, addId = 0, infoId = 0,
        speedSliderId = 0, speedTextId = 0;
    int boxIds[3] = {0, 0, 0};
    wxBitmapButton* home = nullptr;
    wxBitmapButton* stop = nullptr;
    wxBitmapButton* play = nullptr;
    Slider* position = nullptr;
    Slider* speedSlide = nullptr;
    TextBox* speedText = nullptr;
    Choice* pool = nullptr;
    ZButton* add = nullptr;
    StaticText* info = nullptr;
    CheckBox* boxes[3] = {nullptr, nullptr, nullptr};
};

} // namespace zentor
