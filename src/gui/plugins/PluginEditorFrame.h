#pragma once
// The frame around a hosted plug-in: two tool bars (programs, bank and
// program files, Params, Lock, Random, Mutate; module Rename, MIDI Learn,
// Mode and Sync), the body a subclass adds below them (the plug-in's own
// view or the generic rows) and a one-field status line. The commands, the
// Sync list and MIDI learn live here once for every plug-in editor.
//
// Marks of changed parameters come from any thread into a lock-free table
// drained on GUI idle. parameterTouched from another thread (a plug-in's
// automation, the audio thread included) only records the parameter; the
// status, arming the MIDI source and linking wait for the GUI idle. GUI
// thread otherwise.

#include "gui/framework/EditorFrameBase.h"
#include "model/module/Geometry.h"
#include "model/parameters/ParameterChangeMarks.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

class Choice;
class StaticText;
class wxFlexGridSizer;

namespace zentor
{

class Parameter;
class Trunel;
class ZButton;
class ZPullUpButton;
class ZToggleButton;
class ZToolBar;

// What the editor asks of the plug-in module beyond its Trunel part.
class PluginEditorModule
{
public:
    virtual ~PluginEditorModule() = default;
    virtual Trunel& trunel() = 0;
    // The plug-in's current program takes the name.
    virtual void renameProgram(const std::string& name) = 0;
    virtual void loadFile(const std::string& path) = 0;
    virtual void saveFile(const std::string& path) = 0;
    // The module's display text of the parameter.
    virtual std::string displayText(Parameter* parameter);
    // Automation from the plug-in's own view is told to callback first; null stops it.
    virtual void setAutomationCallback(ParameterUpdateCallback* callback) = 0;
};

namespace PluginEditorId
{
constexpr int Frame = 199;
constexpr int Random = 200;
constexpr int ProgramRename = 201;
constexpr int Lock = 202;
constexpr int Params = 203;
constexpr int Mutate = 204;
constexpr int SyncChoice = 205;
constexpr int ProgramChoice = 9999;
constexpr int Load = 10000;
constexpr int Save = 10001;
constexpr int Rename = 10002;
constexpr int MidiLearn = 10003;
constexpr int ModeChoice = 10004;
constexpr int FirstRow = 11000;
} // namespace PluginEditorId

// The bank and program files the Load and Save dialogs offer: the filter
// pairs and, for each pair, the extension a saved file gets.
struct PluginFileKinds
{
    std::string filter;
    std::vector<std::string> extensions;
};

struct PluginEditorLook
{
    // Ids of the tool bars and of the "Sync" label (-1: any).
    int upperBarId = -1;
    int lowerBarId = -1;
    int syncLabelId = -1;
    // Sync drop-down width (-1: its own).
    int syncWidth = -1;
    // The pool's refusals of a learned link are shown.
    bool loudLinks = true;
    // A pressed button gives the focus back to the body.
    bool focusBodyAfterCommand = false;
    // The plug-in's automation reaches parameterTouched while learning.
    bool learnFromAutomation = false;
    // The upper bar starts with a presets button and its menu (the
    // subclass fills it) instead of the program list; the program "Rename"
    // stays disabled.
    bool presetMenu = false;
    // Between the target's and the controller's names once a link is learned.
    std::string learnedSeparator = ": ";
};

class PluginEditorFrame : public EditorFrameBase
{
public:
    PluginEditorFrame(PluginEditorModule& module, wxWindow* parent, const wxPoint& position,
                      const wxSize& size, const EditorWindowServices& services, const PluginFileKinds& files,
                      const PluginEditorLook& look);
    ~PluginEditorFrame() override;

    // Unregisters everything and stops learning while the module lives;
    // once only, called by the subclass's destructor at the latest.
    void shutDown();

    // Any thread.
    void markParameterChanged(int32_t id);

    // The program list.
    void enablePrograms(bool enabled);
    void addProgramName(const std::string& name);
    void clearPrograms();
    void selectProgram(int32_t index);
    void renameCurrentProgram(const std::string& name);
    int32_t getSelectedProgram() const;
    std::string getSelectedProgramText() const;

    // A control of the body changed the parameter: learn target while
    // learning, then the update is fired.
    void applyFromControl(Parameter* parameter);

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

    // For tests.
    Choice* programChoice() const { return programs; }
    ZPullUpButton* presetButton() const { return presets; }

protected:
    // The parameter of the body changed elsewhere; a status text for it, or empty.
    virtual std::string refreshBody(Parameter*) { return std::string(); }
    // Where the keyboard focus goes after a command.
    virtual void focusBody() {}
    // Load (false) and Save (true): the bank and program file dialogs.
    virtual void fileCommand(bool save) { chooseFile(save); }
    // A command of no id of the bars (a menu item of the subclass's); true
    // when it was handled.
    virtual bool otherCommand(int) { return false; }
    // The module's "Preset Number" changed elsewhere.
    virtual void presetNumberChanged(int32_t value) { selectProgram(value); }
    // A built-in parameter changed by a control of the window: learn
    // target while learning, then the update is fired.
    void setBuiltin(int32_t id, int value);
    // The plug-in's automation reports touched parameters while learning,
    // when the look says so.
    void hookLearning(bool on) override;
    wxFlexGridSizer* frameSizer() const { return topSizer; }
    Trunel& trunel;
    PluginEditorModule& plugin;

private:
    void buildUpperBar();
    void buildLowerBar();
    void fillSyncList();
    void applySpecial(int32_t id);
    void onCommand(wxCommandEvent& event);
    void onToolBarClick(wxMouseEvent& event);
    void onMove(wxMoveEvent& event);
    void chooseFile(bool save);

    PluginFileKinds files;
    PluginEditorLook look;
    ParameterChangeMarks marks;
    std::vector<int32_t> drained;
    std::atomic<bool> closing{false};
    // Touched off the GUI thread, for the next idle.
    std::atomic<Parameter*> pendingTouched{nullptr};
    wxFlexGridSizer* topSizer = nullptr;
    ZToolBar* upperBar = nullptr;
    Choice* programs = nullptr;
    ZPullUpButton* presets = nullptr;
    ZButton* renameProgramButton = nullptr;
    bool selectFirstProgram = true;
    bool listenersRegistered = false;
    bool shutDownDone = false;
};

} // namespace zentor
