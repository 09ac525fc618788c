// The running program's composition root: the start-up check listed every
// seam and none was left empty.

#include "ProgramHarness.h"

#include "app/ProgramSeams.h"
#include "app/TrunelApp.h"

#include <gtest/gtest.h>

namespace zentor::test
{
namespace
{

TEST(ProgramSeams, TheStartUpCheckListsEverySeamAndNoneIsEmpty)
{
    Program& program = Program::get();
    const ProgramSeams* seams = program.shell().programSeams();
    ASSERT_NE(seams, nullptr);
    const std::vector<SeamState> states = seams->states();
    EXPECT_GE(states.size(), 20u);
    for (const char* name : {"EditorHost", "GenericPanelFactory", "ModulePanelFactory", "ErrorReporter"})
    {
        bool listed = false;
        for (const SeamState& seam : states)
            listed = listed || seam.name == name;
        EXPECT_TRUE(listed) << name << " is not in the check";
    }
    for (const SeamState& seam : states)
        EXPECT_TRUE(seam.filled) << seam.name << " (" << seam.installedBy << ") is empty";
    const std::string log = program.logText();
    const std::string line = "Program seams: " + std::to_string(states.size()) + " of " +
                             std::to_string(states.size()) + " installed";
    EXPECT_NE(log.find(line), std::string::npos) << "no line \"" << line << "\"";
    EXPECT_EQ(log.find("Program seam left empty"), std::string::npos);
}

} // namespace
} // namespace zentor::test
