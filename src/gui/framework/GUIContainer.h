#pragma once
// The window in which the user edits one module: a tool frame titled with the
// module's name, an upper tool bar with the preset list, the "Presets" menu
// and the parameter tools, a lower one with "Rename", "MIDI Learn", the
// processing "Mode" and the "Sync" source, the module's panel and a
// one-field status line. Which controls show follows the module's flags.
//
// The module's setters mark changed parameter ids from any thread in the
// module's ParameterChangeMarks (lock-free), which the window opens; the GUI idle pass
// takes them in ascending order, moves the window's own lists for the
// built-in ids and hands the others to the panel. The close box only turns
// the module's "Open UI" off; the module closes the window. GUI thread,
// except markParameterChanged.

#include "foundation/IdleListeners.h"
#include "foundation/NamedObject.h"
#include "gui/framework/ControlListener.h"
#include "gui/framework/TrunelGUI.h"
#include "model/EditorHost.h"
#include "model/MIDIParamsSource.h"
#include "model/ParameterChangeMarks.h"
#include "model/ParameterUpdateCallback.h"
#include "model/SyncSourceManager.h"

#include <wx/frame.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

class Choice;
class StaticText;
class wxFlexGridSizer;
class wxMenu;
class wxMenuItem;
class wxScrolledWindow;

namespace zentor
{

class ContainedGUI;
class Parameter;
class SyncSource;
class Trunel;
class ZPullUpButton;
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

namespace EditorWindowId
{
constexpr int Frame = 199;
constexpr int Random = 200;
constexpr int Lock = 201;
constexpr int Params = 202;
constexpr int Mutate = 203;
constexpr int PresetChoice = 204;
constexpr int PresetRename = 205;
constexpr int PresetAdd = 206;
constexpr int PresetAddCopy = 207;
constexpr int PresetRemoveMultiple = 208;
constexpr int PresetLoad = 209;
constexpr int PresetSave = 210;
constexpr int Rename = 211;
constexpr int ModeChoice = 212;
constexpr int MidiLearn = 213;
constexpr int SyncLabel = 214;
constexpr int SyncChoice = 215;
constexpr int PresetAddCopyReadOnly = 216;
constexpr int PresetAddN = 217;
constexpr int PresetAddNCopies = 218;
constexpr int PresetOrganize = 219;
constexpr int PresetRemove = 220;
} // namespace EditorWindowId

class GUIContainer : public wxFrame,
                     public TrunelGUI,
                     public GuiIdleListener,
                     public ParameterUpdateCallback,
                     public SyncSourceListener,
                     public NameChangeListener,
                     public MIDIParamsSourceLifeListener,
                     public ControlListener
{
public:
    // rect: the module's saved rectangle (width or height <= 0: none).
    GUIContainer(Trunel& module, const Geometry& rect, wxWindow* parent,
                 const EditorWindowServices& services);
    ~GUIContainer() override;

    // The destructor's steps while the module still lives: the rectangle
    // into the module, detached, no more marks, listeners off, panel
    // deleted. Once only; nothing afterwards touches the module.
    void shutDown();

    // The next free control id for a panel; advances by count (at least 1).
    int allocateControlIds(int count);
    ZToolBar* getToolBar() const { return lowerBar; }
    wxFlexGridSizer* getSizer() const { return topSizer; }
    // The scrolled area that holds the panel; null without a panel.
    wxScrolledWindow* panelArea() const { return viewport; }
    ContainedGUI* getPanel() const { return panel; }

    // Any thread.
    void markParameterChanged(int32_t id);
    void setModuleName(const std::string& name);
    bool handleCommand(const std::string& command, const std::string& argument);
    void refreshPresetChoice();
    void enablePresetControls(bool enable);
    void applyParameterChange(Trunel& owner, Parameter* parameter);

    // TrunelGUI
    int getWidth() override;
    int getHeight() override;
    int getX() override;
    int getY() override;
    bool setRect(const WindowRect& rect) override;
    void setShown(bool show) override;

    void onGuiIdle(double elapsedMs) override;
    Parameter* getControlParameter(int controlId) override;
    void parameterTouched(Parameter* parameter) override;
    void sourceAdded(SyncSource* source) override;
    void sourceRemoved(SyncSource* source) override;
    void nameChanged(NamedObject* object, const std::string& oldName, const std::string& newName) override;
    void sourceDestroyed() override;

    // For tests: the window's own controls, null when absent.
    Choice* presetChoice() const { return presets; }
    Choice* modeChoice() const { return mode; }
    Choice* syncChoice() const { return sync; }
    StaticText* syncLabel() const { return syncText; }
    ZToolBar* upperToolBar() const { return upperBar; }
    ZToggleButton* learnButton() const { return learn; }
    wxMenu* presetsMenu() const;
    bool isClosing() const { return closing; }
    bool isLearning() const { return learning; }
    MIDIParamsSource* learnSourceModule() const { return learnSource; }
    int learnControllerType() const { return learnType; }
    wxString statusText() const;

private:
    // The first size: the panel's best size within the caps plus the bars,
    // or the saved client size; the least size keeps every bar.
    void applyFirstSize(const Geometry& saved, const wxPoint& at);
    // The saved place, else a step from the last editor shown, else centred.
    void placeWindow(bool useDefault, const wxPoint& position);
    void buildUpperBar();
    void buildLowerBar();
    void fillSyncList();
    void applySpecial(int32_t id);
    void onPresetCommand(wxCommandEvent& event);
    void onModuleBarCommand(wxCommandEvent& event);
    void onClose(wxCloseEvent& event);
    void onMove(wxMoveEvent& event);
    void onSize(wxSizeEvent& event);
    // The panel's scrolled area laid out again once the window is on the
    // screen: framed by a window manager, the toolkit may keep the area's
    // first allocation, with room kept for scroll bars and the panel not drawn.
    void settlePanelArea();
    void addPresets(int count, bool copies);
    void loadPresets();
    void savePresets();
    void selectPreset(int index);
    Trunel* modeModule();
    int syncEntryOf(const SyncSource* source) const;
    void stopLearning();
    void startLearning();
    void learnStep();
    void linkLearned(Parameter* learned);
    void toggleUp();

    Trunel& module;
    EditorWindowServices services;
    ContainedGUI* panel = nullptr;
    // The module's table; it outlives the window.
    ParameterChangeMarks* marks = nullptr;
    std::vector<int32_t> drained;
    ZToolBar* upperBar = nullptr;
    ZToolBar* lowerBar = nullptr;
    wxFlexGridSizer* topSizer = nullptr;
    wxScrolledWindow* viewport = nullptr;
    Choice* presets = nullptr;
    Choice* mode = nullptr;
    Choice* sync = nullptr;
    StaticText* syncText = nullptr;
    ZPullUpButton* presetsButton = nullptr;
    ZToggleButton* learn = nullptr;
    wxMenuItem* presetItems[5] = {};
    int nextControlId = 220;
    bool learning = false;
    MIDIParamsSource* learnSource = nullptr;
    int learnType = 0;
    bool listenersRegistered = false;
    // Shown, and the area not laid out again since.
    bool settling = false;
    bool closing = false;
    bool shutDownDone = false;
};

// The program's editor host: makes GUIContainer windows for modules.
class ContainerEditorHost : public EditorHost
{
public:
    explicit ContainerEditorHost(EditorWindowServices services) : services(std::move(services)) {}

    GUIContainer* createContainer(Trunel& module, const Geometry& windowRect, wxWindow* parent) override;
    GuiIdleListener* idleListenerOf(GUIContainer* container) override;
    void destroyContainer(GUIContainer* container) override;
    void showContainer(GUIContainer* container) override;
    void hideContainer(GUIContainer* container) override;
    bool isShown(GUIContainer* container) override;
    wxWindow* holdingWindowOf(GUIContainer* container) override;
    Geometry windowRectOf(GUIContainer* container) override;
    TrunelGUI* windowOf(GUIContainer* container) override;
    void setModuleName(GUIContainer* container, const std::string& name) override;
    void markParameterChanged(GUIContainer* container, int parameterId) override;
    bool handleCommand(GUIContainer* container, const std::string& command,
                       const std::string& argument) override;
    void refreshPresetChoice(GUIContainer* container) override;

private:
    EditorWindowServices services;
};

} // namespace zentor
