/*
 * Checks what a module tells its editor window and when it stops telling it. Each test builds a
 * module from the fixture, attaches a window, drives the module through its setters or close
 * calls, and then reads what the window recorded. The module's pointer to the window is the shared
 * state: closing from either side must clear it. The last test puts that pointer under load, with
 * one thread setting a parameter while another attaches and closes windows.
 */
#include "RecordingVST3EditorWindow.h"
#include "VST3ModuleFixture.h"
#include "model/parameters/Parameter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

namespace zentor::test
{
namespace
{

TEST(TrunelVST3Window, BuiltinSettersMarkTheWindowAndTheWindowHooksFollowTheModule)
{
    Module3 m("Gain");
    ASSERT_TRUE(m.init());
    RecordingVST3EditorWindow window;
    TrunelVST3& module = *m.module;
    module.attachEditor(&window);

    // Only a built-in parameter's change reaches the window's controls.
    Parameter* mode = module.getParameter(BuiltinParameter::Mode);
    Parameter* gain = module.getParameter(1);
    ASSERT_NE(mode, nullptr);
    ASSERT_NE(gain, nullptr);
    // Each row pairs one setter call with the exact list of ids the window should have been given;
    // an empty list means it must hear nothing.
    const struct
    {
        const char* name;
        std::function<bool()> set;
        std::vector<int32_t> marked;
    } cases[] = {
        {"mode by int", [&] { return module.setParameterInt(mode, 1); }, {BuiltinParameter::Mode}},
        {"mode by double", [&] { return module.setParameterDouble(mode, 0.0); }, {BuiltinParameter::Mode}},
        {"mode by text",
         [&] { return module.setParameter(BuiltinParameter::Mode, "1"); },
         {BuiltinParameter::Mode}},
        {"plug-in parameter", [&] { return module.setParameterDouble(gain, 0.25); }, {}},
        {"plug-in parameter by notify", [&] { return module.setParameterDoubleNotify(gain, 0.5, 0); }, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Marks pile up in the window, so without this a row would also see those of the rows
        // before it.
        window.marked.clear();
        EXPECT_TRUE(c.set());
        EXPECT_EQ(window.marked, c.marked);
    }

    std::string text = "kept";
    module.getDisplayValue(gain, text);
    EXPECT_EQ(text, "kept");

    module.applyName("Renamed_1");
    EXPECT_EQ(window.title, "Renamed_1");
    module.notifyGUI();
    EXPECT_FALSE(window.shown);
    EXPECT_EQ(module.getGUI(), nullptr);

    // Drops the calls recorded so far, so that the list afterwards holds the close and nothing
    // else.
    window.calls.clear();
    module.closeGUI();
    EXPECT_EQ(window.calls, std::vector<std::string>{"close"});
    EXPECT_EQ(module.getEditorWindow(), nullptr);
    // A window that is gone is not told anything more.
    module.setParameterInt(mode, 1);
    module.applyName("Again_1");
    EXPECT_EQ(window.calls, std::vector<std::string>{"close"});
}

TEST(TrunelVST3Window, ClosingTheWindowTurnsOpenUIOffAndForgetsIt)
{
    Module3 m("Gain");
    ASSERT_TRUE(m.init());
    RecordingVST3EditorWindow window;
    TrunelVST3& module = *m.module;
    Parameter* openUI = module.getParameter(BuiltinParameter::OpenUI);
    ASSERT_NE(openUI, nullptr);
    // Turned on first, so that the false read below can only come from editorClosed().
    module.setParameterBool(openUI, true);
    module.attachEditor(&window);
    module.editorClosed();
    // Starts as true so that a read which writes nothing fails the test.
    bool open = true;
    openUI->getValue(open);
    EXPECT_FALSE(open);
    EXPECT_EQ(module.getEditorWindow(), nullptr);
    // The module has already let go of the window, so this must not reach it and closed stays
    // false.
    module.closeGUI();
    EXPECT_FALSE(window.closed);
}

// Counts the marks it takes; closing deletes it, as the program's window
// goes with the toolkit.
class CountingVST3Window : public RecordingVST3EditorWindow
{
public:
    explicit CountingVST3Window(std::atomic<int>& marks) : marks(marks) {}
    void markParameter(int32_t) override { marks.fetch_add(1); }
    // Needs a window made with new, and nobody may use the pointer afterwards. A mark arriving
    // after this would touch freed memory.
    void closeAndDestroy() override { delete this; }

private:
    std::atomic<int>& marks;
};

TEST(TrunelVST3Window, ModeSetOnAnotherThreadWhileWindowsOpenAndCloseMarksOnlyOpenWindows)
{
    Module3 m("Gain");
    ASSERT_TRUE(m.init());
    TrunelVST3& module = *m.module;
    Parameter* mode = module.getParameter(BuiltinParameter::Mode);
    ASSERT_NE(mode, nullptr);
    std::atomic<int> marks{0};
    std::atomic<bool> done{false};
    std::thread other(
        [&]
        {
            // Alternates 0 and 1, so each call passes a different value from the one before.
            for (int value = 0; !done.load(); value = 1 - value)
                module.setParameterInt(mode, value);
        });
    // Until the other thread has marked a window at least once.
    for (int round = 0; round < 500 || (marks.load() == 0 && round < 1000000); ++round)
    {
        module.attachEditor(new CountingVST3Window(marks));
        std::this_thread::yield();
        module.closeGUI();
    }
    // Must come before the join, since the other thread loops until it sees this.
    done = true;
    other.join();
    EXPECT_EQ(module.getEditorWindow(), nullptr);
    EXPECT_GT(marks.load(), 0) << "no mark reached an open window";
}

} // namespace
} // namespace zentor::test
