// The MIDI-to-parameter modules in a saved patch: the controllers' encodings
// as the custom data "CCTypes", the links of the generated parameters
// without their values, and "CCTypes" texts with pieces left over or out of
// range.

#include "model/midi/MIDIParamsSource.h"
#include "modules/midi/control/MIDIControlCCToParams.h"
#include "modules/midi/control/MIDIControlNotesAndPressure.h"
#include "modules/midi/control/MIDIControlParameterNumbers.h"
#include "support/PatchRoundTrip.h"

#include "MIDIControlTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zentor::test
{
namespace
{

size_t occurrences(const std::string& text, const std::string& word)
{
    size_t count = 0;
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1))
        ++count;
    return count;
}

// The listener of the first link that leaves the parameter, or null.
Parameter* linkedFrom(Trunel& module, int32_t id)
{
    ParameterLinkList links;
    module.getParameterLinksOf(id, links);
    return links.empty() ? nullptr : links.front().listener;
}

TEST(MIDIControlPatch, EncodingsAndLinksSurviveWithoutTheControllerValues)
{
    PatchRoundTrip patch;
    Trunel& target = patch.add(new MIDICPToParam(false));
    auto& source = dynamic_cast<MIDICCToParams&>(patch.add(new MIDICCToParams(false)));
    source.setCCType(7, CCTypeRelativeTwosComplement);
    source.setCCType(39, CCTypeAbsolute14);
    source.setParameterDouble(source.getParameter(300), 0.5);
    ASSERT_TRUE(linkParameters(source.getParameter(7), target.getParameter(0)));

    auto* copy = dynamic_cast<MIDICCToParams*>(patch.reopen());
    ASSERT_NE(copy, nullptr);
    const std::string text = patch.savedText();
    EXPECT_NE(text.find("7,1,39,4"), std::string::npos) << text;
    EXPECT_EQ(copy->getCustomData("CCTypes"), "7,1,39,4");
    EXPECT_EQ(occurrences(text, "Channel  "), 0u) << "no controller value in the document";
    EXPECT_EQ(copy->getCCType(7), CCTypeRelativeTwosComplement);
    EXPECT_EQ(copy->getCCType(39), CCTypeAbsolute14);
    EXPECT_EQ(valueOf(*copy, 300), 0.0);

    Parameter* listener = linkedFrom(*copy, 7);
    ASSERT_NE(listener, nullptr);
    ASSERT_EQ(listener->getName(), "Value");
    MIDIEventBuffer events = {midiBytes(0xB0, 7, 3)};
    copy->handleCCEvents(events);
    EXPECT_NEAR(valueOf(*listener->getTrunel(), 0), 0.03, 1e-9) << "three steps up";
    EXPECT_EQ(valueOf(*copy, 7), 0.0);
}

TEST(MIDIControlPatch, TheParameterNumbersKeepTheirLinksAndNoValues)
{
    PatchRoundTrip patch;
    Trunel& target = patch.add(new MIDIPCToParam(false));
    Trunel& source = patch.add(new MIDIRPNToParams(false));
    source.setParameterDouble(source.getParameter(640), 0.5);
    source.setParameterBool(source.getParameter(MIDIParameterNumbersToParams::ParameterValuesAre7Bit), true);
    ASSERT_TRUE(linkParameters(source.getParameter(640), target.getParameter(0)));

    auto* copy = dynamic_cast<MIDIRPNToParams*>(patch.reopen());
    ASSERT_NE(copy, nullptr);
    const std::string text = patch.savedText();
    EXPECT_LE(occurrences(text, "RPN_"), 2u) << "at most the link's ends name a number";
    EXPECT_LT(text.size(), 40000u);
    EXPECT_EQ(valueOf(*copy, 640), 0.0);
    EXPECT_EQ(valueOf(*copy, MIDIParameterNumbersToParams::ParameterValuesAre7Bit), 1.0)
        << "the switch is saved";
    Parameter* listener = linkedFrom(*copy, 640);
    ASSERT_NE(listener, nullptr);
    EXPECT_EQ(listener->getTrunel()->getTypeId(), "com.zentor.MIDIPCToParam");
}

// A "CCTypes" text as stored, read as a load reads it and then through a
// saved and reopened patch: a piece that is no number reads as 0, a lone
// last piece and rows outside 0..2047 are left out.
TEST(MIDIControlPatch, ReadsOnlyWholePairsInRange)
{
    struct Case
    {
        const char* stored;
        std::vector<std::pair<int32_t, int32_t>> types;
    };
    const Case cases[] = {{"7,1,39", {{7, 1}}},
                          {"-3,2,4096,2", {}},
                          {"2047,3,x,2", {{0, 2}, {2047, 3}}},
                          {"5,2,5,0,9,4", {{9, 4}}}};
    for (const Case& c : cases)
    {
        PatchRoundTrip patch;
        Trunel& module = patch.add(new MIDICCToParams(true));
        module.setCustomData("CCTypes", c.stored);
        module.postLoad();
        auto* copy = dynamic_cast<MIDICCToParams*>(patch.reopen());
        ASSERT_NE(copy, nullptr);
        std::vector<std::pair<int32_t, int32_t>> types;
        for (int32_t row = 0; row < MIDICCSource::kControllers; ++row)
            if (copy->getCCType(row) != 0)
                types.emplace_back(row, copy->getCCType(row));
        EXPECT_EQ(types, c.types) << c.stored;
    }
}

} // namespace
} // namespace zentor::test
