#pragma once
// The program's own test program: the real application object and start-up
// (TrunelApp, its shell and composition root, the program's folder as its
// base folder) run in this process, once for the whole test program, under
// an X server of its own, with a private HOME (settings, data folders, log)
// and a JACK server of its own on the dummy driver. Tests drive it as a user
// does: the window's menus (the item found by its label, chosen as the menu
// chooses it), keys and the pointer through the X server (wxUIActionSimulator,
// to the window that has the input focus), OSC messages to its server, and
// the dialogs it opens answered by typing into them. They read what the
// user's action changed: the patch, the selection, the undo stack, the log,
// the files, the screen.
//
// Every file of tests/program/ may include this header; the program starts
// before the first test (ProgramHarness.cpp holds main) and ends, through
// File > Quit, after the last.

#include "support/gui/GuiHarness.h"

#include <wx/gdicmn.h>
#include <wx/image.h>
#include <wx/window.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class wxDialog;
class wxTopLevelWindow;
class wxWindow;

namespace zentor
{
class TrunelAppShell;
class TrunelGroup;
class TrunelInstance;
class TrunelMainWindow;
struct TrunelLink;
class Trunel;
class UndoHistory;
namespace canvas
{
class PatchWindow;
class Body;
class Scene;
} // namespace canvas
} // namespace zentor

namespace zentor::test
{

class JackMIDIClient;

// One argument of an OSC message.
struct OSCValue
{
    OSCValue(int32_t value) : kind('i'), number(value) {}
    OSCValue(float value) : kind('f'), real(value) {}
    OSCValue(const char* value) : kind('s'), text(value) {}
    OSCValue(std::string value) : kind('s'), text(std::move(value)) {}
    char kind;
    int32_t number = 0;
    float real = 0.0f;
    std::string text;
};

// A dialog the program showed while the harness watched.
struct SeenDialog
{
    // "message box", "file dialog" or "dialog".
    std::string kind;
    std::string title;
    // The texts of its static texts, one a line.
    std::string text;
    // A file dialog's folder as it opened.
    std::string folder;
    // Mapped on the X server when the harness saw it.
    bool onScreen = false;
    std::chrono::steady_clock::time_point seenAt;
};

class Program
{
public:
    // The one running program; starts it on first use.
    static Program& get();

    TrunelAppShell& shell();
    TrunelMainWindow& window();
    TrunelInstance& instance();
    canvas::PatchWindow* patchWindow();
    // The scene of the group shown, null while there is none.
    canvas::Scene* scene();
    // The open patch's root group.
    TrunelGroup* root();
    // The group the canvas shows.
    TrunelGroup* shownGroup();
    UndoHistory& undoStack();
    // The module of that name in the group (the root group by default).
    Trunel* findModule(const std::string& name, TrunelGroup* group = nullptr);

    // --- Folders of the private HOME ---
    const std::string& home() const { return homeFolder; }
    // Where "OSC patch paths" must lie.
    std::string patchesFolder() const;
    std::string presetsFolder() const;
    // A fresh folder for one test's files.
    std::string scratchFolder(const std::string& name) const;

    // --- The log ---
    std::string logText() const;
    // The log's length now; logSince gives what came after.
    size_t logMark() const;
    std::string logSince(size_t mark) const;

    // --- Input ---
    // Lets the program run for about the time (events, timers, idle work).
    void pump(int milliseconds) const { pumpEvents(milliseconds); }
    bool waitUntil(const std::function<bool()>& done, int timeoutMs = 5000) const
    {
        return pumpUntil(done, timeoutMs);
    }
    // The item of the main window's menu bar, by the menu's title and the
    // item's label without mnemonic and accelerator ("File", "Save As...");
    // else the first whose label starts with it and a space ("Undo" for
    // "Undo Cut"); 0 when there is none.
    int menuItem(const std::string& menu, const std::string& label) const;
    // Chooses the item as the menu does when the user clicks it; false when
    // it is not there or disabled. Returns once the command has run (and the
    // dialogs it opened were answered).
    bool chooseMenu(const std::string& menu, const std::string& label);
    // Gives the window the X input focus (no window manager runs).
    void focus(wxWindow* window) const;
    // A key with modifiers (wxMOD_CONTROL, ...) through the X server, to the
    // patch window, which gets the focus first.
    void pressKey(int keyCode, int modifiers = 0);
    // Types the text through the X server into the window that has the focus.
    void type(const std::string& text);
    // The pointer, through the X server.
    void moveMouse(const wxPoint& screenPoint);
    void click(const wxPoint& screenPoint, int modifiers = 0);
    // A right click, with the key typed into the menu it pops up (a menu
    // item's mnemonic) once the menu is open.
    void rightClickAndChoose(const wxPoint& screenPoint, char mnemonic);
    // The same with a mnemonic for each level of submenus, in order.
    void rightClickAndChoose(const wxPoint& screenPoint, const std::string& mnemonics);

    // --- The canvas ---
    // The box of the module of that name in the group shown, null when none.
    canvas::Body* bodyOf(const std::string& moduleName);
    // The screen point at the middle of the box.
    wxPoint screenPointOf(canvas::Body& body);
    // A point of the canvas where no box lies (its top left corner).
    wxPoint emptyCanvasPoint();
    // The screen point at the middle of the module's pin (direction 0 an
    // input, 1 an output; index in that direction's list); (0, 0) when the
    // group shown has no such pin.
    wxPoint pinPointOf(const std::string& moduleId, int32_t direction, int32_t index = 0);
    // A press at one point, moves in steps and the release at the other, as
    // a user drags a cable from pin to pin.
    void drag(const wxPoint& from, const wxPoint& to);
    // The link's cable dragged from its output pin to its input pin in the
    // group shown; whether the patch then holds the link.
    bool cableByMouse(const TrunelLink& link);
    // Double-clicks the palette's entry of the module type (identifier), as
    // a user adds a module from the palette: the palette is shown first
    // (Tools > "Palette") when it is hidden, and afterwards left as it was
    // (its root selected, hidden again). False when it lists no such entry.
    bool addFromPalette(const std::string& identifier);
    // Clicks the module's box (with Ctrl it joins the selection).
    bool clickModule(const std::string& moduleName, int modifiers = 0);
    // The names of the selected modules of the group shown.
    std::vector<std::string> selectedModules();

    // --- Dialogs ---
    // The next file dialog gets the path typed into it and is confirmed;
    // with a filter index, that filter is chosen first.
    void answerFileDialog(const std::string& path, int filterIndex = -1);
    // The next file dialog gets Ctrl+L and the whole path typed over its
    // location field, then Return, as a user names a folder of their own.
    void typeIntoFileDialog(const std::string& path);
    // The next "Yes/No" question or message box gets that button.
    void answerQuestion(bool yes);
    // The next dialog with a text field gets the text typed into it, over
    // what it holds (any character, as the input method takes it), and Return.
    void answerText(const std::string& text);
    // The same, but Escape in place of Return.
    void answerTextThenEscape(const std::string& text);
    // The next dialog of the program's own (no message box, no file
    // dialog) gets the action, run inside its modal loop once it is on
    // screen; the action answers it as a user does.
    void answerDialog(std::function<void(wxDialog&)> action);
    // The next modal window of any kind (message boxes and file dialogs
    // too) gets the action in place of its answer, as answerDialog.
    void actOnNextWindow(std::function<void(wxTopLevelWindow&)> action);
    // Gives the field the focus, selects all it holds (Ctrl+A) and types
    // the text over it through the X server.
    void typeInto(wxWindow* field, const std::string& text);
    // Every dialog seen since the last clearDialogs, in order. Message boxes
    // nobody answers are confirmed once seen.
    const std::vector<SeenDialog>& dialogs() const;
    void clearDialogs();
    // Drops the answers queued for dialogs that never came (a test that
    // failed before its dialog showed leaves them behind).
    void dropPendingAnswers();

    // --- Patches ---
    // File > Open with the path typed into the dialog; true once the
    // document names the path.
    bool openPatch(const std::string& path);
    // Writes the document into the patches folder under the name and opens
    // it through the OSC command "/open", which calls the same open as
    // File > Open without its dialog; the file's path once it is open, empty
    // when it did not open.
    std::string openThroughOSC(const std::string& fileName, const std::string& document);
    // File > Save As with the path typed into the dialog.
    bool saveAs(const std::string& path);

    // --- OSC ---
    int oscPort() const { return port; }
    // One message to the program's OSC server.
    bool sendOSC(const std::string& address, const std::vector<OSCValue>& arguments = {}) const;
    // The address of every method the server holds now.
    std::vector<std::string> oscMethods() const;

    // The type identifier and name of the JACK duplex device as the
    // program lists it; false when there is none.
    bool jackDevice(std::string& identifier, std::string& name) const;

    // A JACK client of the test's own whose MIDI output port, midiKeysPort,
    // the program lists as a MIDI input device: started on first use and
    // returned once the program lists the port; stopped before the program
    // ends. Null when it did not start or the program never listed it.
    JackMIDIClient* midiKeys();
    // The name of the harness's JACK server, empty when it did not start.
    std::string jackServerName() const;
    // The harness's JACK server dies as a crash ends it (SIGKILL), under the
    // running program; false when there was none. Only for a suite that
    // runs alone: every later test finds no server.
    bool killJackServer();
    // Starts the killed server again under its name; false when it did not come up.
    bool restartJackServer();
    // Whether every test selected belongs to the suite.
    bool runsAlone(const std::string& suite) const;
    static constexpr const char* midiKeysPort = "Keys:out";

    // The whole screen.
    wxImage screen() const { return screenshot(); }

    // The suite that runs with the test link library in the user's folder
    // from the start (its device "Synth A"). The program gets the library
    // only when every test selected belongs to that suite, as when ctest
    // runs the suite alone; elsewhere the program finds no link library.
    static constexpr const char* linkLibrarySuite = "ProgramLinkDevices";
    bool hasLinkLibrary() const { return linkLibrary; }

    // Started by the harness's main; ended there.
    void start();
    void stop();

private:
    Program() = default;

    std::string homeFolder;
    int port = 0;
    bool started = false;
    bool linkLibrary = false;
};

// The program's folder, where its skins, libraries and helper programs lie.
std::string programFolder();

// --- Patch documents as the program writes them ---
// A module element; inner holds its parameters and the like.
std::string moduleElement(const std::string& id, const std::string& type, const std::string& name, int x,
                          int y, const std::string& inner = "");
std::string parameterElement(int id, const std::string& value);
std::string linkElement(const std::string& producer, int producerChannel, const std::string& listener,
                        int listenerChannel);
// The whole document: a root group of that name around the elements.
std::string patchDocument(const std::string& name, const std::vector<std::string>& elements);
// A method of the server whose address ends with the text, empty when none.
std::string oscMethodEndingWith(const std::vector<std::string>& methods, const std::string& end);

// A right click on the control, then, once its menu is open, Down pressed
// downs times and Return. Returns when done() holds (or, without one, when
// the keys went), within waitMs.
void chooseContextMenuEntry(Program& program, wxWindow* control, int downs,
                            const std::function<bool()>& done = nullptr, int waitMs = 3000);

// What a window manager sends when the user clicks the window's close box:
// WM_DELETE_WINDOW, through the toolkit's own X connection.
bool sendCloseBox(wxWindow* window);

// The middle of the window on the screen.
inline wxPoint centreOf(wxWindow* window)
{
    const wxRect rect = window->GetScreenRect();
    return wxPoint(rect.GetLeft() + rect.GetWidth() / 2, rect.GetTop() + rect.GetHeight() / 2);
}

} // namespace zentor::test
