// The parameter pool's error box in the running program: the user links
// Level's parameter to Tone's (as MIDI learn asks the pool) and asks for the
// same link again; the second is refused with the program's error box and an
// error line in the log, and the patch keeps its one link.
//
//   [Level]   [Tone]

#include "ProgramHarness.h"

#include "foundation/Prefs.h"
#include "foundation/SettingsKeys.h"
#include "model/module/Trunel.h"
#include "model/parameters/Parameter.h"
#include "model/parameters/ParameterPool.h"

#include <gtest/gtest.h>

#include <string>

namespace zentor::test
{
namespace
{

size_t linksBetween(Parameter* producer, Parameter* listener)
{
    size_t count = 0;
    for (const ParameterLinkPair& pair : ParameterPool::instance().getLinks())
        if (pair.producer == producer && pair.listener == listener)
            ++count;
    return count;
}

TEST(ProgramErrorReporter, ALinkAskedForTwiceShowsThePoolsErrorBox)
{
    Program& program = Program::get();
    Prefs::writeInt(SettingsKeys::Application_neverAskAboutChanges, 1);
    const std::string path = program.openThroughOSC(
        "error-reporter.trunel",
        patchDocument("Linked", {moduleElement("UID_2", "com.zentor.Constant", "Level", -150, 0),
                                 moduleElement("UID_3", "com.zentor.Oscillator", "Tone", 150, 0)}));
    ASSERT_FALSE(path.empty()) << program.logText();
    Trunel* level = program.findModule("Level");
    Trunel* tone = program.findModule("Tone");
    ASSERT_NE(level, nullptr);
    ASSERT_NE(tone, nullptr);
    Parameter* producer = level->getParameter(0);
    Parameter* listener = tone->getParameter(0);
    ASSERT_NE(producer, nullptr);
    ASSERT_NE(listener, nullptr);
    program.pump(200);
    program.clearDialogs();
    ASSERT_TRUE(ParameterPool::instance().linkParameters(producer, listener, nullptr, false));
    ASSERT_EQ(linksBetween(producer, listener), 1u);
    EXPECT_TRUE(program.dialogs().empty());

    const size_t mark = program.logMark();
    EXPECT_FALSE(ParameterPool::instance().linkParameters(producer, listener, nullptr, false));
    program.pump(200);

    ASSERT_EQ(program.dialogs().size(), 1u);
    const SeenDialog& box = program.dialogs()[0];
    EXPECT_EQ(box.kind, "message box");
    EXPECT_TRUE(box.onScreen);
    EXPECT_NE(box.text.find("Already linked"), std::string::npos) << box.text;
    EXPECT_NE(box.text.find(level->getName() + "." + producer->getName()), std::string::npos) << box.text;
    EXPECT_NE(program.logSince(mark).find("Already linked"), std::string::npos) << program.logSince(mark);
    EXPECT_EQ(linksBetween(producer, listener), 1u);

    // The same link asked for quietly, as a patch file asks, shows nothing.
    program.clearDialogs();
    EXPECT_FALSE(ParameterPool::instance().linkParameters(producer, listener, nullptr, true));
    program.pump(100);
    EXPECT_TRUE(program.dialogs().empty());
}

} // namespace
} // namespace zentor::test
