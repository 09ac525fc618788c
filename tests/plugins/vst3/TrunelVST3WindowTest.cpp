#include "RecordingVST3EditorWindow.h"
#include "VST3ModuleFixture.h"
#include "model/Parameter.h"

#include <gtest/gtest.h>

#include <functional>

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
    module.setParameterBool(openUI, true);
    module.attachEditor(&window);
    module.editorClosed();
    bool open = true;
    openUI->getValue(open);
    EXPECT_FALSE(open);
    EXPECT_EQ(module.getEditorWindow(), nullptr);
    module.closeGUI();
    EXPECT_FALSE(window.closed);
}

} // namespace
} // namespace zentor::test
