// The curve remappers: control-change values and note velocities through a
// drawn curve.

#include "modules/midi/remap/MIDIRemapCurves.h"
#include "modules/midi/remap/MIDIRemapTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zentor::test
{
namespace
{

// The parameter ids 0 to 127 are the curve's points: the id is the incoming value and the
// parameter's value is what goes out. A plain function pointer is enough because the lambdas
// passed in capture nothing.
void setEveryPoint(Remap& remap, double (*point)(int))
{
    for (int v = 0; v < 128; ++v)
        remap.set(v, point(v));
}

TEST(MIDICCValueRemapper, AReversedCurveTurnsValuesOverOnAnyController)
{
    Remap remap("com.zentor.MIDICCValueRemapper");
    setEveryPoint(remap, [](int v) { return 127.0 - v; });
    // Value 100 becomes 127 - 100 = 27. Controller and channel make no difference, while the
    // note-on and the aftertouch keep their 0, which the curve would have turned into 127.
    EXPECT_EQ(
        remap.play(
            {{0xB0, 7, 0, 0}, {0xB9, 74, 127, 1}, {0xBF, 0, 100, 2}, {0x90, 60, 0, 3}, {0xA0, 1, 0, 4}}),
        (std::vector<Message>{
            {0xB0, 7, 127, 0}, {0xB9, 74, 0, 1}, {0xBF, 0, 27, 2}, {0x90, 60, 0, 3}, {0xA0, 1, 0, 4}}));
}

TEST(MIDINoteVelocityRemapper, ACurveOfZeroGivesVelocityOneAndLeavesNoteEndsAlone)
{
    Remap remap("com.zentor.MIDINoteVelocityRemapper");
    setEveryPoint(remap, [](int) { return 0.0; });
    // A note-on sent with velocity 0 would be read as a note end, so the curve's 0 goes out as 1.
    // The messages that already are note ends bypass the curve and keep their 0 and 64.
    EXPECT_EQ(
        remap.play(
            {{0x90, 60, 100, 0}, {0x93, 61, 1, 1}, {0x90, 60, 0, 2}, {0x80, 61, 64, 3}, {0xB0, 1, 5, 4}}),
        (std::vector<Message>{
            {0x90, 60, 1, 0}, {0x93, 61, 1, 1}, {0x90, 60, 0, 2}, {0x80, 61, 64, 3}, {0xB0, 1, 5, 4}}));
}

TEST(MIDINoteVelocityRemapper, TheNoteOffCurveOfZeroGivesReleaseVelocityZero)
{
    Remap remap("com.zentor.MIDINoteOffVelocityRemapper");
    // The same class serves both velocity types; mode 1 is the one that works on note-offs. There
    // a result of 0 needs no lift to 1, since the status already marks the end of the note.
    EXPECT_EQ(dynamic_cast<MIDINoteVelocityRemapper&>(remap.module).getMode(), 1);
    setEveryPoint(remap, [](int) { return 0.0; });
    EXPECT_EQ(
        remap.play({{0x80, 60, 64, 0}, {0x8F, 61, 127, 1}, {0x90, 60, 100, 2}, {0x90, 61, 0, 3}}),
        (std::vector<Message>{{0x80, 60, 0, 0}, {0x8F, 61, 0, 1}, {0x90, 60, 100, 2}, {0x90, 61, 0, 3}}));
}

TEST(MIDICurveRemappers, APointKeepsItsValueTruncated)
{
    Remap remap("com.zentor.MIDICCValueRemapper");
    // 63.8 must give 63; rounding to the nearest would give 64.
    remap.set(10, 63.8);
    remap.set(11, 127.0);
    EXPECT_EQ(remap.play({{0xB0, 1, 10, 0}, {0xB0, 1, 11, 1}}),
              (std::vector<Message>{{0xB0, 1, 63, 0}, {0xB0, 1, 127, 1}}));
}

TEST(MIDICurveRemappers, ValueBytesWithoutAPointPassUnchanged)
{
    // The curve ends at 127, so 128 is the first byte without a point. Each of the three types
    // meets at least one such byte in its own kind of message. Were 200 cut to seven bits, it
    // would be looked up as 72 and come out as 55.
    const std::vector<Message> in = {
        {0xB0, 1, 200, 0}, {0x90, 60, 200, 1}, {0x80, 60, 128, 2}, {0xB0, 1, 255, 3}};
    for (const char* type : {"com.zentor.MIDICCValueRemapper", "com.zentor.MIDINoteVelocityRemapper",
                             "com.zentor.MIDINoteOffVelocityRemapper"})
    {
        Remap remap(type);
        setEveryPoint(remap, [](int v) { return 127.0 - v; });
        EXPECT_EQ(remap.play(in), in) << type;
    }
}

TEST(MIDICurveRemappers, PointsAreSharedChoiceListsOfTheNumbers)
{
    for (const auto& [type, name] :
         {std::pair<const char*, const char*>{"com.zentor.MIDICCValueRemapper", "Value  10"},
          {"com.zentor.MIDINoteVelocityRemapper", "Velocity  10"},
          {"com.zentor.MIDINoteOffVelocityRemapper", "Velocity  10"}})
    {
        Remap remap(type);
        Parameter* point = remap.module.getParameter(10);
        // This check and the one on the choice count are fatal because the lines after them
        // dereference the pointer and index the list.
        ASSERT_NE(point, nullptr);
        EXPECT_EQ(point->getName(), name);
        EXPECT_EQ(point->getGuiType(), GuiType::Choice);
        EXPECT_EQ(point->getMax(), 127.0);
        ASSERT_EQ(point->getChoices().size(), 128u);
        EXPECT_EQ(point->getChoices()[7], "  7");
        std::string cache;
        EXPECT_TRUE(point->getAttribute("cachedChoiceName", cache));
        EXPECT_EQ(cache, "0127");
        // Each point starts at its own number, which makes a new curve the identity.
        EXPECT_EQ(remap.value(10), 10.0);
        // Only the first four letters are compared, since the rest of the name holds the point's
        // number.
        EXPECT_EQ(remap.module.getParameter(127)->getName().substr(0, 4), std::string(name).substr(0, 4));
        EXPECT_EQ(remap.module.getParameter(128), nullptr);
    }
}

} // namespace
} // namespace zentor::test
