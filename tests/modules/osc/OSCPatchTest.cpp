// A saved and reopened patch keeps what the OSC modules are set to, and a
// reopened extractor takes its address again and answers.

#include "RecordingOSCServices.h"
#include "engine_records/InstanceEvent.h"
#include "foundation/TextConversions.h"
#include "model/parameters/Parameter.h"
#include "modules/osc/OSCCreator.h"
#include "modules/osc/OSCExtractor.h"
#include "modules/osc/OSCMIDI.h"
#include "support/PatchRoundTrip.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zentor::test
{
namespace
{

// Hands the module commands posted so far to the module, as GUI idle does.
void deliverCommands(RecordingContext& context, Trunel& module)
{
    // Both conditions are needed: an event of another kind, or a command for another module's UID,
    // must not reach handleCommand.
    for (const InstanceEvent& event : context.takeEvents())
        if (event.kind == InstanceEventTrunelCommand && event.getTrunelId() == module.getUID())
            module.handleCommand(std::string(event.getFirstText()), std::string(event.getSecondText()));
}

// The id must be one the module declares, since the pointer from getParameter is used unchecked.
// The parameter's own rendering comes back, which need not be the text that was typed in.
std::string textOf(Trunel& module, int32_t id)
{
    std::string text;
    module.getParameter(id)->getValue(text);
    return text;
}

TEST(OSCPatch, AReopenedPatchKeepsAddressesFlagsTypesAndTexts)
{
    RecordingOSCServices services;
    InstalledOSCServices installed(services);
    // Ids and texts are applied in the order listed. The modules are made with the table, and each
    // goes to the PatchRoundTrip of its own pass through the loop.
    const struct
    {
        Trunel* made;
        std::vector<std::pair<int32_t, std::string>> settings;
    } cases[] = {
        {new OSCExtractor2(4, 0),
         {{0, "/foo"}, {1, "1"}, {2, "3"}, {3, " red;green "}, {8, "1"}, {9, "v=%f"}}},
        {new OSCCreator(16, 0), {{0, "out/level"}, {1, "1"}}},
        {new OSCCreator2(2, 0), {{0, "o"}, {1, "5"}, {2, "low;mid;high"}, {3, "3"}, {4, "v=%.2f"}}},
        {new OSCMIDI(), {{0, "0"}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.made->getTypeId());
        PatchRoundTrip patch;
        Trunel& module = patch.add(c.made);
        for (const auto& [id, text] : c.settings)
        {
            // The update is fired before the next text goes in, so the module has reacted to one
            // setting when the following one arrives.
            module.setParameter(id, text);
            module.fireParameterUpdate(module.getParameter(id), true);
        }
        // The texts are read back from the module, not taken from the table, because a parameter
        // may render a value differently from what was set.
        std::vector<std::string> before;
        for (const auto& setting : c.settings)
            before.push_back(textOf(module, setting.first));
        // Type and texts are copied out before reopen(), so the checks after it do not need the
        // first module.
        const std::string type = module.getTypeId();
        Trunel* reopened = patch.reopen();
        ASSERT_NE(reopened, nullptr);
        EXPECT_EQ(reopened->getTypeId(), type);
        for (size_t i = 0; i < c.settings.size(); ++i)
        {
            EXPECT_EQ(textOf(*reopened, c.settings[i].first), before[i])
                << "parameter " << c.settings[i].first;
            // Comparing texts before and after would also pass if a setting had never taken. So a
            // text that reads as a number is checked against the table too: {8, "1"} must give
            // 1.0. Id 0 is left out, as are texts such as "low;mid;high".
            double value = 0.0, set = 0.0;
            if (c.settings[i].first > 0 && ZStringToDouble(c.settings[i].second, &set))
            {
                reopened->getParameter(c.settings[i].first)->getValue(value);
                EXPECT_EQ(value, set) << "parameter " << c.settings[i].first;
            }
        }
    }
}

TEST(OSCPatch, AReopenedExtractorListensAgain)
{
    RecordingOSCServices services;
    InstalledOSCServices installed(services);
    PatchRoundTrip patch;
    auto* made = new OSCExtractor2(4, 0);
    Trunel& module = patch.add(made);
    module.setParameter(OSCExtractor::ParameterAddress, "/foo");
    module.fireParameterUpdate(module.getParameter(OSCExtractor::ParameterAddress), true);
    module.setParameter(4, "3");
    module.setParameter(5, "a;b");
    module.fireParameterUpdate(module.getParameter(4), true);
    deliverCommands(patch.context, module);
    // Exactly one address is held, and without the slash: "/foo" was set, "foo" is taken.
    ASSERT_EQ(services.addresses(), std::vector<std::string>{"foo"});

    // The cast gives null both for a failed reopen and for a module of another type, so one
    // assertion covers the two.
    auto* reopened = dynamic_cast<OSCExtractor2*>(patch.reopen());
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(textOf(*reopened, 5), "a;b");
    // The filter goes by UID, so the commands are delivered again with the reopened module as the
    // target.
    deliverCommands(patch.context, *reopened);
    EXPECT_EQ(reopened->getListeningAddress(), "foo");
    // The message comes with the slash although the listening address has none. Its two arguments
    // make one queued frame, not two.
    reopened->oscCallback("/foo", {OSCArgument::fromInt(7), OSCArgument::fromString("b")});
    EXPECT_EQ(reopened->queuedFrames(), 1u);
}

} // namespace
} // namespace zentor::test
