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

#include "gui/framework/EditorFrameBase.h"
#include "model/editors/EditorHost.h"
#include "model/parameters/ParameterChangeMarks.h"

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

class GUIContainer : public EditorFrameBase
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

    // For tests: the window's own controls, null when absent.
    Choice* presetChoice() const { return presets; }
    StaticText* syncLabel() const { return syncCaption; }
    ZToolBar* upperToolBar() const { return upperBar; }
    wxMenu* presetsMenu() const;
    bool isClosing() const { return closing; }

protected:
    // The panel reports touched parameters while learning.
    void hookLearning(bool on) override;
    // A group's editor shows its "Sync" list while the group is a source.
    bool ownGroupSource(SyncSource* source, bool added) override;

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

    Trunel& module;
    ContainedGUI* panel = nullptr;
    // The module's table; it outlives the window.
    ParameterChangeMarks* marks = nullptr;
    std::vector<int32_t> drained;
    ZToolBar* upperBar = nullptr;
    wxFlexGridSizer* topSizer = nullptr;
    wxScrolledWindow* viewport = nullptr;
    Choice* presets = nullptr;
    ZPullUpButton* presetsButton = nullptr;
    wxMenuItem* presetItems[5] = {};
    int nextControlId = 220;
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
