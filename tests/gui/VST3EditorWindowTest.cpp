// The VST 3 editor window under the harness's X server: the test view
// embedded in the window's panel (its child window found under the panel,
// its colour on the screen), its sizes at opening, when it grows on attach
// and when it asks, its timer and file handler on the toolkit's loop until
// the window closes or the module goes; the presets button's nested menu,
// Save's proposed name, Load's folder, and a learned link's status text.

#include "app/windows/VST3EditorWindows.h"
#include "gui/plugins/PluginEditorFrame.h"
#include "gui/plugins/VST3GUI.h"
#include "gui/widgets/Choice.h"
#include "gui/widgets/EntryDialogs.h"
#include "gui/widgets/ZPullUpButton.h"
#include "gui/widgets/ZToggleButton.h"
#include "plugins/vst3/TrunelVST3.h"

#include "GuiFixtures.h"
#include "ModalScript.h"
#include "support/RecordingContext.h"
#include "support/TempSettings.h"
#include "support/gui/GuiHarness.h"

#include "engine_records/DSPInfo.h"
#include "foundation/Prefs.h"
#include "foundation/SettingsKeys.h"
#include "model/groups/TrunelGroup.h"
#include "model/midi/MIDIParamsSource.h"
#include "model/parameters/Parameter.h"
#include "model/parameters/ParameterPool.h"
#include "platform/dialogs/FileDialogHost.h"

#include <X11/Xlib.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <wx/menu.h>
#include <wx/uiaction.h>

#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace zentor
{
namespace
{

// Real test bundles are loaded into the process and their editor windows driven through a module,
// and the same window class is then tested on a fake module that needs no bundle. For the first
// part, VST3EditorWindow installs the frames and the loop driver, VST3ViewEnv sets the view's
// behaviour through environment variables before a module is built, and VST3WindowModule reads
// counters straight out of the loaded library. For the second part, VST3EditorBars opens the
// window on VST3FakeAccess, which records what the window asks of it, and sends commands to the
// frame as menu events.
const char kVST3EditorClass[] = "{54524E4C-4D4F-4433-434F-4D5030303031}";

// "Editor" gives <dir>/Editor.vst3/Contents/x86_64-linux/Editor.so. The same string later finds
// the loaded library again, so it must name the binary itself and not the bundle folder.
std::string vst3BundlePath(const std::string& name)
{
    return std::string(TRUNEL_VST3_TEST_BUNDLE_DIR) + "/" + name + ".vst3/Contents/x86_64-linux/" + name +
           ".so";
}

// Sets a variable for the length of a scope. A null value clears it, so a table row without a
// setting can't pick one up from outside. The destructor unsets the variable and doesn't bring
// back an earlier value. Only the name's pointer is kept, so the string must outlive the object,
// as a literal does.
class VST3ViewEnv
{
public:
    VST3ViewEnv(const char* name, const char* value) : name(name)
    {
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~VST3ViewEnv() { ::unsetenv(name); }

private:
    const char* name;
};

// The children of an X window.
std::vector<unsigned long> vst3ChildrenOf(unsigned long window)
{
    std::vector<unsigned long> found;
    // A separate connection to the harness's display, closed again before returning. If it can't
    // be opened the result is empty, which the caller's check for exactly one child reports as a
    // failure.
    Display* display = XOpenDisplay(test::guiDisplay().c_str());
    if (!display)
        return found;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, window, &root, &parent, &children, &count))
    {
        for (unsigned i = 0; i < count; ++i)
            found.push_back(children[i]);
        // Xlib allocates the list and leaves it to the caller to free; it is null for a window
        // without children.
        if (children)
            XFree(children);
    }
    XCloseDisplay(display);
    return found;
}

struct VST3WindowModule
{
    // The context is set before init(), which also receives it. A failed init() is recorded as a
    // test failure, but the constructor still finishes.
    explicit VST3WindowModule(const std::string& bundle = "Editor")
        : path(vst3BundlePath(bundle)), dsp(48000, 128, 512, 2, 0, false), context(&dsp),
          module(std::make_unique<TrunelVST3>(kVST3EditorClass, bundle, "Test Vendor", path))
    {
        module->setContext(&context);
        EXPECT_TRUE(module->init(&context, &dsp));
    }
    // Calls a function exported by the test bundle. RTLD_NOLOAD yields a handle only if the
    // library is already in the process, so the numbers come from the copy the module runs and a
    // read never loads one. The handle counts as a reference, which dlclose() gives back. -1 means
    // that the library isn't loaded or lacks the function, so waits for "at least 1" don't pass by
    // mistake.
    int64_t value(const char* key) const
    {
        void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (!handle)
            return -1;
        auto read = reinterpret_cast<int64_t (*)(const char*)>(dlsym(handle, "trunelTestValue"));
        const int64_t result = read ? read(key) : -1;
        dlclose(handle);
        return result;
    }
    // Reaches the bundle the same way as value(). Here -2 stands for a missing library or
    // function, which keeps it apart from the 0 that the test expects of a granted request.
    int32_t askResize(int32_t width, int32_t height) const
    {
        void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (!handle)
            return -2;
        auto ask = reinterpret_cast<int32_t (*)(int32_t, int32_t)>(dlsym(handle, "trunelTestAskResize"));
        const int32_t result = ask ? ask(width, height) : -2;
        dlclose(handle);
        return result;
    }
    // Null when there is no editor window, and also when the window is of another class.
    VST3GUI* window() const { return dynamic_cast<VST3GUI*>(module->getEditorWindow()); }
    // Idle passes as the instance runs them.
    void idle() const
    {
        // The loop walks a copy of the list, so a listener that is removed during its own call
        // doesn't invalidate the iteration.
        for (GuiIdleListener* listener : std::vector<GuiIdleListener*>(context.guiIdleListeners))
            listener->onGuiIdle(100.0);
    }
    std::string path;
    DSPInfo dsp;
    test::RecordingContext context;
    // Declared last and so destroyed first, while the context and the DSPInfo whose addresses it
    // was given still exist.
    std::unique_ptr<TrunelVST3> module;
};

class VST3EditorWindow : public ::testing::Test
{
public:
    void SetUp() override
    {
        setVST3EditorFrames(&frames);
        setVST3RunLoopDriver(&loop);
    }
    void TearDown() override
    {
        // Events still queued are handled while the frames and the loop driver are installed. Both
        // are members of the fixture, so the pointers to them are cleared before it is destroyed.
        test::pumpEvents(20);
        setVST3EditorFrames(nullptr);
        setVST3RunLoopDriver(nullptr);
    }
    test::TempSettings settings;
    VST3ProgramEditorFrames frames{EditorWindowServices{}};
    GLibRunLoopDriver loop;
};

TEST_F(VST3EditorWindow, TheViewIsEmbeddedInThePanelAndTheWindowFollowsItsSize)
{
    // Each row gives the size the view reports, an optional size it grows to when attached, and
    // the panel size expected. A view of 0 x 0 is given a panel of 200 x 200.
    const struct
    {
        const char* name;
        const char* size;
        const char* grow;
        int width, height;
    } rows[] = {
        {"its own size", "300 200", nullptr, 300, 200},
        {"0 x 0", "0 0", nullptr, 200, 200},
        {"a growth on attach", "300 200", "320 240", 320, 240},
        {"narrower than the bars", "120 100", nullptr, 120, 100},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        // Both variables are set before the module loads its bundle. Locals are destroyed in
        // reverse order, so they also stay set until the module is gone.
        VST3ViewEnv size("TRUNEL_VST3_TEST_VIEW_SIZE", row.size);
        VST3ViewEnv grow("TRUNEL_VST3_TEST_VIEW_GROW", row.grow);
        VST3WindowModule m;
        m.module->showGUI(nullptr);
        VST3GUI* window = m.window();
        ASSERT_NE(window, nullptr);
        test::pumpUntil([&] { return window->IsShown(); });
        test::settle();
        EXPECT_EQ(window->viewPanel()->GetSize(), wxSize(row.width, row.height));
        // The bars add to the height, but for the width the larger of view and bars counts. In the
        // 120 x 100 row the panel stays 120 wide while the window is as wide as its bars.
        EXPECT_EQ(window->GetClientSize(),
                  wxSize(std::max(row.width, window->barsWidth()), row.height + window->barsHeight()));
        EXPECT_EQ(window->GetTitle(), wxString::FromUTF8(m.module->getName()));
        // The upper bar's last buttons inside the window.
        for (int id : {PluginEditorId::Random, PluginEditorId::Mutate})
        {
            wxWindow* button = window->FindWindow(id);
            ASSERT_NE(button, nullptr);
            // The client area is converted to screen coordinates because the button's rectangle is
            // in them. Contains() needs the whole button inside, so one cut at the edge fails.
            const wxRect shown(window->ClientToScreen(wxPoint(0, 0)), window->GetClientSize());
            EXPECT_TRUE(shown.Contains(button->GetScreenRect())) << id << " cut by the window's edge";
        }

        const std::vector<unsigned long> children = vst3ChildrenOf(window->nativeWindow());
        EXPECT_EQ(children.size(), 1u) << "the view's window is not under the panel";
        // The view paints its own X window, so it needs time to draw before the screen is
        // captured.
        test::pumpEvents(100);
        test::settle();
        const wxImage screen = test::screenshot();
        ASSERT_TRUE(screen.IsOk());
        // The middle of the panel on the screen: for 300 x 200 that is 150 right and 100 down from
        // its corner.
        const wxPoint centre =
            window->viewPanel()->GetScreenPosition() + wxPoint(row.width / 2, row.height / 2);
        EXPECT_EQ(screen.GetRed(centre.x, centre.y), 0x33);
        EXPECT_EQ(screen.GetGreen(centre.x, centre.y), 0x66);
        EXPECT_EQ(screen.GetBlue(centre.x, centre.y), 0xCC);

        // The view asks for 400 x 300: the window follows and the view hears onSize.
        EXPECT_EQ(m.askResize(400, 300), 0);
        // No events are pumped after the request, so the panel must already have its new size when
        // the call returns.
        EXPECT_EQ(window->viewPanel()->GetSize(), wxSize(400, 300));
        EXPECT_EQ(window->GetClientSize(),
                  wxSize(std::max(400, window->barsWidth()), 300 + window->barsHeight()));
        // Exactly one in every row, also in the one that grew on attach, so a second notice for
        // one request would fail.
        EXPECT_EQ(m.value("onSize"), 1);
        m.module->closeGUI();
    }
}

// A plug-in without a view: no window, the user told, "Open UI" off again.
TEST_F(VST3EditorWindow, APluginWithoutAViewIsToldAndItsOpenUIGoesBackOff)
{
    std::vector<std::string> told;
    EditorWindowServices services;
    // The callback appends to a local list by reference, so the list is declared before the
    // services and outlives them.
    services.showError = [&](const std::string& text) { told.push_back(text); };
    VST3ProgramEditorFrames telling{services};
    setVST3EditorFrames(&telling);
    {
        VST3WindowModule m("Gain");
        Parameter* openUI = m.module->getParameter(BuiltinParameter::OpenUI);
        ASSERT_NE(openUI, nullptr);
        // Switched on first, as otherwise the false read at the end would prove nothing.
        m.module->setParameterBool(openUI, true);
        m.module->showGUI(nullptr);
        test::pumpEvents(50);
        EXPECT_EQ(m.module->getEditorWindow(), nullptr);
        ASSERT_EQ(told.size(), 1u);
        EXPECT_NE(told[0].find(m.module->getName()), std::string::npos) << told[0];
        bool open = true;
        openUI->getValue(open);
        EXPECT_FALSE(open);
    }
    // The module is gone by now, and the fixture's frames go back in before the local ones leave
    // scope, so no pointer to a destroyed object stays installed.
    setVST3EditorFrames(&frames);
}

TEST_F(VST3EditorWindow, TheViewsTimerAndFileHandlerRunOnTheLoopUntilTheWindowOrTheModuleGoes)
{
    // The first pass closes the window as a user would and then deletes the module. The second
    // deletes the module while its window is still open.
    for (bool userCloses : {true, false})
    {
        SCOPED_TRACE(userCloses ? "the window closed" : "the module deleted");
        auto m = std::make_unique<VST3WindowModule>();
        m->module->showGUI(nullptr);
        ASSERT_NE(m->window(), nullptr);
        EXPECT_TRUE(test::pumpUntil([&] { return m->value("ticks") >= 3; }, 3000));
        // The bundle hands out a descriptor to write to. One byte sent there makes the handler's
        // end readable, and the loop must notice that and call the handler. A value of -1 from a
        // failed read stops the test here.
        const int fd = int(m->value("pipe"));
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, "x", 1), 1);
        EXPECT_TRUE(test::pumpUntil([&] { return m->value("fdReads") >= 1; }, 3000));

        const std::string path = m->path;
        if (userCloses)
        {
            m->window()->Close(true);
            // The window goes through the event loop, so the test waits for the module to drop it,
            // for up to 3000 ms.
            test::pumpUntil([&] { return m->module->getEditorWindow() == nullptr; }, 3000);
            EXPECT_EQ(m->module->getEditorWindow(), nullptr);
            EXPECT_EQ(m->value("removed"), 1);
            // The count is taken after the removal and compared after another 100 ms of events; a
            // timer still on the loop would have raised it.
            const int64_t ticks = m->value("ticks");
            test::pumpEvents(100);
            EXPECT_EQ(m->value("ticks"), ticks) << "the timer fired after the view's removal";
            bool open = true;
            m->module->getParameter(BuiltinParameter::OpenUI)->getValue(open);
            EXPECT_FALSE(open);
        }
        m.reset();
        // A timer or file handler left on the loop would now run into deleted objects, so the
        // events are pumped once more after the module is gone.
        test::pumpEvents(100);
        EXPECT_EQ(m, nullptr);
    }
}

// A click in the view reaches it through its X connection, which the
// toolkit's loop watches for it.
TEST_F(VST3EditorWindow, AClickInTheViewReachesItThroughItsFileHandler)
{
    VST3WindowModule m;
    m.module->showGUI(nullptr);
    VST3GUI* window = m.window();
    ASSERT_NE(window, nullptr);
    test::pumpUntil([&] { return window->IsShown(); });
    test::pumpEvents(100);
    test::settle();
    const wxPoint centre = window->viewPanel()->GetScreenPosition() + wxPoint(150, 100);
    wxUIActionSimulator mouse;
    // The simulator works in screen coordinates, hence the panel's screen position above. The move
    // is settled before the click so that the press lands on the view.
    mouse.MouseMove(centre);
    test::settle();
    mouse.MouseClick();
    test::settle();
    EXPECT_TRUE(test::pumpUntil([&] { return m.value("clicks") >= 1; }, 3000));
    m.module->closeGUI();
}

TEST_F(VST3EditorWindow, AModeSetElsewhereMovesTheDropDownOnIdle)
{
    VST3WindowModule m;
    m.module->showGUI(nullptr);
    VST3GUI* window = m.window();
    ASSERT_NE(window, nullptr);
    Parameter* mode = m.module->getParameter(BuiltinParameter::Mode);
    ASSERT_NE(mode, nullptr);
    // The value is set on another thread, which is joined at once, so the change is complete
    // before the first check. The drop-down must still show entry 0 then, and moves only when
    // idle() runs the listeners on this thread.
    std::thread osc([&] { m.module->setParameterInt(mode, 2); });
    osc.join();
    EXPECT_EQ(window->modeChoice()->GetSelection(), 0) << "moved before the idle pass";
    m.idle();
    EXPECT_EQ(window->modeChoice()->GetSelection(), 2);
    m.module->closeGUI();
}

// A throw from the view's timer on the toolkit's loop (a throw needs no
// options of the address checker): one line, the window goes, the module
// stays active.
TEST_F(VST3EditorWindow, ATimerThatThrowsClosesTheWindowAndTheModulePlaysOn)
{
    // Must be set before the module is built, like the sizes above.
    VST3ViewEnv fault("TRUNEL_VST3_TEST_VIEW_FAULT", "onTimer:2");
    VST3WindowModule m("EditorFault-18");
    m.module->getParameter(BuiltinParameter::OpenUI)->setValue(true);
    m.module->showGUI(nullptr);
    ASSERT_NE(m.window(), nullptr);
    EXPECT_TRUE(test::pumpUntil([&] { return m.module->getEditorWindow() == nullptr; }, 3000));
    test::pumpEvents(50);
    // The fault is charged to the view alone: the module isn't marked as faulted and stays active.
    EXPECT_TRUE(m.module->hasViewFaulted());
    EXPECT_FALSE(m.module->hasFaulted());
    EXPECT_TRUE(m.module->isActive());
    // The module forgetting its window doesn't prove that the window is gone, so the toolkit's own
    // list of top-level windows is searched too. The pump before it lets a queued deletion finish.
    for (wxWindow* window : wxTopLevelWindows)
        EXPECT_EQ(dynamic_cast<VST3GUI*>(window), nullptr) << "a window is left";
    bool open = true;
    m.module->getParameter(BuiltinParameter::OpenUI)->getValue(open);
    EXPECT_FALSE(open);
}

// --- The frame's tool bars without a plug-in ---

class VST3FakeModule : public test::TwoSliderModule
{
public:
    VST3FakeModule() { assignName("Plug"); }
};

// Stands between the window and the module and records the paths loaded and the names saved,
// without touching a file. Renames and the automation callback are ignored, and parameter texts
// are empty.
class VST3FakeAccess : public VST3EditorModule
{
public:
    Trunel& trunel() override { return module; }
    void renameProgram(const std::string&) override {}
    void loadFile(const std::string& path) override { loaded.push_back(path); }
    void saveFile(const std::string& name) override { saved.push_back(name); }
    std::string displayText(Parameter*) override { return std::string(); }
    void setAutomationCallback(ParameterUpdateCallback*) override {}
    // An empty folder means that there is none, and the result is then false.
    bool userPresetFolder(std::string& path) override
    {
        path = folder;
        return !folder.empty();
    }
    VST3FakeModule module;
    std::vector<std::string> loaded, saved;
    std::string folder;
};

// Answers every file request at once with the same path, without showing a dialog, and keeps the
// request so a test can check its folder, filter and title. Requests for a folder are declined.
class VST3ScriptedFiles : public platform::FileDialogHost
{
public:
    bool chooseFiles(const FileRequest& request, std::vector<std::string>* paths) override
    {
        requests.push_back(request);
        paths->push_back("/tmp/Chosen.vstpreset");
        return true;
    }
    bool chooseFolder(const std::string&, std::string*) override { return false; }
    std::vector<FileRequest> requests;
};

// open() must come before command(), which uses the frame without a check. A test that never opens
// one is fine, as TearDown() skips a null frame.
class VST3EditorBars : public ::testing::Test
{
public:
    void TearDown() override
    {
        if (frame)
        {
            // The frame is shut down before it is queued for deletion, and the pump deletes it
            // while the access and services it was built on still exist.
            frame->shutDown();
            frame->Destroy();
            test::pumpEvents(10);
        }
    }
    VST3GUI* open()
    {
        frame = new VST3GUI(access, nullptr, wxDefaultPosition, wxSize(200, 200), services);
        return frame;
    }
    // Sends the event straight to the frame and returns when it has been handled, so results can
    // be checked at once. No menu has to be open.
    void command(int id)
    {
        wxCommandEvent event(wxEVT_MENU, id);
        frame->ProcessWindowEvent(event);
    }
    // The label is read with its mnemonic marks, so a literal ampersand appears doubled: the entry
    // "&x" reads "&&x".
    std::string itemText(wxMenu* menu, size_t index) const
    {
        return menu->FindItemByPosition(index)->GetItemLabel().utf8_string();
    }

    test::TempSettings settings;
    VST3FakeAccess access;
    EditorWindowServices services;
    VST3GUI* frame = nullptr;
};

TEST_F(VST3EditorBars, ThePresetMenuNestsFoldersAndEveryEntryCanBeChosen)
{
    open();
    EXPECT_FALSE(frame->presetButton()->IsEnabled()) << "no entries: a disabled button";
    EXPECT_EQ(frame->presetLabel(), "");

    frame->enablePresetButton(true);
    // A slash opens a submenu. Seven entries make five top items, since "a/b/c" and "a/d" share
    // "a" and the second "dup" is dropped. The order follows the text and not the number, so "y"
    // with 9003 comes before "z" with 9000. Entry 2 is added as the current one.
    const struct
    {
        const char* text;
        int32_t entry;
    } entries[] = {{"a/b/c", 0}, {"a/d", 1}, {"&x", 2}, {"dup", 3}, {"dup", 4}, {"z", 9000}, {"y", 9003}};
    for (const auto& entry : entries)
        frame->addPresetEntry(entry.text, entry.entry, entry.entry == 2);
    frame->rebuildPresetMenu();
    wxMenu* menu = frame->presetMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(frame->presetButton()->getMenu(), menu);
    // Byte-wise order: "&x", "a", "dup", "y", "z".
    ASSERT_EQ(menu->GetMenuItemCount(), 5u);
    EXPECT_EQ(itemText(menu, 0), "&&x");
    EXPECT_EQ(frame->presetLabel(), "&x") << "the current entry's label";
    wxMenuItem* a = menu->FindItemByPosition(1);
    ASSERT_NE(a->GetSubMenu(), nullptr);
    EXPECT_EQ(a->GetId(), 1);
    EXPECT_EQ(itemText(menu, 1), "a");
    wxMenu* inA = a->GetSubMenu();
    ASSERT_EQ(inA->GetMenuItemCount(), 2u) << "\"a/d\" reuses \"a\"";
    wxMenuItem* b = inA->FindItemByPosition(0);
    ASSERT_NE(b->GetSubMenu(), nullptr);
    EXPECT_EQ(b->GetId(), 2);
    EXPECT_EQ(itemText(b->GetSubMenu(), 0), "c");
    // An item's id is the base plus its entry number, not its place in the menu, while the
    // submenus "a" and "b" have the small ids 1 and 2.
    EXPECT_EQ(b->GetSubMenu()->FindItemByPosition(0)->GetId(), VST3GUI::kPresetItemIds + 0);
    EXPECT_EQ(itemText(inA, 1), "d");
    EXPECT_EQ(menu->FindItemByPosition(2)->GetId(), VST3GUI::kPresetItemIds + 3)
        << "a duplicate keeps the first";

    Parameter* preset = access.module.getParameter(BuiltinParameter::PresetNumber);
    ASSERT_NE(preset, nullptr);
    // The numbers 9000 and 9003 lie far beyond the count of items, so a choice must be looked up
    // by entry number. Entry 1 sits in a submenu and shows only its last part, "d" and not "a/d".
    for (int32_t entry : {9000, 9003, 1})
    {
        SCOPED_TRACE(entry);
        command(VST3GUI::kPresetItemIds + entry);
        EXPECT_EQ(frame->presetLabel(), entry == 9000 ? "z" : entry == 9003 ? "y" : "d");
    }

    // A save rebuilds it with the new entry.
    frame->addPresetEntry("Warm", 5, true);
    frame->rebuildPresetMenu();
    // Five items and "Warm" make six. The menu is asked for again because a rebuild may have
    // replaced the earlier one.
    EXPECT_EQ(frame->presetMenu()->GetMenuItemCount(), 6u);
    EXPECT_EQ(frame->presetLabel(), "Warm");
    // Saved again under a listed name: the listed item shows.
    frame->addPresetEntry("dup", 6, true);
    frame->rebuildPresetMenu();
    EXPECT_EQ(frame->presetMenu()->GetMenuItemCount(), 6u);
    EXPECT_EQ(frame->presetLabel(), "dup");
}

TEST_F(VST3EditorBars, SaveProposesANameAndLoadStartsInTheUserFolder)
{
    open();
    // The rows share one frame and their order matters: the second adds a current preset, which
    // would otherwise already be there for the first.
    const struct
    {
        const char* name;
        bool enabled;
        const char* proposed;
    } rows[] = {{"no presets", false, "New Preset"}, {"the current preset", true, "Warm"}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        if (row.enabled)
        {
            frame->enablePresetButton(true);
            frame->addPresetEntry("Warm", 0, true);
            frame->rebuildPresetMenu();
        }
        std::string shown, title;
        // Set up before the command, because Save stays in its modal dialog until it is closed.
        // The script notes the title and the proposed text, then presses OK through the button's
        // own handler.
        test::WhenModal script(
            [&](wxDialog& dialog)
            {
                title = dialog.GetTitle().utf8_string();
                if (auto* entry = dynamic_cast<TextEntryDialog*>(&dialog))
                    shown = entry->getValue().utf8_string();
                wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
                ok.SetEventObject(dialog.FindWindow(wxID_OK));
                dialog.FindWindow(wxID_OK)->GetEventHandler()->ProcessEvent(ok);
            });
        // Emptied for each row, so the check below sees only this row's save.
        access.saved.clear();
        command(PluginEditorId::Save);
        EXPECT_TRUE(script.ran());
        EXPECT_EQ(title, "Save VST3 Preset");
        EXPECT_EQ(shown, row.proposed);
        // The text was not edited, so the proposed name must come back as the saved one.
        EXPECT_EQ(access.saved, std::vector<std::string>{row.proposed});
    }

    VST3ScriptedFiles files;
    platform::setFileDialogHost(&files);
    // The folder must exist for the first Load, because a missing one is passed on as an empty
    // string, as the second Load shows.
    std::filesystem::create_directories(settings.userFolder());
    access.folder = settings.userFolder();
    command(PluginEditorId::Load);
    access.folder = settings.userFolder() + "/missing";
    command(PluginEditorId::Load);
    // Taken out before the checks: a failed ASSERT returns at once and would leave a pointer to a
    // local object installed.
    platform::setFileDialogHost(nullptr);
    ASSERT_EQ(files.requests.size(), 2u);
    EXPECT_EQ(files.requests[0].folder, settings.userFolder());
    EXPECT_EQ(files.requests[1].folder, "") << "a missing folder: the toolkit's own";
    EXPECT_EQ(files.requests[0].filter, "VST3 Preset files (*.vstpreset)|*.vstpreset");
    EXPECT_EQ(files.requests[0].title, "Select a file");
    EXPECT_EQ(access.loaded, (std::vector<std::string>{"/tmp/Chosen.vstpreset", "/tmp/Chosen.vstpreset"}));
}

// A source with one parameter, "CC 7" at index 0. arrive() reports that parameter to the learning
// code, as if its controller had been moved.
class VST3LearnInput : public MIDIParamsSource
{
public:
    VST3LearnInput()
    {
        setTypeId("com.zentor.test.Input");
        assignName("Keys");
        adoptParameter(std::make_unique<Parameter>(this, 0, "CC 7", 0.0, GuiType::Slider, true, std::string(),
                                                   uint16_t(2), 0.0, 1.0, 0.1, DisplayCurve::Linear,
                                                   std::string("0")));
    }
    void process() override {}
    void arrive() { catchLearn(0); }
};

TEST_F(VST3EditorBars, ALearnedLinkShowsTargetSpaceColonSpaceSourceAndLearningGoesOn)
{
    Prefs::writeInt(SettingsKeys::MIDICCSources_advancedCCTypes, 0);
    TrunelGroup patch;
    auto input = std::make_unique<VST3LearnInput>();
    input->setParent(&patch);
    open();
    frame->learnButton()->press();
    command(PluginEditorId::MidiLearn);
    ASSERT_TRUE(frame->isLearning());
    // While learning, a command names the target of the link, and the status shows it alone until
    // a source arrives.
    command(PluginEditorId::Mutate);
    EXPECT_EQ(frame->statusText(), "Mutate");
    input->arrive();
    // The idle pass comes before the check because the status text is read only after the frame
    // has had its turn.
    frame->onGuiIdle(100.0);
    EXPECT_EQ(frame->statusText(), "Mutate : CC 7");
    EXPECT_TRUE(frame->isLearning());
    // The pool is shared and outlives the test, so links that touch the input or the fake module
    // are removed before either is destroyed.
    ParameterPool::instance().removeLinksOf(input.get());
    ParameterPool::instance().removeLinksOf(&access.module);
    input.reset();
    // Learning was still on after the link was made, and with the input gone it must have ended.
    EXPECT_FALSE(frame->isLearning());
}

} // namespace
} // namespace zentor
