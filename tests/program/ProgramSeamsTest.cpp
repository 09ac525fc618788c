// The running program's composition root: the start-up check lists every
// declared seam and none is left empty; a seam declared and not installed is
// named by the check.

#include "ProgramHarness.h"

#include "app/startup/ProgramSeams.h"
#include "app/startup/TrunelApp.h"
#include "platform/seams/Seam.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace zentor::test
{
namespace
{

// Two tests read the running program's seam list through its shell and compare it with what the
// check wrote to the log. The first takes the list as it stands; the second adds a seam of its own
// for the length of a block and runs the check itself. Both use the program that Program::get()
// returns, so the added seam must be gone again when its test ends.
bool listed(const std::vector<SeamState>& states, const std::string& name)
{
    return std::any_of(states.begin(), states.end(),
                       [&](const SeamState& seam) { return seam.name == name; });
}

TEST(ProgramSeams, TheStartUpCheckListsEverySeamAndNoneIsEmpty)
{
    Program& program = Program::get();
    const ProgramSeams* seams = program.shell().programSeams();
    ASSERT_NE(seams, nullptr);
    const std::vector<SeamState> states = seams->states();
    // A few from each layer that declares seams.
    for (const char* name : {"platform::DialogHost", "EditorHost", "IdleScheduler", "DeviceModuleMaker",
                             "PatchServices::mediaPool", "OSCCommandHost", "VST3EditorFrames",
                             "WaveViewOpener", "canvas::MediaPoolPaths", "canvas::WaitCursor",
                             "ReWireDirectory", "InstanceMainWindow", "MediaPoolWindowMaker"})
        EXPECT_TRUE(listed(states, name)) << name << " is not in the check";
    for (const SeamState& seam : states)
        EXPECT_TRUE(seam.filled) << seam.name << " (declared in " << seam.declaredIn << ") is empty";
    const std::string log = program.logText();
    // Both numbers come from the same count, so 13 states need the text "13 of 13 installed".
    const std::string line = "Program seams: " + std::to_string(states.size()) + " of " +
                             std::to_string(states.size()) + " installed";
    EXPECT_NE(log.find(line), std::string::npos) << "no line \"" << line << "\"";
    EXPECT_EQ(log.find("Program seam left empty"), std::string::npos);
}

class Unheard
{
public:
    virtual ~Unheard() = default;
};

TEST(ProgramSeams, ASeamDeclaredAndNotInstalledIsNamedByTheCheck)
{
    Program& program = Program::get();
    const ProgramSeams* seams = program.shell().programSeams();
    ASSERT_NE(seams, nullptr);
    const size_t before = seams->states().size();
    {
        // Constructing the seam is enough to list it; leaving the block takes it off again, as the
        // last count confirms.
        Seam<Unheard> unheard{"UnheardSeam"};
        const std::vector<SeamState> states = seams->states();
        ASSERT_EQ(states.size(), before + 1);
        const auto found = std::find_if(states.begin(), states.end(),
                                        [](const SeamState& seam) { return seam.name == "UnheardSeam"; });
        ASSERT_NE(found, states.end());
        EXPECT_FALSE(found->filled);
        // The file name has 20 characters, so the directory in front of it doesn't matter.
        EXPECT_EQ(found->declaredIn.substr(found->declaredIn.size() - 20), "ProgramSeamsTest.cpp");
        // Equality also demands that no other seam is empty. The call comes before the log is read
        // because the lines looked for below are its output.
        EXPECT_EQ(seams->check(), std::vector<std::string>{"UnheardSeam"});
        const std::string log = program.logText();
        EXPECT_NE(log.find("Program seam left empty: UnheardSeam (declared in "), std::string::npos);
        // With 13 seams before, this looks for "13 of 14".
        EXPECT_NE(log.find("Program seams: " + std::to_string(before) + " of " + std::to_string(before + 1) +
                           " installed"),
                  std::string::npos);

        Unheard installed;
        unheard.set(&installed);
        EXPECT_TRUE(seams->check().empty());
        // The object is destroyed before the seam, being declared after it, so its pointer is
        // taken out first.
        unheard.set(nullptr);
    }
    EXPECT_EQ(seams->states().size(), before);
}

} // namespace
} // namespace zentor::test
