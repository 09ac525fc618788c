/*
 * Runs the whole program inside the test process, on a private X display, with a home folder and a
 * JACK server of its own, and gives tests the means to use it as a user does. Program::start()
 * prepares the environment and the configuration before the toolkit starts, and stop() takes
 * everything down in a fixed order. Tests drive the program with simulated keys and mouse, menu
 * events and OSC messages, pumping the event loop after most steps so that it can react. A modal
 * dialog holds up the call that opened it, so tests queue their answers beforehand and DialogWatch
 * hands them out from a timer. The file-level pointers to the watch, the servers and the loop are
 * the state these parts share, and they are filled only between start() and stop().
 */
#include "ProgramHarness.h"

#include "../audio/DummyJackServer.h"

#include "app/mainwindow/MainWindow.h"
#include "app/mainwindow/MessageDialog.h"
#include "app/mainwindow/ModulePalette.h"
#include "app/startup/TrunelApp.h"
#include "canvas/Body.h"
#include "canvas/Connector.h"
#include "canvas/PatchWindow.h"
#include "canvas/Scene.h"
#include "engine/InstanceServices.h"
#include "engine/TrunelInstance.h"
#include "factory/AudioDeviceFactory.h"
#include "factory/DeviceDirectory.h"
#include "factory/Factory.h"
#include "foundation/ScopedLock.h"
#include "foundation/Singleton.h"
#include "gui/plugins/NativeWindow.h"
#include "model/groups/TrunelGroup.h"
#include "model/module/ChannelEntry.h"
#include "model/module/TrunelLink.h"
#include "osc/OSCAddressSpace.h"
#include "osc/OSCServer.h"
#include "support/JackMIDIClient.h"
#include "support/TempFolder.h"
#include "support/gui/XvfbServer.h"

#include <gtest/gtest.h>
#include <lo/lo.h>
#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/evtloop.h>
#include <wx/filedlg.h>
#include <wx/init.h>
#include <wx/menu.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <X11/Xlib.h>
#include <arpa/inet.h>
#include <dlfcn.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>

// The toolkit's libraries keep caches for the life of the process.
extern "C" const char* __lsan_default_suppressions()
{
    // LeakSanitizer looks this function up by name and drops a report when a frame of the
    // allocation's stack matches one of these patterns. A pattern therefore also hides memory that
    // the program itself had allocated through the named library.
    return "leak:libgtk-3\nleak:libgdk-3\nleak:libglib-2\nleak:libgobject-2\nleak:libgio-2\n"
           "leak:libfontconfig\nleak:libpango\nleak:libcairo\nleak:libharfbuzz\nleak:libX11\n"
           "leak:libatk\nleak:libgdk_pixbuf\nleak:libwx_gtk3u\nleak:libwx_baseu\nleak:libEGL\nleak:libGLX\n"
           "leak:libdbus\nleak:libxkbcommon\nleak:libepoxy\nleak:libpixman\nleak:libGL\nleak:libgallium\n"
           "leak:libLLVM\nleak:swrast_dri\nleak:libjack\nleak:libportaudio\nleak:libasound\n";
}

namespace zentor::test
{
std::string& guiDisplayName();

namespace
{

// Lets the kernel pick a UDP port by binding a probe socket on the loopback address, reads the
// number back and closes the probe so that the program's own server can bind it. Gives 0 when the
// bind fails.
int freeUdpPort()
{
    const int probe = socket(AF_INET, SOCK_DGRAM, 0);
    // The braces zero the port field, and binding to port 0 asks for any free port.
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(probe, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0)
    {
        close(probe);
        return 0;
    }
    socklen_t length = sizeof local;
    // After the bind the structure still holds port 0; this call fills in the port that was really
    // given, in network byte order.
    getsockname(probe, reinterpret_cast<sockaddr*>(&local), &length);
    close(probe);
    return ntohs(local.sin_port);
}

// Collects the labels of all static texts below the window, depth first, each ended by a newline.
// Hidden labels are included, since visibility is not tested.
std::string texts(wxWindow* window)
{
    std::string all;
    for (wxWindow* child : window->GetChildren())
    {
        if (auto* label = dynamic_cast<wxStaticText*>(child))
            all += label->GetLabel().utf8_string() + "\n";
        all += texts(child);
    }
    return all;
}

// A label without its mnemonic mark and accelerator.
std::string plainLabel(const wxString& label)
{
    return wxMenuItem::GetLabelText(label).utf8_string();
}

// The X window of a toolkit window, through the two GTK calls that give it
// (no GTK headers are installed; the toolkit has loaded the libraries).
unsigned long xWindowOf(wxWindow* window)
{
    using WidgetWindow = void* (*)(void*);
    using WindowId = unsigned long (*)(void*);
    // The lookups run once, at the first call, and a symbol that is not loaded gives null, which
    // the test below turns into the result 0.
    static auto widgetWindow = reinterpret_cast<WidgetWindow>(dlsym(RTLD_DEFAULT, "gtk_widget_get_window"));
    static auto windowId = reinterpret_cast<WindowId>(dlsym(RTLD_DEFAULT, "gdk_x11_window_get_xid"));
    if (!window || !window->GetHandle() || !widgetWindow || !windowId)
        return 0;
    // The GDK window is null until the widget is realized, so a toolkit window that has not been
    // shown yet also gives 0.
    void* gdkWindow = widgetWindow(window->GetHandle());
    return gdkWindow ? windowId(gdkWindow) : 0;
}

// With TRUNEL_HARNESS_TRACE set, the harness's steps with their times.
void trace(const std::string& step)
{
    // Set by the first call whether or not tracing is on, so the printed times count from the
    // first step of the harness.
    static const auto start = std::chrono::steady_clock::now();
    if (std::getenv("TRUNEL_HARNESS_TRACE"))
        std::fprintf(stderr, "harness %8.3f s: %s\n",
                     std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
                     step.c_str());
}

// Watches the program's top-level windows from a timer of its own, which
// also runs inside the modal loops of the dialogs: records each dialog once
// and answers it with the next scripted answer of its kind.
class DialogWatch : public wxTimer, public wxModalDialogHook
{
public:
    // One scripted answer to a file dialog, used up by the first file dialog that comes.
    struct FileAnswer
    {
        std::string path;
        // Typed into the location field that Ctrl+L gives, as a user types
        // a folder of their own.
        bool typed = false;
        // The filter chosen first, -1 for the one the dialog shows.
        int filter = -1;
    };

    // Every dialog shown through ShowModal passes here (the toolkit's file
    // dialog and native message boxes are in no window list).
    int Enter(wxDialog* dialog) override
    {
        trace("modal dialog opens");
        modal.push_back(dialog);
        // Tells the toolkit to show the dialog as usual; any other value would become the result
        // of ShowModal without the dialog appearing.
        return wxID_NONE;
    }
    void Exit(wxDialog* dialog) override
    {
        // Both lists forget the pointer here, so a later dialog that is created at the same
        // address counts as new. The typing map is left alone, because Notify may be walking it
        // while an answer pumps events.
        modal.erase(std::remove(modal.begin(), modal.end(), dialog), modal.end());
        handled.erase(dialog);
    }

    void Notify() override
    {
        // Answering a dialog pumps events, so the timer can fire again before the first call is
        // done. The flag makes such nested ticks do nothing, which also means that no other dialog
        // is answered while an action runs: an action must not wait for one.
        if (busy)
            return;
        busy = true;
        std::vector<wxTopLevelWindow*> up;
        for (wxDialog* dialog : modal)
            up.push_back(dialog);
        // The program's own message boxes are looked for in the window list too. One that is also
        // in the modal list stands in up twice, and the handled set keeps it from being answered
        // twice.
        for (wxWindow* window : wxTopLevelWindows)
            if (auto* box = dynamic_cast<trunel::MessageDialog*>(window); box && box->isShowingModal())
                up.push_back(box);
        for (wxTopLevelWindow* top : up)
        {
            // A dialog not yet on the screen is left for a later tick, since keys typed now would
            // not reach it.
            if (handled.count(top) != 0 || !mapped(top))
                continue;
            std::string kind = "dialog";
            if (dynamic_cast<trunel::MessageDialog*>(top) || dynamic_cast<wxMessageDialog*>(top))
                kind = "message box";
            else if (dynamic_cast<wxFileDialog*>(top))
                kind = "file dialog";
            // Marked before the answer is given, because the answer itself pumps events and can
            // take several ticks.
            handled.insert(top);
            SeenDialog seen;
            seen.kind = kind;
            seen.title = top->GetTitle().utf8_string();
            seen.text = texts(top);
            // A native box keeps its words in its properties and not in child labels, so they
            // replace what texts() found.
            if (auto* native = dynamic_cast<wxMessageDialog*>(top))
                seen.text =
                    native->GetMessage().utf8_string() + "\n" + native->GetExtendedMessage().utf8_string();
            if (auto* chooser = dynamic_cast<wxFileDialog*>(top))
                seen.folder = chooser->GetDirectory().utf8_string();
            seen.onScreen = true;
            seen.seenAt = std::chrono::steady_clock::now();
            // Recorded before the answer, so an action run by the answer already finds its own
            // dialog as the last one in the list.
            seenDialogs.push_back(seen);
            trace("seen " + kind + " \"" + seen.title + "\"");
            answer(kind, top);
            // One dialog a tick: the answer may have closed others, and the pointers left in up
            // could then be stale.
            break;
        }
        // A file dialog still up a while after its path was typed (its
        // folder was still loading) gets it typed again.
        for (auto& [dialog, typed] : typing)
            if (std::find(modal.begin(), modal.end(), dialog) != modal.end() && typed.attempts < 4 &&
                std::chrono::steady_clock::now() - typed.at > std::chrono::milliseconds(1000))
            {
                // The first attempt was counted when the answer was given, so a dialog gets at
                // most three more, each over a second after the last. The filter is passed as -1
                // to keep the one already chosen.
                ++typed.attempts;
                typed.at = std::chrono::steady_clock::now();
                typePath(static_cast<wxFileDialog*>(dialog), typed.path, typed.attempts, typed.typed, -1);
            }
        // Entries whose dialog has closed go only here, after the loop above is done with the map.
        for (auto it = typing.begin(); it != typing.end();)
            it = std::find(modal.begin(), modal.end(), it->first) == modal.end() ? typing.erase(it)
                                                                                 : std::next(it);
        // Forgets windows that are in neither list any more. The modal dialogs are dropped in Exit
        // already; this catches the message boxes found through the window list.
        for (auto it = handled.begin(); it != handled.end();)
        {
            bool present = std::find(modal.begin(), modal.end(), *it) != modal.end();
            for (wxWindow* window : wxTopLevelWindows)
                present = present || window == *it;
            it = present ? std::next(it) : handled.erase(it);
        }
        busy = false;
    }

    // Asks the X server itself, over a connection opened just for the question, whether the window
    // is viewable, meaning that it and all its ancestors are mapped. The toolkit's own shown flag
    // can be set before that is so.
    bool mapped(wxWindow* window)
    {
        Display* display = XOpenDisplay(guiDisplayName().c_str());
        if (!display)
            return false;
        XWindowAttributes attributes{};
        const unsigned long id = xWindowOf(window);
        const bool shown =
            id && XGetWindowAttributes(display, id, &attributes) && attributes.map_state == IsViewable;
        XCloseDisplay(display);
        return shown;
    }

    // Picks the answer in a fixed order: a queued action for any window comes first, then the
    // answer by kind. Each kind has a default for an empty queue (cancel, No or OK), so that an
    // unexpected dialog does not hold up the test run for ever.
    void answer(const std::string& kind, wxTopLevelWindow* top)
    {
        if (!anyActions.empty())
        {
            // Copied and taken off the queue before it runs, so the action may queue further ones.
            // The watch does nothing more to this window afterwards; closing it is up to the
            // action.
            const std::function<void(wxTopLevelWindow&)> action = anyActions.front();
            anyActions.pop_front();
            Program::get().pump(200);
            action(*top);
            return;
        }
        if (kind == "file dialog")
        {
            auto* dialog = static_cast<wxFileDialog*>(top);
            if (files.empty())
            {
                dialog->EndModal(wxID_CANCEL);
                return;
            }
            const FileAnswer next = files.front();
            files.pop_front();
            // Entered before the typing begins, so that Notify can time the next attempt from here
            // if the dialog stays up.
            typing[dialog] = {next.path, std::chrono::steady_clock::now(), 1, next.typed};
            typePath(dialog, next.path, 1, next.typed, next.filter);
            return;
        }
        if (auto* native = dynamic_cast<wxMessageDialog*>(top))
        {
            // The button the user would press; the toolkit's box runs GTK's
            // own loop, which only a response ends.
            const bool question = native->GetMessageDialogStyle() & wxYES_NO;
            // With nothing queued a question is answered No. A box that asks nothing leaves the
            // queue as it is, so its answer is kept for the next real question.
            const bool yes = questions.empty() ? false : questions.front();
            if (question && !questions.empty())
                questions.pop_front();
            using Respond = void (*)(void*, int);
            // The response -8 stands for Yes, -9 for No, and -5 presses the button of a box that
            // asks nothing. Looked up by name because the GTK headers are not there.
            static auto respond = reinterpret_cast<Respond>(dlsym(RTLD_DEFAULT, "gtk_dialog_response"));
            if (respond)
                respond(native->GetHandle(), question ? (yes ? -8 : -9) : -5);
            return;
        }
        if (kind == "message box")
        {
            // The one button of the box.
            wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
            // The event goes straight to the box's handler, so neither the mouse nor the input
            // focus plays a part.
            top->GetEventHandler()->ProcessEvent(ok);
            return;
        }
        // The cast holds because a window that gets this far came from the modal list, which takes
        // only wxDialog pointers; message boxes have returned above.
        auto* dialog = static_cast<wxDialog*>(top);
        if (!dialogActions.empty())
        {
            const std::function<void(wxDialog&)> action = dialogActions.front();
            dialogActions.pop_front();
            Program::get().pump(200);
            action(*dialog);
            return;
        }
        // A text answer is used up only by a dialog that has a text field. In one without, it
        // stays queued and the dialog is ended as a question.
        if (!textAnswers.empty())
            if (wxTextCtrl* field = textFieldOf(dialog))
            {
                const TextAnswer text = textAnswers.front();
                textAnswers.pop_front();
                typeText(field, text.text, text.confirm ? WXK_RETURN : WXK_ESCAPE);
                return;
            }
        // Any other dialog also takes the front of the question queue, so a test that expects one
        // before its real question has to queue two answers.
        const bool yes = questions.empty() ? false : questions.front();
        if (!questions.empty())
            questions.pop_front();
        dialog->EndModal(yes ? wxID_YES : wxID_NO);
    }

    // The user's way through the toolkit's file dialog: the path into its
    // location (or name) field, then Return.
    // The file named in the dialog (its folder shown and, in a save dialog,
    // its name typed into the name field) once the dialog holds it, then
    // Return. A dialog still up after that (its folder was still loading)
    // is confirmed as its Open or Save button does.
    void typePath(wxFileDialog* dialog, const std::string& path, int attempt, bool typed, int filter)
    {
        Program& program = Program::get();
        // Simulated keys go to the window that holds the input focus, so the dialog must have it
        // before anything is typed.
        program.focus(dialog);
        wxUIActionSimulator keys;
        if (filter >= 0)
            dialog->SetFilterIndex(filter);
        if (typed)
        {
            // Ctrl+L, the whole path over what the field holds, Return; a
            // dialog still up after that takes the field's text as its
            // Open or Save button does.
            if (attempt == 1)
            {
                program.pump(300);
                keys.Char('l', wxMOD_CONTROL);
                program.pump(200);
                // Selects what the field holds, so that the path replaces it and is not added to
                // it.
                keys.Char('a', wxMOD_CONTROL);
                keys.Text(path.c_str());
                program.pump(200);
                keys.Char(WXK_RETURN);
            }
            else
            {
                using Respond = void (*)(void*, int);
                // The same response as that of the Open or Save button. It acts on the text
                // already in the field, so a later attempt types nothing again.
                static auto respond = reinterpret_cast<Respond>(dlsym(RTLD_DEFAULT, "gtk_dialog_response"));
                if (respond)
                    respond(dialog->GetHandle(), -3);
            }
            program.pump(100);
            trace("typed " + path + " (attempt " + std::to_string(attempt) + ")");
            return;
        }
        // Moves the dialog to the file's folder and selects the file; the folder loads in the
        // background, hence the wait below.
        dialog->SetPath(wxString::FromUTF8(path));
        // A dialog of several files answers with its list.
        const auto shownPath = [dialog]() -> std::string
        {
            if (!dialog->HasFdFlag(wxFD_MULTIPLE))
                return dialog->GetPath().utf8_string();
            wxArrayString paths;
            dialog->GetPaths(paths);
            return paths.empty() ? std::string() : paths[0].utf8_string();
        };
        // Goes on after two seconds even if the dialog does not show the path yet; Notify's later
        // attempts then set it again.
        program.waitUntil([&] { return shownPath() == path; }, 2000);
        if (attempt == 1)
        {
            if (dialog->HasFdFlag(wxFD_SAVE))
            {
                keys.Char('a', wxMOD_CONTROL);
                // Only the name is typed, as the folder is already shown: "/tmp/a.xml" has its
                // last slash at 4, so the text from 5 on is "a.xml". A path with no slash is typed
                // whole, since npos + 1 is 0.
                keys.Text(path.substr(path.rfind('/') + 1).c_str());
                program.pump(100);
            }
            keys.Char(WXK_RETURN);
        }
        else
        {
            using Respond = void (*)(void*, int);
            static auto respond = reinterpret_cast<Respond>(dlsym(RTLD_DEFAULT, "gtk_dialog_response"));
            if (respond)
                respond(dialog->GetHandle(), -3);
        }
        program.pump(100);
        trace("gave " + path + " (attempt " + std::to_string(attempt) + ")");
    }

    // Finds the first text field below the window, going into each child before the next one, or
    // null. In a dialog with several fields, a text answer thus goes to the first in child order.
    static wxTextCtrl* textFieldOf(wxWindow* window)
    {
        for (wxWindow* child : window->GetChildren())
        {
            if (auto* field = dynamic_cast<wxTextCtrl*>(child))
                return field;
            if (wxTextCtrl* inner = textFieldOf(child))
                return inner;
        }
        return nullptr;
    }

    // The user's way through a text entry: everything in the field
    // selected, the text typed over it, then the key. A character beyond
    // ASCII is typed as the toolkit's input method takes any character:
    // Ctrl+Shift+U, its code in hex, space.
    void typeText(wxTextCtrl* field, const std::string& text, int key)
    {
        Program& program = Program::get();
        program.pump(200);
        program.focus(field);
        field->SelectAll();
        program.pump(50);
        wxUIActionSimulator keys;
        const wxString characters = wxString::FromUTF8(text);
        for (wxUniChar character : characters)
        {
            const unsigned code = character.GetValue();
            // ASCII characters are typed as plain keys, one at a time to keep their order with the
            // characters entered by code.
            if (code < 0x80)
            {
                keys.Text(std::string(1, char(code)).c_str());
                continue;
            }
            keys.Char('u', wxMOD_CONTROL | wxMOD_SHIFT);
            char hex[16];
            // The hex digits carry no prefix: code point 233 becomes "e9". The highest code point,
            // 10ffff, has six digits, so the buffer is ample.
            std::snprintf(hex, sizeof hex, "%x", code);
            keys.Text(hex);
            keys.Char(WXK_SPACE);
            program.pump(50);
        }
        // Lets the field take in all the characters before the closing key ends the dialog.
        program.pump(300);
        keys.Char(key);
        program.pump(100);
    }

    // What was given to a file dialog that is still up, kept for another attempt: the path, the
    // time of the last attempt, how many there were and which way it was entered.
    struct Typing
    {
        std::string path;
        std::chrono::steady_clock::time_point at;
        int attempts = 0;
        bool typed = false;
    };
    std::map<wxDialog*, Typing> typing;
    // Dialogs now inside ShowModal, in the order they opened, so an outer dialog is looked at
    // before the one it opened.
    std::vector<wxDialog*> modal;
    // This and the other answer queues are first in, first out. They are filled through the
    // methods of Program, and dropPendingAnswers() empties all of them.
    std::deque<FileAnswer> files;
    struct TextAnswer
    {
        std::string text;
        // Return, else Escape.
        bool confirm;
    };
    std::deque<TextAnswer> textAnswers;
    std::deque<std::function<void(wxDialog&)>> dialogActions;
    std::deque<std::function<void(wxTopLevelWindow&)>> anyActions;
    std::deque<bool> questions;
    std::vector<SeenDialog> seenDialogs;
    // Windows already answered and still up. They are compared by address only, which is why gone
    // ones have to be removed.
    std::set<wxWindow*> handled;
    bool busy = false;
};

// Made in start() and deleted in stop(). The methods that queue answers or read the seen dialogs
// use it without a check, so they may be called only in between.
DialogWatch* watch = nullptr;
// The X server has to outlive the toolkit and every connection to it, and the JACK server its
// client; stop() resets them in that order.
std::unique_ptr<XvfbServer> xServer;
std::unique_ptr<DummyJackServer> jack;
std::unique_ptr<JackMIDIClient> keys;
std::unique_ptr<TempFolder> homeRoot;
std::unique_ptr<wxGUIEventLoop> loop;
// A connection to the same display apart from the toolkit's own, used by Program::focus().
Display* focusDisplay = nullptr;

// Installed as the toolkit's assert handler: an assert becomes a test failure at the place it was
// raised, and the test goes on without a dialog about it.
void failOnAssert(const wxString& file, int line, const wxString& function, const wxString& condition,
                  const wxString& message)
{
    if (message == "got notification for alien clipboard")
        return;
    ADD_FAILURE_AT(file.utf8_str().data(), line)
        << "toolkit assert in " << function.utf8_str().data() << ": " << condition.utf8_str().data() << " "
        << message.utf8_str().data();
}

// Whether some test is selected and every selected one's suite is named so.
bool onlySuitesNamed(const std::function<bool(const std::string&)>& named)
{
    // The number of tests to run already reflects the test filter here, because GoogleTest applies
    // it before it calls an environment's SetUp, from which start() runs.
    const ::testing::UnitTest& unit = *::testing::UnitTest::GetInstance();
    // Keeps an empty selection from counting as a match: with no test selected the answer is
    // false.
    bool any = false;
    for (int i = 0; i < unit.total_test_suite_count(); ++i)
    {
        const ::testing::TestSuite& suite = *unit.GetTestSuite(i);
        if (suite.test_to_run_count() == 0)
            continue;
        if (!named(suite.name()))
            return false;
        any = true;
    }
    return any;
}

// Whether every test selected belongs to the suite.
bool onlySuiteRuns(const std::string& name)
{
    return onlySuitesNamed([&](const std::string& suite) { return suite == name; });
}

bool onlyTheLinkSuiteRuns()
{
    return onlySuiteRuns(Program::linkLibrarySuite);
}

// Whether every suite that runs has a name that starts with the text.
bool onlySuitesStartingWithRun(const std::string& start)
{
    // With a start position of 0, rfind can match only at the very beginning, so this is a prefix
    // test that does not scan the rest of the name.
    return onlySuitesNamed([&](const std::string& suite) { return suite.rfind(start, 0) == 0; });
}

// GoogleTest calls SetUp before the first suite and TearDown after the last, so the tests share
// one running program, and what one test leaves behind is there for the next.
class ProgramEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { Program::get().start(); }
    void TearDown() override { Program::get().stop(); }
};

} // namespace

// Sends the message a window manager sends when the user clicks the close box, so the window goes
// through its normal closing and may refuse. It returns once the message is out; the caller has to
// pump events before the window reacts. False means there is no display or no X window yet.
bool sendCloseBox(wxWindow* window)
{
    auto* display = static_cast<Display*>(nativeDisplay());
    const unsigned long id = xWindowOf(window);
    if (!display || !id)
        return false;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = id;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the event to the client that created the
    // window, here the toolkit.
    XSendEvent(display, id, False, NoEventMask, &event);
    // Xlib only buffers the request, and without the flush it could wait there until the next call
    // on this connection.
    XFlush(display);
    return true;
}

std::string programFolder()
{
    return std::filesystem::path(TRUNEL_PROGRAM).parent_path().string();
}

// Builds one module of a patch file. The strings go in unescaped, so they must not hold characters
// that XML reserves. The inner text is ready-made child lines, such as those of
// parameterElement().
std::string moduleElement(const std::string& id, const std::string& type, const std::string& name, int x,
                          int y, const std::string& inner)
{
    return "\t\t<Trunel id=\"" + id + "\" type=\"" + type + "\" displayName=\"" + name +
           "\" processingMode=\"process\">\n\t\t\t<Geometry x=\"" + std::to_string(x) + "\" y=\"" +
           std::to_string(y) + "\" w=\"100\" h=\"40\"/>\n" + inner + "\t\t</Trunel>\n";
}

std::string parameterElement(int id, const std::string& value)
{
    return "\t\t\t<Parameter id=\"" + std::to_string(id) + "\">" + value + "</Parameter>\n";
}

std::string linkElement(const std::string& producer, int producerChannel, const std::string& listener,
                        int listenerChannel)
{
    return "\t\t<Link producerId=\"" + producer + "\" producerChannel=\"" + std::to_string(producerChannel) +
           "\" listenerId=\"" + listener + "\" listenerChannel=\"" + std::to_string(listenerChannel) +
           "\"/>\n";
}

// Wraps the elements, in the order given, in a root group whose id is UID_1, so no module should
// use that id. The header declares ISO-8859-1 while the strings are copied byte for byte, so text
// beyond ASCII must come in that encoding.
std::string patchDocument(const std::string& name, const std::vector<std::string>& elements)
{
    std::string text = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
                       "<BoardLayout xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                       "xsi:noNamespaceSchemaLocation='Trunel.xsd' scaleFactor=\"-1\">\n"
                       "\t<TrunelGroup id=\"UID_1\" displayName=\"" +
                       name + "\" zoom=\"1\" processingMode=\"process\" version=\"1.0\">\n";
    for (const std::string& element : elements)
        text += element;
    return text + "\t</TrunelGroup>\n</BoardLayout>\n";
}

// Gives the first address with this ending, or an empty string. For "/a/b/open" and "/open" the
// last 5 of 9 characters are compared, from position 4. The size test comes first because the
// subtraction would wrap for a shorter address.
std::string oscMethodEndingWith(const std::vector<std::string>& methods, const std::string& end)
{
    for (const std::string& method : methods)
        if (method.size() >= end.size() && method.compare(method.size() - end.size(), end.size(), end) == 0)
            return method;
    return std::string();
}

Program& Program::get()
{
    static Program program;
    return program;
}

// The order matters: display and environment variables first, as the toolkit and the program read
// them while starting, then the folders and the configuration file, the JACK server, the toolkit,
// and last the program. A second call does nothing until stop() has run.
void Program::start()
{
    if (started)
        return;
    started = true;
    // The editor suites size editors up to 1400 by 1000.
    xServer = std::make_unique<XvfbServer>(onlySuitesStartingWithRun("ProgramEveryEditor") ? "1600x1200x24"
                                                                                           : "1280x1024x24");
    guiDisplayName() = xServer->display();
    setenv("DISPLAY", xServer->display().c_str(), 1);
    // Without this a desktop's Wayland session could be chosen over the private X display, and the
    // simulated input would miss the program.
    unsetenv("WAYLAND_DISPLAY");
    setenv("GDK_BACKEND", "x11", 1);
    setenv("NO_AT_BRIDGE", "1", 1);
    // Keeps GTK's settings in memory, so that the settings of the user who runs the tests are
    // neither read nor changed.
    setenv("GSETTINGS_BACKEND", "memory", 1);
    // Makes the software renderer draw in the calling thread and start no worker threads.
    setenv("LP_NUM_THREADS", "0", 1);

    homeRoot = std::make_unique<TempFolder>();
    homeFolder = homeRoot->path() + "/home";
    std::filesystem::create_directories(homeFolder + "/.config/ZentorTrunel");
    setenv("HOME", homeFolder.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (homeFolder + "/.config").c_str(), 1);
    setenv("XDG_DATA_HOME", (homeFolder + "/.local/share").c_str(), 1);
    // The plug-in folders hold no plug-ins unless a test puts one there.
    setenv("VST_PATH", (homeFolder + "/vst").c_str(), 1);
    std::filesystem::create_directories(homeFolder + "/vst");
    setenv("VST3_PATH", (homeFolder + "/vst3").c_str(), 1);
    std::filesystem::create_directories(homeFolder + "/vst3");
    // The scripted joystick and mouse in place of the machine's input devices.
    std::filesystem::create_directories(homeRoot->path() + "/hid");
    setenv("TRUNEL_HID_FAKE", (homeRoot->path() + "/hid").c_str(), 1);
    // The program starts once for all tests, so the link library can be there for all of them or
    // none. It is put in place only when its suite runs alone, and the flag tells the tests which
    // case they have.
    if (onlyTheLinkSuiteRuns())
    {
        const std::string linkFolder = homeFolder + "/.local/share/Zentor/Trunel/ReWire";
        std::filesystem::create_directories(linkFolder);
        std::filesystem::copy_file(TRUNEL_FAKE_LINK_LIBRARY, linkFolder + "/ReWire.so");
        linkLibrary = true;
    }
    // Chosen before the configuration is written, as the same number goes into the file and is
    // later used by sendOSC().
    port = freeUdpPort();
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before the program reads it.
    std::ofstream(homeFolder + "/.config/ZentorTrunel/ZentorTrunel.conf")
        << "OSC.server=1\nOSC.serverPort=" << port
        << "\nApplication.showTips=0\nMIDI.backend=jack\n"
        // Where a user left the main window and the palette, over its menu bar.
        << "TopFrame.x=0\nTopFrame.y=0\nTopFrame.w=1000\nTopFrame.h=760\n"
        << "Palette.x=0\nPalette.y=0\nPalette.w=260\nPalette.h=500\n";

    // Runs before the program looks for devices, with the same rate and block size as the
    // arguments below. A failed start is only reported; midiKeys() and jackServerName() then give
    // null and an empty string.
    jack = std::make_unique<DummyJackServer>(44100, 256);
    if (!jack->running)
        std::fprintf(stderr, "no JACK server: %s\n", jack->startLog.c_str());

    focusDisplay = XOpenDisplay(xServer->display().c_str());
    wxSetAssertHandler(failOnAssert);
    TrunelAppOptions options;
    options.executablePath = TRUNEL_PROGRAM;
    // Set before wxEntryStart so that the toolkit uses this object and makes none of its own. The
    // toolkit owns it from here and deletes it in its cleanup.
    wxApp::SetInstance(new TrunelApp(options));
    static char name[] = "ZentorTrunel_x64";
    static char rate[] = "-sr";
    static char rateValue[] = "44100";
    static char block[] = "-bs";
    static char blockValue[] = "256";
    // Five arguments and the closing null that an argument list has; the count below leaves the
    // null out.
    static char* arguments[] = {name, rate, rateValue, block, blockValue, nullptr};
    int count = 5;
    // The toolkit is started in separate steps, not with wxEntry, which would run the main loop
    // and not return to the tests until the program quits.
    if (!wxEntryStart(count, arguments))
    {
        std::fprintf(stderr, "the toolkit did not start on %s\n", xServer->display().c_str());
        std::abort();
    }
    // As OnRun is never called there is no main loop, so this one is made the active loop by hand.
    loop = std::make_unique<wxGUIEventLoop>();
    wxEventLoopBase::SetActive(loop.get());
    // Started before the program's OnInit, so a dialog that opens during the start is recorded and
    // answered as well.
    watch = new DialogWatch();
    watch->Register();
    watch->Start(25);
    if (!wxTheApp->CallOnInit())
    {
        std::fprintf(stderr, "the program did not start; its log:\n%s\n", logText().c_str());
        std::abort();
    }
    // The first frames of the canvas.
    waitUntil([&] { return scene() != nullptr; }, 20000);
    settle();
}

// Quits the program the way a user does, then undoes start() mostly backwards. It does nothing
// when the program was not started.
void Program::stop()
{
    if (!started || !wxTheApp)
        return;
    // A patch changed by the tests is not saved.
    answerQuestion(false);
    // Falls back to closing the window when the menu entry is missing or disabled; the true means
    // that the close cannot be refused.
    if (!chooseMenu("File", "Quit"))
        window().Close(true);
    pump(200);
    // Called by hand, since there was no wxEntry to do it when the main loop ended.
    wxTheApp->OnExit();
    // The watch is a timer and a dialog hook of the toolkit, so it has to go before the toolkit's
    // cleanup.
    watch->Stop();
    delete watch;
    watch = nullptr;
    // Cleared first, so the toolkit is never left with a pointer to a deleted loop.
    wxEventLoopBase::SetActive(nullptr);
    loop.reset();
    wxEntryCleanup();
    if (focusDisplay)
        XCloseDisplay(focusDisplay);
    focusDisplay = nullptr;
    // The client goes before its server, and the display last, after the toolkit and the focus
    // connection have let go of it. The home folder is not reset here, so it lasts until the
    // process ends.
    keys.reset();
    jack.reset();
    xServer.reset();
    started = false;
}

TrunelAppShell& Program::shell()
{
    return static_cast<TrunelApp*>(wxTheApp)->getShell();
}

// Needs a main window to be there; patchWindow() and scene() are the ones that can be asked
// without it.
TrunelMainWindow& Program::window()
{
    return *shell().mainWindow();
}

TrunelInstance& Program::instance()
{
    return *shell().state().instance;
}

canvas::PatchWindow* Program::patchWindow()
{
    return shell().mainWindow() ? window().getPatchWindow() : nullptr;
}

// Null as long as the instance, its canvas or the scene is missing, which makes it fit for the
// wait in start().
canvas::Scene* Program::scene()
{
    PatchCanvas* canvas = shell().state().instance ? instance().getPatchbay() : nullptr;
    return canvas ? canvas->getScene() : nullptr;
}

TrunelGroup* Program::root()
{
    return instance().getRootGroup();
}

TrunelGroup* Program::shownGroup()
{
    PatchCanvas* canvas = instance().getPatchbay();
    return canvas ? canvas->currentGroup() : nullptr;
}

UndoHistory& Program::undoStack()
{
    return *instance().getCommandProcessor();
}

// Looks only at the direct children of the group, or of the root group when none is given, and
// gives the first with the name. Modules inside nested groups are not found unless their group is
// passed.
Trunel* Program::findModule(const std::string& name, TrunelGroup* group)
{
    TrunelGroup* in = group ? group : root();
    if (!in)
        return nullptr;
    for (const auto& child : in->getChildren())
        if (child.second && child.second->getName() == name)
            return child.second;
    return nullptr;
}

// Follows from the XDG_DATA_HOME that start() sets; the two have to change together, and
// presetsFolder() with them.
std::string Program::patchesFolder() const
{
    return homeFolder + "/.local/share/Zentor/Trunel/patches";
}

std::string Program::presetsFolder() const
{
    return homeFolder + "/.local/share/Zentor/Trunel/presets";
}

// Empties the folder on every call, so asking twice for the same name deletes what the first
// caller stored there.
std::string Program::scratchFolder(const std::string& name) const
{
    const std::string folder = homeRoot->path() + "/scratch/" + name;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

std::string Program::logText() const
{
    return readFile(const_cast<Program*>(this)->shell().logPath());
}

// The present length of the log in bytes. Taken before a step and passed to logSince(), it gives
// what the step wrote: with a mark of 120 and a log of 150 bytes, the last 30. A log that has not
// grown gives an empty string.
size_t Program::logMark() const
{
    return logText().size();
}

std::string Program::logSince(size_t mark) const
{
    const std::string text = logText();
    return mark < text.size() ? text.substr(mark) : std::string();
}

// Gives the id of the entry in the named menu or its submenus, or 0 when there is none. An exact
// label wins wherever it stands; otherwise the first label that goes on after a space counts, so
// "Undo" also finds "Undo Move".
int Program::menuItem(const std::string& menu, const std::string& label) const
{
    wxMenuBar* bar = const_cast<Program*>(this)->window().GetMenuBar();
    if (!bar)
        return 0;
    int prefix = 0;
    for (size_t m = 0; m < bar->GetMenuCount(); ++m)
    {
        if (plainLabel(bar->GetMenuLabel(m)) != menu)
            continue;
        std::function<int(wxMenu*)> search = [&](wxMenu* in) -> int
        {
            for (wxMenuItem* item : in->GetMenuItems())
            {
                if (item->GetSubMenu())
                {
                    // An id of 0 means not found, so the search goes on with the next entry. A
                    // prefix match does not end it, as an exact one may still follow.
                    if (int found = search(item->GetSubMenu()))
                        return found;
                }
                else if (!item->IsSeparator() && plainLabel(item->GetItemLabel()) == label)
                    return item->GetId();
                else if (!item->IsSeparator() && !prefix &&
                         plainLabel(item->GetItemLabel()).rfind(label + " ", 0) == 0)
                    prefix = item->GetId();
            }
            return 0;
        };
        const int exact = search(bar->GetMenu(m));
        return exact ? exact : prefix;
    }
    return 0;
}

// Sends the menu event directly, without opening the menu. When the handler shows a modal dialog,
// the call returns only after the dialog is closed, so its answers must be queued before.
bool Program::chooseMenu(const std::string& menu, const std::string& label)
{
    trace("menu " + menu + " > " + label);
    const int id = menuItem(menu, label);
    if (id == 0)
        return false;
    wxMenuItem* item = window().GetMenuBar()->FindItem(id);
    // A disabled entry is refused, as a user could not click it either.
    if (!item || !item->IsEnabled())
        return false;
    // As the toolkit does for a clicked item: a check item toggles first.
    bool checked = false;
    if (item->IsCheckable())
    {
        item->Check(!item->IsChecked());
        checked = item->IsChecked();
    }
    // The event carries 1 or 0 for the new state of a check item, and -1 for an entry that has
    // none.
    item->GetMenu()->SendEvent(id, item->IsCheckable() ? int(checked) : -1);
    pump(50);
    return true;
}

// Gives the window the input focus on the X server and then, within it, the control. A null target
// is ignored.
void Program::focus(wxWindow* target) const
{
    if (!target)
        return;
    wxWindow* top = wxGetTopLevelParent(target);
    const unsigned long id = xWindowOf(top);
    if (focusDisplay && id)
    {
        XRaiseWindow(focusDisplay, id);
        XSetInputFocus(focusDisplay, id, RevertToPointerRoot, CurrentTime);
        // Waits until the server has carried out the requests, so the focus change is on its way
        // to the toolkit before events are pumped.
        XSync(focusDisplay, False);
    }
    // The toolkit has to learn that its window has the focus before a control inside can be given
    // it.
    pump(60);
    if (target != top)
        target->SetFocus();
    pump(30);
}

// Always moves the focus to the canvas first. To send keys to another control, focus that one and
// use type(), which leaves the focus where it is.
void Program::pressKey(int keyCode, int modifiers)
{
    focus(patchWindow());
    wxUIActionSimulator keys;
    keys.Char(keyCode, modifiers);
    pump(100);
}

void Program::type(const std::string& text)
{
    wxUIActionSimulator keys;
    keys.Text(text.c_str());
    pump(100);
}

void Program::moveMouse(const wxPoint& screenPoint)
{
    wxUIActionSimulator mouse;
    mouse.MouseMove(screenPoint);
    pump(60);
}

// Control is the only modifier used here; any other flag is ignored.
void Program::click(const wxPoint& screenPoint, int modifiers)
{
    wxUIActionSimulator input;
    moveMouse(screenPoint);
    if (modifiers & wxMOD_CONTROL)
        input.KeyDown(WXK_CONTROL);
    input.MouseClick();
    // Without the release the key would stay down for all input that follows.
    if (modifiers & wxMOD_CONTROL)
        input.KeyUp(WXK_CONTROL);
    pump(120);
}

void Program::rightClickAndChoose(const wxPoint& screenPoint, char mnemonic)
{
    rightClickAndChoose(screenPoint, std::string(1, mnemonic));
}

void Program::rightClickAndChoose(const wxPoint& screenPoint, const std::string& mnemonics)
{
    // The menu runs a loop of its own inside the release; a timer, which
    // runs in that loop too, types the keys once the menu (and each
    // submenu) is up.
    wxTimer typist;
    // Counts the keys typed so far; the timer handler shares it by reference and sets itself again
    // until the text is used up.
    size_t next = 0;
    typist.Bind(wxEVT_TIMER,
                [&](wxTimerEvent&)
                {
                    if (next >= mnemonics.size())
                        return;
                    wxUIActionSimulator keys;
                    keys.Char(mnemonics[next++]);
                    if (next < mnemonics.size())
                        typist.StartOnce(400);
                });
    moveMouse(screenPoint);
    typist.StartOnce(600);
    wxUIActionSimulator input;
    input.MouseClick(wxMOUSE_BTN_RIGHT);
    // Covers all the waits: for two keys, typed at about 600 and 1000 ms, it pumps for 1900 ms.
    // The timer is stopped afterwards because its handler refers to locals of this method.
    pump(1100 + 400 * int(mnemonics.size()));
    typist.Stop();
}

// Searches only the scene now shown, so a module in a group that is not open gives null. With
// equal names the first body wins.
canvas::Body* Program::bodyOf(const std::string& moduleName)
{
    canvas::Scene* shown = scene();
    if (!shown)
        return nullptr;
    for (canvas::GLObject* child : shown->getChildren())
        if (auto* body = dynamic_cast<canvas::Body*>(child))
            if (body->getTrunel() && body->getTrunel()->getName() == moduleName)
                return body;
    return nullptr;
}

// Projects the middle of the body through the scene's present view, so the point is valid only
// until the canvas scrolls or zooms or the body moves. A body at x 100 with a width of 40 is hit
// at 120.
wxPoint Program::screenPointOf(canvas::Body& body)
{
    const Vec3f& at = body.getPosition();
    const Vec3f middle{float(at.x + body.getWidth() / 2), float(at.y + body.getHeight() / 2), at.z};
    const Vec3f device = scene()->projectPoint(middle);
    return patchWindow()->ClientToScreen(wxPoint(int(device.x), int(device.y)));
}

// Gives the default point when there is no such pin, which cableByMouse() takes as a failure.
wxPoint Program::pinPointOf(const std::string& moduleId, int32_t direction, int32_t index)
{
    canvas::Connector* pin = scene() ? scene()->findConnector(moduleId, direction, index) : nullptr;
    if (!pin)
        return wxPoint();
    const Vec3f& at = pin->getPosition();
    const Vec3f middle{float(at.x + pin->getWidth() / 2), float(at.y + pin->getHeight() / 2), at.z};
    const Vec3f device = scene()->projectPoint(middle);
    return patchWindow()->ClientToScreen(wxPoint(int(device.x), int(device.y)));
}

void Program::drag(const wxPoint& from, const wxPoint& to)
{
    wxUIActionSimulator mouse;
    moveMouse(from);
    pump(50);
    mouse.MouseDown();
    pump(50);
    // Moves in steps, so that the program sees motion while the button is down and not one jump.
    // From x 100 to 200 the stops are 125, 150, 175 and 200; multiplying before dividing makes the
    // last one exactly the target.
    for (int step = 1; step <= 4; ++step)
    {
        moveMouse(from + (to - from) * step / 4);
        pump(30);
    }
    mouse.MouseUp();
    pump(100);
}

// Draws the cable from the output pin to the input pin. Both modules must be in the scene now
// shown, or the result is false and no mouse is moved.
bool Program::cableByMouse(const TrunelLink& link)
{
    const wxPoint from = pinPointOf(link.sourceId, ChannelDirectionOutput, int32_t(link.sourceChannel));
    const wxPoint to =
        pinPointOf(link.destinationId, ChannelDirectionInput, int32_t(link.destinationChannel));
    if (from == wxPoint() || to == wxPoint())
        return false;
    drag(from, to);
    // Success is read from the model and not from the canvas, as the link may arrive only after
    // some more events.
    return waitUntil([&] { return root()->hasLink(link); });
}

namespace
{

// Searches the tree depth first. An item that only shares the text but is not an entry is passed
// over, though its children are still searched. An invalid id means not found.
wxTreeItemId paletteEntryOf(wxTreeCtrl* tree, const wxTreeItemId& under, const std::string& identifier)
{
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = tree->GetFirstChild(under, cookie); child.IsOk();
         child = tree->GetNextChild(under, cookie))
    {
        auto* data = dynamic_cast<StringTreeData*>(tree->GetItemData(child));
        if (data && data->isEntry && data->text == identifier)
            return child;
        if (const wxTreeItemId found = paletteEntryOf(tree, child, identifier); found.IsOk())
            return found;
    }
    return wxTreeItemId();
}

} // namespace

// Adds a module by a double click on its palette row, showing the palette for the time it takes.
// True says that the click was made; whether the module came is for the caller to check.
bool Program::addFromPalette(const std::string& identifier)
{
    TrunelsTree* palette = window().getPalette();
    if (!palette)
        return false;
    wxTreeCtrl* tree = palette->getTree();
    const wxTreeItemId entry = paletteEntryOf(tree, palette->getRoot(), identifier);
    if (!entry.IsOk())
        return false;
    const bool wasShown = palette->IsShown();
    if (!wasShown && !chooseMenu("Tools", "Palette"))
        return false;
    bool clicked = false;
    wxRect row;
    if (waitUntil([&] { return palette->IsShownOnScreen(); }))
    {
        // Opens the branches above the entry and scrolls to it; a row out of view has no
        // rectangle, and the click would be left out.
        tree->EnsureVisible(entry);
        pump(200);
        if (tree->GetBoundingRect(entry, row, true))
        {
            focus(palette);
            // Aims just inside the label at half height: a label at left 40 and top 100 with a
            // height of 20 is clicked at 46, 110.
            moveMouse(tree->ClientToScreen(wxPoint(row.GetLeft() + 6, row.GetTop() + row.GetHeight() / 2)));
            pump(50);
            wxUIActionSimulator().MouseDblClick();
            pump(300);
            clicked = true;
        }
    }
    // A search goes on from the selected entry: it starts from the top again.
    tree->SelectItem(palette->getRoot());
    // Puts the palette back as it was found, also when no click was made.
    if (!wasShown)
        palette->Show(false);
    pump(50);
    return clicked;
}

// A point near the top left corner of the canvas. A module placed there would be hit instead, so
// tests have to keep that corner free.
wxPoint Program::emptyCanvasPoint()
{
    return patchWindow()->ClientToScreen(wxPoint(8, 8));
}

bool Program::clickModule(const std::string& moduleName, int modifiers)
{
    canvas::Body* body = bodyOf(moduleName);
    if (!body)
        return false;
    focus(patchWindow());
    click(screenPointOf(*body), modifiers);
    return true;
}

// The names come in the order of the scene's children, not in the order of selection, so compare
// them without regard to order.
std::vector<std::string> Program::selectedModules()
{
    std::vector<std::string> names;
    if (canvas::Scene* shown = scene())
        for (canvas::GLObject* child : shown->getChildren())
            if (auto* body = dynamic_cast<canvas::Body*>(child);
                body && body->isSelected() && body->getTrunel())
                names.push_back(body->getTrunel()->getName());
    return names;
}

// Queues an answer for the next file dialog, so it has to be called before the step that opens
// one. A filter index below 0 keeps the dialog's own filter.
void Program::answerFileDialog(const std::string& path, int filterIndex)
{
    watch->files.push_back({path, false, filterIndex});
}

void Program::typeIntoFileDialog(const std::string& path)
{
    watch->files.push_back({path, true, -1});
}

// Answers are used in the order they were queued. No is also the answer when none is queued, so it
// is Yes that has to be given.
void Program::answerQuestion(bool yes)
{
    watch->questions.push_back(yes);
}

void Program::answerText(const std::string& text)
{
    watch->textAnswers.push_back({text, true});
}

// Types the text and then leaves with Escape, for the case of a user who thinks better of it.
void Program::answerTextThenEscape(const std::string& text)
{
    watch->textAnswers.push_back({text, false});
}

// Kept for a dialog that is neither a file dialog nor a message box. The watch does not close the
// dialog after the action, so the action must end it.
void Program::answerDialog(std::function<void(wxDialog&)> action)
{
    watch->dialogActions.push_back(std::move(action));
}

// Comes before every other queued answer and fits a dialog of any kind; the answer queued for that
// kind then stays for the next one.
void Program::actOnNextWindow(std::function<void(wxTopLevelWindow&)> action)
{
    watch->anyActions.push_back(std::move(action));
}

// Replaces the field's text by way of the keyboard. Unlike the watch's typeText(), it has no way
// of entering characters beyond ASCII.
void Program::typeInto(wxWindow* field, const std::string& text)
{
    focus(field);
    wxUIActionSimulator keys;
    keys.Char('a', wxMOD_CONTROL);
    pump(50);
    keys.Text(text.c_str());
    pump(150);
}

// Refers to the live list, which grows whenever events are pumped. Copy it, or take what is
// needed, before the next step.
const std::vector<SeenDialog>& Program::dialogs() const
{
    return watch->seenDialogs;
}

void Program::clearDialogs()
{
    watch->seenDialogs.clear();
}

// An answer that was queued but not used would otherwise go to the first matching dialog of a
// later test.
void Program::dropPendingAnswers()
{
    watch->files.clear();
    watch->textAnswers.clear();
    watch->dialogActions.clear();
    watch->anyActions.clear();
    watch->questions.clear();
}

// Queues the path first, because the menu event does not return while the dialog is up. The
// document's path is compared as text, so it must be given in the same form as the program keeps
// it.
bool Program::openPatch(const std::string& path)
{
    answerFileDialog(path);
    if (!chooseMenu("File", "Open..."))
        return false;
    return waitUntil([&] { return instance().getDocument()->filePath() == path; }, 10000);
}

// Writes the document into the patches folder, sends only its file name, and waits until the
// program's document has the full path. Gives that path, or an empty string on failure. As only
// the path is waited for, use a name that is not open already.
std::string Program::openThroughOSC(const std::string& fileName, const std::string& document)
{
    const std::string path = patchesFolder() + "/" + fileName;
    std::filesystem::create_directories(patchesFolder());
    std::ofstream(path) << document;
    if (!sendOSC("/open", {fileName}))
        return std::string();
    const bool opened = waitUntil([&] { return instance().getDocument()->filePath() == path; }, 10000);
    return opened ? path : std::string();
}

bool Program::saveAs(const std::string& path)
{
    std::error_code ignored;
    // With the old file gone, the file's presence means that the save has run, and there is
    // nothing to ask about overwriting. That no such file existed is the usual case, so the error
    // is dropped.
    std::filesystem::remove(path, ignored);
    answerFileDialog(path);
    if (!chooseMenu("File", "Save As..."))
        return false;
    return waitUntil([&] { return std::filesystem::exists(path); }, 10000);
}

// Sends one message to the program's port on this machine. An argument of a kind other than 'i' or
// 'f' goes out as a string.
bool Program::sendOSC(const std::string& address, const std::vector<OSCValue>& arguments) const
{
    lo_address target = lo_address_new("127.0.0.1", std::to_string(port).c_str());
    lo_message message = lo_message_new();
    for (const OSCValue& argument : arguments)
    {
        if (argument.kind == 'i')
            lo_message_add_int32(message, argument.number);
        else if (argument.kind == 'f')
            lo_message_add_float(message, argument.real);
        else
            lo_message_add_string(message, argument.text.c_str());
    }
    // A result of 0 or more only says that the message was sent. It comes back before the program
    // has acted on it, so callers wait for the effect.
    const int sent = lo_send_message(target, address.c_str(), message);
    lo_message_free(message);
    lo_address_free(target);
    return sent >= 0;
}

// Starts the MIDI client at the first call and gives the same one later. Null means there is no
// running server, or the program did not list the port in time. The harness keeps ownership, and
// the pointer ends with killJackServer() or stop().
JackMIDIClient* Program::midiKeys()
{
    auto listed = []
    {
        for (const MIDIDeviceEntry& entry : getDeviceDirectory().listMIDIDevices())
            if (entry.present && entry.direction == 0 && entry.name == midiKeysPort)
                return true;
        return false;
    };
    if (!keys && jack && jack->running)
    {
        keys = std::make_unique<JackMIDIClient>(jack->name, "Keys", true);
        // A client that did not start is dropped, so the next call tries afresh.
        if (!keys->start())
            keys.reset();
    }
    return keys && waitUntil(listed, 10000) ? keys.get() : nullptr;
}

bool Program::runsAlone(const std::string& suite) const
{
    return onlySuiteRuns(suite);
}

// Ends the client before its server, so a pointer taken from midiKeys() earlier is no longer
// valid. After restartJackServer() midiKeys() makes a new one.
bool Program::killJackServer()
{
    if (!jack || !jack->running)
        return false;
    keys.reset();
    jack->killNow();
    return true;
}

bool Program::restartJackServer()
{
    return jack && jack->restart();
}

std::string Program::jackServerName() const
{
    return jack && jack->running ? jack->name : std::string();
}

// Gives the first duplex device listed under JACK. The two strings are left untouched when there
// is none.
bool Program::jackDevice(std::string& identifier, std::string& name) const
{
    // As the program's factory lists it (a factory of its own here would
    // list nothing before its init).
    std::vector<TrunelDescription> listed;
    if (Singleton<Factory>::exists())
        Singleton<Factory>::instance().getDescriptions(listed);
    else
        AudioDeviceFactory(getDeviceDirectory()).getDescriptions(listed);
    for (const TrunelDescription& entry : listed)
        if (entry.menuPath.find("JACK Audio Connection Kit") != std::string::npos &&
            entry.identifier.rfind("AudioDuplex_", 0) == 0)
        {
            identifier = entry.identifier;
            name = entry.displayName;
            return true;
        }
    return false;
}

// Lists the full address of every method in the server's tree, a container's own methods before
// those of its children. Empty when there is no server.
std::vector<std::string> Program::oscMethods() const
{
    std::vector<std::string> addresses;
    if (!OSCServer::exists())
        return addresses;
    OSCServer& server = OSCServer::instance();
    // Held for the whole walk, so the tree cannot be changed meanwhile by code that takes the same
    // lock.
    ScopedLock hold(server.getLock());
    std::function<void(const OSCContainer&)> walk = [&](const OSCContainer& container)
    {
        std::string at;
        getContainerAddress(&container, at);
        for (const std::string& name : container.methodNames)
            addresses.push_back(at + name);
        for (const auto& child : container.children)
            walk(*child);
    };
    if (const OSCContainer* root = server.getRoot())
        walk(*root);
    return addresses;
}

// Opens the control's context menu with a real right click and picks an entry with the keyboard:
// with downs at 2 the keys are Down, Down, Return. The typing is done from a timer, as the menu
// may run a loop of its own inside the click.
void chooseContextMenuEntry(Program& program, wxWindow* control, int downs, const std::function<bool()>& done,
                            int waitMs)
{
    bool opened = false;
    control->Bind(wxEVT_MENU_OPEN,
                  [&](wxMenuEvent& event)
                  {
                      opened = true;
                      event.Skip();
                  });
    wxTimer typist;
    bool typed = false;
    typist.Bind(wxEVT_TIMER,
                [&](wxTimerEvent&)
                {
                    // The timer fires every 300 ms; ticks before the menu is open are skipped, and
                    // the flag lets the keys be typed only once.
                    if (!opened || typed)
                        return;
                    typed = true;
                    wxUIActionSimulator keys;
                    for (int i = 0; i < downs; ++i)
                        keys.Char(WXK_DOWN);
                    keys.Char(WXK_RETURN);
                });
    typist.Start(300);
    program.moveMouse(centreOf(control));
    wxUIActionSimulator mouse;
    mouse.MouseClick(wxMOUSE_BTN_RIGHT);
    // Waits for the caller's condition, or without one only until the keys are typed; the pump
    // afterwards is then longer, to let the entry take effect.
    program.waitUntil([&] { return done ? done() : typed; }, waitMs);
    typist.Stop();
    program.pump(done ? 200 : 300);
}

} // namespace zentor::test

// The arguments are parsed first, as the test filter decides which suites start() finds and so the
// screen size and the link library. GoogleTest owns and deletes the environment object.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new zentor::test::ProgramEnvironment());
    return RUN_ALL_TESTS();
}
