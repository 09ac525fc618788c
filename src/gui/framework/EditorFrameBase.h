#pragma once
// What the module editor window (GUIContainer) and the plug-in editor frames
// (PluginEditorFrame) have alike: a frame titled with the module's name
// whose lower bar holds "MIDI Learn", "Mode" and "Sync"; the "Sync" list
// kept as sources come, go and are renamed; MIDI learn, which links the
// parameter touched while learning to the controller the chosen input
// learns next. A subclass builds its bars and says where touched
// parameters come from (hookLearning). GUI thread only.

#include "foundation/IdleListeners.h"
#include "foundation/NamedObject.h"
#include "gui/framework/ControlListener.h"
#include "gui/framework/TrunelGUI.h"
#include "model/editors/EditorHost.h"
#include "model/midi/MIDIParamsSource.h"
#include "model/parameters/ParameterUpdateCallback.h"
#include "model/sync/SyncSourceManager.h"

#include <wx/frame.h>

#include <functional>
#include <string>
#include <vector>

class Choice;
class StaticText;

namespace zentor
{

class Parameter;
class SyncSource;
class Trunel;
class ZToggleButton;
class ZToolBar;

// What the window asks of the program: its message routine and the presets
// folder. Tests fill them with doubles.
struct EditorWindowServices
{
    std::function<void(const std::string& text)> showError;
    // The folder the presets dialogs start in; empty when none.
    std::function<std::string()> presetsFolder;
    // The program's tool-frame style; the window drops the maximise box.
    long frameStyle = 0;
    // MIDI learn's choice of the input among several (names in order);
    // with askType the controller encoding too. False when cancelled.
    std::function<bool(const std::vector<std::string>& names, bool askType, int& chosen, int& ccType)>
        chooseLearnSource;
    // The controller encoding for the one input; false when cancelled.
    std::function<bool(const std::string& name, int& ccType)> chooseCCType;
};

// MIDI learn's input: the patch's one learnable MIDI input, or the one the
// user chooses among several, with its controller encoding when the advanced
// types are on. No source when there is none (the error is shown) or the
// choice was cancelled.
struct LearnInput
{
    MIDIParamsSource* source = nullptr;
    int ccType = 0;
};
LearnInput chooseLearnInput(const EditorWindowServices& services);

class EditorFrameBase : public wxFrame,
                        public TrunelGUI,
                        public GuiIdleListener,
                        public ParameterUpdateCallback,
                        public SyncSourceListener,
                        public NameChangeListener,
                        public MIDIParamsSourceLifeListener,
                        public ControlListener
{
public:
    void sourceAdded(SyncSource* source) override;
    void sourceRemoved(SyncSource* source) override;
    void nameChanged(NamedObject* object, const std::string& oldName, const std::string& newName) override;
    void sourceDestroyed() override;

    // The status line's text; empty without one.
    wxString statusText() const;
    // The status line shows the text, when there is one.
    void showStatus(const std::string& text);

    // For tests: the window's own controls, null when absent.
    Choice* modeChoice() const { return mode; }
    Choice* syncChoice() const { return sync; }
    ZToggleButton* learnButton() const { return learn; }
    bool isLearning() const { return learning; }
    MIDIParamsSource* learnSourceModule() const { return learnSource; }
    int learnControllerType() const { return learnType; }

protected:
    EditorFrameBase(Trunel& module, const EditorWindowServices& services, wxWindow* parent,
                    const wxPoint& position, const wxSize& size);

    // A parameter touched on the GUI thread: named in the status line and,
    // while learning, the target of what the input learns; null disarms.
    void touchParameter(Parameter* parameter);
    // The user's choice of input, armed; the button back up when none.
    void startLearning();
    void stopLearning();
    // Links what the input learned since the last pass, if anything.
    void learnStep();
    void toggleUp();

    // Touched parameters come to parameterTouched (on) or no more.
    virtual void hookLearning(bool on) = 0;
    // The module's own group as a source (added or removed): true when the
    // subclass took it.
    virtual bool ownGroupSource(SyncSource*, bool /*added*/) { return false; }

    Trunel& edited;
    EditorWindowServices services;
    ZToolBar* lowerBar = nullptr;
    Choice* mode = nullptr;
    Choice* sync = nullptr;
    StaticText* syncCaption = nullptr;
    ZToggleButton* learn = nullptr;
    bool learning = false;
    MIDIParamsSource* learnSource = nullptr;
    int learnType = 0;
    // A removed group's entry goes from the "Sync" list.
    bool groupEntriesGo = true;
    // The pool's refusal of a learned link is not shown.
    bool quietLinks = false;
    // Between the target's and the controller's names once a link is learned.
    std::string learnedSeparator = ": ";

private:
    void linkLearned(Parameter* learned);
};

} // namespace zentor
