// Remappers whose tables and modes change on another thread while blocks
// run: every event comes out mapped by one whole entry, old or new.

#include "model/parameters/Parameter.h"
#include "modules/midi/remap/MIDIRemapTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace zentor::test
{
namespace
{

// Changes parameters `ids` of the module back and forth between two values
// on a thread of its own while `blocks` blocks of events run.
std::vector<Message> playWhileEditing(Remap& remap, const std::vector<int32_t>& ids, int first, int second,
                                      const Message& event, int blocks)
{
    std::vector<Message> in;
    for (int b = 0; b < blocks; ++b)
        for (int k = 0; k < 8; ++k)
            in.push_back({event.status, event.data1, event.data2, b * 64 + k * 8});
    for (int32_t id : ids)
        remap.set(id, first);
    std::atomic<bool> done{false};
    Trunel& module = remap.module;
    std::thread editor(
        [&]
        {
            for (int k = 0; !done.load(); ++k)
                for (int32_t id : ids)
                {
                    Parameter* parameter = module.getParameter(id);
                    module.setParameterInt(parameter, k % 2 ? first : second);
                    module.fireParameterUpdate(parameter, true);
                }
        });
    const std::vector<Message> out = remap.play(in);
    done.store(true);
    editor.join();
    EXPECT_EQ(out.size(), in.size());
    return out;
}

TEST(MIDIRemapThreads, TableEntriesChangingOnAnotherThread)
{
    Remap remap("com.zentor.MIDICCRemapperMulti");
    for (const Message& m : playWhileEditing(remap, {7}, 10, 20, {0xB0, 7, 1, 0}, 200))
        ASSERT_TRUE(m.data1 == 10 || m.data1 == 20) << m;
}

TEST(MIDIRemapThreads, CurvePointsAndChannelsChangingOnAnotherThread)
{
    Remap curve("com.zentor.MIDINoteVelocityRemapper");
    for (const Message& m : playWhileEditing(curve, {100}, 0, 50, {0x90, 60, 100, 0}, 200))
        ASSERT_TRUE(m.data2 == 1 || m.data2 == 50) << m;
    Remap channel("com.zentor.MidiChannelRemapper");
    for (const Message& m : playWhileEditing(channel, {0}, 3, 12, {0x90, 60, 100, 0}, 200))
        ASSERT_TRUE(m.status == 0x93 || m.status == 0x9C) << m;
}

TEST(MIDIRemapThreads, ModesChangingOnAnotherThread)
{
    Remap remap("com.zentor.MIDIMessageRemapper");
    for (const Message& m : playWhileEditing(remap, {1}, 1, 2, {0xB0, 7, 90, 0}, 200))
        ASSERT_TRUE(m.status == 0xB0 || m.status == 0xA0) << m;
    Remap bend("com.zentor.MIDIMessageRemapperToPitchbend");
    for (const Message& m : playWhileEditing(bend, {61}, 0, 8191, {0x90, 60, 100, 0}, 200))
        ASSERT_TRUE(m == (Message{0xE0, 0, 64, m.frame}) || m == (Message{0xE0, 127, 127, m.frame})) << m;
}

} // namespace
} // namespace zentor::test
