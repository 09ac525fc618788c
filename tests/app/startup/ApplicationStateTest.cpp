/*
 * Checks how ApplicationState looks up a data folder by index, and that its static tool frame
 * style is worked out from the current preference on each call, not cached.
 */
#include "app/startup/ApplicationState.h"
#include "foundation/Prefs.h"
#include "foundation/SettingsKeys.h"
#include "support/TempSettings.h"

#include <gtest/gtest.h>

namespace zentor
{
namespace
{

TEST(ApplicationState, DataDirectoriesByIndex)
{
    ApplicationState state;
    state.dataFolders = {"/home/u/.local/share/Zentor/Trunel", "/opt/trunel", ""};
    struct Case
    {
        int index;
        bool found;
        const char* folder;
    };
    const Case cases[] = {
        {0, true, "/home/u/.local/share/Zentor/Trunel"},
        {1, true, "/opt/trunel"},
        {2, false, ""},
        {3, false, "untouched"},
        {-1, false, "untouched"},
    };
    for (const Case& c : cases)
    {
        // Reset for each case to tell two failures apart: index 2 finds the empty entry and
        // overwrites this with "", while 3 and -1 are out of range and leave it as is.
        std::string folder = "untouched";
        EXPECT_EQ(state.getDataDirectory(c.index, &folder), c.found) << c.index;
        EXPECT_EQ(folder, c.folder) << c.index;
    }
}

TEST(ApplicationState, ToolFrameStyleFollowsFloatOnParentOnEveryCall)
{
    test::TempSettings settings;
    // Nothing is written yet, so this pins the default, which equals the result for 1.
    EXPECT_EQ(ApplicationState::toolFrameStyle(), 541072974);
    Prefs::writeInt(SettingsKeys::Application_floatOnparent, 0);
    EXPECT_EQ(ApplicationState::toolFrameStyle(), 541072966);
    // Being nonzero is not enough: 2 gives the same style as 0, which is 8 less than for 1.
    Prefs::writeInt(SettingsKeys::Application_floatOnparent, 2);
    EXPECT_EQ(ApplicationState::toolFrameStyle(), 541072966);
    Prefs::writeInt(SettingsKeys::Application_floatOnparent, 1);
    EXPECT_EQ(ApplicationState::toolFrameStyle(), 541072974);
}

} // namespace
} // namespace zentor
