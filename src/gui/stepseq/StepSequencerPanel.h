#pragma once
// The step sequencer's editor panel: open and save of ".tmsd" files, zoom,
// play and stop, tempo, steps, channel, sequence, play-list mode and "Edit
// PlayList" above the note grid. GUI thread only.

#include "gui/framework/ContainedGUI.h"
#include "gui/framework/ControlListener.h"

#include <wx/panel.h>

#include <string>

class wxBitmapButton;
class CheckBox;
class Choice;
class TextBox;

namespace zentor
{

class PlayListGridFrame;
class SequencerCanvas;
class StepSequencerPort;
class Trunel;
class ZButton;

class MIDIStepSequencerGUI : public wxPanel, public ContainedGUI, public ControlListener
{
public:
    MIDIStepSequencerGUI(Trunel& module, StepSequencerPort& cells, wxWindow* window);
    ~MIDIStepSequencerGUI() override;

    void refreshParameters(const std::set<int32_t>& parameterIds) override;
    Parameter* getControlParameter(int controlId) override;

    // The play-list window tells of its life.
    void playListOpened(PlayListGridFrame* frame);
    void playListClosed(PlayListGridFrame* frame);

    SequencerCanvas* grid() const { return canvas; }
    PlayListGridFrame* playList() const { return playListWindow; }
    bool isPlayListWindowOpen() const { return playListWindowOpen; }
    TextBox* tempoBox() const { return tempo; }
    Choice* sequenceChoice() const { return sequence; }
    Choice* stepsChoice() const { return steps; }
    Choice* channelChoice() const { return channel; }
    CheckBox* playListModeBox() const { return playListMode; }
    ZButton* editPlayListButton() const { return editPlayList; }
    wxBitmapButton* playButton() const { return play; }
    wxBitmapButton* stopButton() const { return stop; }
    wxBitmapButton* zoomInButton() const { return zoomIn; }
    wxBitmapButton* zoomOutButton() const { return zoomOut; }
    wxBitmapButton* openButton() const { return open; }
    wxBitmapButton* saveButton() const { return save; }

    void onControl(wxCommandEvent& event);
    void onPlayStop(wxCommandEvent& event);
    void onZoom(wxCommandEvent& event);
    void onOpen(wxCommandEvent& event);
    void onSave(wxCommandEvent& event);

private:
    void setAndReport(int32_t id, int value);
    void showTempo();
    void showPlayState();
    void updateZoomButtons();
    void followChannel();
    // A chosen ".tmsd" path, its folder remembered; empty when cancelled.
    std::string choosePath(bool opening);

    Trunel& module;
    StepSequencerPort& cells;
    wxWindow* window;
    SequencerCanvas* canvas = nullptr;
    PlayListGridFrame* playListWindow = nullptr;
    bool playListWindowOpen = false;
    TextBox* tempo = nullptr;
    Choice* sequence = nullptr;
    Choice* steps = nullptr;
    Choice* channel = nullptr;
    CheckBox* playListMode = nullptr;
    ZButton* editPlayList = nullptr;
    wxBitmapButton* open = nullptr;
    wxBitmapButton* save = nullptr;
    wxBitmapButton* zoomIn = nullptr;
    wxBitmapButton* zoomOut = nullptr;
    wxBitmapButton* play = nullptr;
    wxBitmapButton* stop = nullptr;
};

// "MIDIStepSequencerGUI" for a module with the step sequencer's port; null
// for any other name.
ContainedGUI* makeStepSequencerPanel(const std::string& panelName, Trunel& module, wxWindow* window);

} // namespace zentor
