#pragma once
// The looper's panel: the pool file with "Add files" and a file drop, the
// master and file amplitudes in decibels, the meter, the recorded tempo,
// the tempo adaptation, interpolation and when edited loop points apply,
// each bound to its parameter, in three columns; and the loop-point
// window, a waveform of the chosen file whose selection is the loop. It
// follows the module only through the window's parameter refresh. GUI
// thread only.

#include "gui/framework/ContainedGUI.h"
#include "gui/framework/ControlListener.h"
#include "gui/timeline/WaveViewParent.h"
#include "media/MediaPool.h"

#include <wx/panel.h>

#include <map>
#include <string>
#include <vector>

class Choice;
class Slider;
class TextBox;
class wxFrame;

namespace zentor
{

class Trunel;
class WaveViewFrame;
class ZButton;

// The text of a value in the looper's fields: decibels for a gain
// parameter (-99999 for a gain of 0 or less), else the parameter's text.
std::string looperValueText(const Parameter& parameter);

class AudioFileLooper2GUI : public wxPanel,
                            public ContainedGUI,
                            public MediaPoolUser,
                            public ControlListener,
                            public WaveViewParent
{
public:
    AudioFileLooper2GUI(Trunel& module, wxWindow* window);
    // The loop-point window is told nothing more, then closed.
    ~AudioFileLooper2GUI() override;

    void refreshParameters(const std::set<int32_t>& parameterIds) override;
    void moduleNameChanged(const std::string& name) override;
    Parameter* getControlParameter(int controlId) override;
    void mediaFileLoaded(const std::string& path, const std::string& name) override;
    void mediaFileUnloaded(const std::string& path, const std::string& name) override;
    void waveViewSelectionChanged(WaveViewBase* view, int32_t start, int32_t end) override;
    void waveViewClosing(WaveViewBase* view) override;

    // Dropped files go into the pool; the first newly loaded audio file
    // becomes the module's file.
    void dropFiles(const std::vector<std::string>& paths);
    // "Edit loop points": opens the window, or raises it.
    void editLoopPoints();

    WaveViewFrame* loopPointWindow() const { return loopWindow; }
    Choice* poolChoice() const { return pool; }
    Choice* choiceOf(int32_t parameterId) const;
    Slider* sliderOf(int32_t parameterId) const;
    TextBox* fieldOf(int32_t parameterId) const;
    ZButton* editButton() const { return edit; }
    ZButton* addButton() const { return add; }

private:
    struct Pair
    {
        Slider* slider = nullptr;
        TextBox* field = nullptr;
    };

    void onChoice(wxCommandEvent& event);
    void onSlider(wxCommandEvent& event);
    void onText(wxCommandEvent& event);
    void onButton(wxCommandEvent& event);
    void textEntered(int32_t parameterId);
    void showPair(int32_t parameterId);
    // The module's name (or the one given), " / ", the file's pool name.
    void renewTitle(const std::string& name = std::string());
    void giveWindowTheFile();
    void bringPoolInLine();
    int32_t parameterOfControl(int controlId) const;
    void setStatus(const std::string& text);

    Trunel& module;
    wxFrame* frame;
    WaveViewFrame* loopWindow = nullptr;
    bool windowOpen = false;
    int ids[21] = {};
    Choice* pool = nullptr;
    ZButton* add = nullptr;
    ZButton* edit = nullptr;
    std::map<int32_t, Choice*> choices;
    std::map<int32_t, Pair> pairs;
    // Control id -> parameter id of the bound drop-downs, sliders and fields.
    std::map<int, int32_t> bound;
    std::map<int, int32_t> fields;
};

} // namespace zentor
