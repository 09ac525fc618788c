// The room of the module objects.

#include "model/module/TrunelStorage.h"

#include "model/midi/MIDIEventBuffer.h"
#include "model/parameters/Parameter.h"
#include "model/parameters/VirtualParameter.h"
#include "platform/memory/PageBlocks.h"
#include "support/TestModules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace zentor::test
{
namespace
{

// A module with a large state of its own, as some module classes have.
class BigModule : public ConstantModule
{
public:
    // The base value is 0.0f and plays no part in the tests; only the size of the object matters.
    BigModule() : ConstantModule(0.0f) {}
    // 200000 floats take 800000 bytes, so a live BigModule must leave the Modules count where it
    // was, as the test of large modules checks.
    float state[200000] = {};
};

// A module of a size no other test makes, so that no freed room of its size
// is waiting.
template <int Floats> class Padded : public ConstantModule
{
public:
    // The size comes from the template argument: 1001 floats add 4004 bytes to the base class. A
    // test that compares addresses or counts needs a number of floats that no other test uses.
    Padded() : ConstantModule(0.0f) {}
    float padding[Floats] = {};
};
using PaddedModule = Padded<1001>;

// True when the address is a multiple of 64, the same line size that roomOf counts in.
bool lineAligned(const void* object)
{
    return reinterpret_cast<uintptr_t>(object) % 64 == 0;
}

// Whole lines, an odd number of them from three lines up.
size_t roomOf(size_t bytes)
{
    // Rounds up to whole lines: 200 bytes give (200 + 63) / 64 = 4 lines.
    const size_t lines = (bytes + 63) / 64;
    // An even count above two gets one more line, so those 4 lines become 5, or 320 bytes. One and
    // two lines stay as they are, and 130 bytes stay at 3 lines, or 192.
    return (lines % 2 == 0 && lines > 2 ? lines + 1 : lines) * 64;
}

TEST(TrunelStorage, TheRoomOfADestroyedModuleIsUsedAgainByTheNextOfItsSize)
{
    // Held through the base type, so each module is also destroyed through a Trunel pointer and
    // must still give back the room of a ConstantModule.
    std::vector<std::unique_ptr<Trunel>> modules;
    for (int i = 0; i < 3; ++i)
        modules.push_back(std::make_unique<ConstantModule>(float(i)));
    for (const auto& module : modules)
        EXPECT_TRUE(lineAligned(module.get()));
    // Three modules are alive here, so a count of zero means that they were not taken from the
    // storage and there is nothing to measure.
    if (TrunelStorage::bytesInUse(TrunelStorage::Area::Modules) == 0)
        GTEST_SKIP() << "module objects come from the heap in checker builds";

    const size_t lines = (sizeof(ConstantModule) + 63) / 64;
    // For objects over 128 bytes this gives the same result as roomOf.
    const size_t size = (lines % 2 == 0 ? lines + 1 : lines) * 64;
    const size_t inUse = TrunelStorage::bytesInUse(TrunelStorage::Area::Modules);
    // Kept for its address alone; after the reset it must not be followed.
    Trunel* const freed = modules[1].get();
    // The old module goes in a statement of its own. Assigning the new one directly would build it
    // while the old one still held the room, and the addresses could not match.
    modules[1].reset();
    EXPECT_EQ(TrunelStorage::bytesInUse(TrunelStorage::Area::Modules), inUse - size);
    modules[1] = std::make_unique<ConstantModule>(5.0f);
    EXPECT_EQ(modules[1].get(), freed);
    EXPECT_EQ(TrunelStorage::bytesInUse(TrunelStorage::Area::Modules), inUse);
}

TEST(TrunelStorage, ModulesMadeAgainTakeTheRoomGivenBackInAddressOrder)
{
    using Module = Padded<1501>;
    // 1501 floats give this test a size of its own, so rooms freed by the other tests here cannot
    // disturb the order.
    std::vector<std::unique_ptr<Module>> modules;
    for (int i = 0; i < 4; ++i)
        modules.push_back(std::make_unique<Module>());
    if (TrunelStorage::bytesInUse() == 0)
        GTEST_SKIP() << "module objects come from the heap in checker builds";
    std::vector<Module*> before;
    for (const auto& module : modules)
        before.push_back(module.get());
    // Given back in another order than they were made (a closed patch),
    // then made again one after the other (the next patch).
    for (size_t k : {2u, 0u, 3u, 1u})
        modules[k].reset();
    // The expected order is that of the addresses, not the order of making or of giving back, so
    // before[0] becomes the lowest room.
    std::sort(before.begin(), before.end());
    for (int i = 0; i < 4; ++i)
    {
        // The slot is already empty, so this assignment frees nothing and each pass takes exactly
        // one waiting room.
        modules[size_t(i)] = std::make_unique<Module>();
        EXPECT_EQ(modules[size_t(i)].get(), before[size_t(i)]) << "module " << i;
    }
}

TEST(TrunelStorage, LargeModulesAndModulesOutsideTheStorageLiveAndDieAsUsual)
{
    // The checks below compare with this starting count, so modules that live elsewhere do not
    // matter.
    const size_t inUse = TrunelStorage::bytesInUse(TrunelStorage::Area::Modules);
    {
        auto big = std::make_unique<BigModule>();
        EXPECT_TRUE(lineAligned(big.get()));
        // Touches the last float, so the whole length of the object has to be usable.
        big->state[199999] = 1.0f;
        EXPECT_EQ(TrunelStorage::bytesInUse(TrunelStorage::Area::Modules), inUse);
    }
    // No allocation is made for this one, so its alignment has to come from the type itself.
    ConstantModule onTheStack(1.0f);
    EXPECT_TRUE(lineAligned(&onTheStack));
    EXPECT_EQ(TrunelStorage::bytesInUse(TrunelStorage::Area::Modules), inUse);
}

TEST(TrunelStorage, MIDIListRoomsOfAKibibyteOrMoreLieInAnAreaOfTheirOwn)
{
    // Stays alive through the inner block: it makes the count non-zero for the skip check and is
    // the address the second module is measured from.
    auto first = std::make_unique<PaddedModule>();
    if (TrunelStorage::bytesInUse() == 0)
        GTEST_SKIP() << "module objects come from the heap in checker builds";
    const size_t inUse = TrunelStorage::bytesInUse(TrunelStorage::Area::MIDILists);
    const size_t modulesInUse = TrunelStorage::bytesInUse(TrunelStorage::Area::Modules);
    {
        MIDIEventBuffer small;
        // 31 events stay under 1024 bytes as long as one event takes at most 33 bytes.
        small.reserve(31);
        EXPECT_EQ(TrunelStorage::bytesInUse(TrunelStorage::Area::MIDILists), inUse)
            << "a room under 1 KiB comes from the heap";

        MIDIEventBuffer list;
        list.setFixedRoom(Trunel::kMIDIInputRoom);
        // One room for all the events, rounded up to lines in the same way as a module.
        const size_t listRoom = roomOf(Trunel::kMIDIInputRoom * sizeof(MIDIEvent));
        EXPECT_EQ(TrunelStorage::bytesInUse(TrunelStorage::Area::MIDILists), inUse + listRoom);

        // The next module follows the first, not the list (unless a new
        // block began).
        auto second = std::make_unique<PaddedModule>();
        const auto a = reinterpret_cast<uintptr_t>(first.get());
        const auto b = reinterpret_cast<uintptr_t>(second.get());
        // Equal quotients mean that both modules lie in the same large page. Across two pages the
        // distance says nothing about packing, so it is not checked.
        if (a / platform::kLargePageBytes == b / platform::kLargePageBytes)
        {
            // If the list had been placed between the two modules, the distance would be larger
            // than one room.
            EXPECT_EQ(b - a, roomOf(sizeof(PaddedModule)));
        }

        // Copies, moves and growth give their rooms back where they came from.
        for (int k = 0; k < 1500; ++k)
            small.push_back(makeMIDIEvent(0x90, uint8_t(k % 128), 100, k));
        // By now small has grown from 31 to 1500 events, so the copy needs a large room of its
        // own.
        MIDIEventBuffer copy(small);
        MIDIEventBuffer moved(std::move(list));
        // The list held no events when it was moved, so the size afterwards is exactly the 1024
        // inserted ones. The last of them was made with k = 1023, which is the frame checked
        // below.
        moved.insert(moved.end(), copy.begin(), copy.begin() + 1024);
        EXPECT_EQ(moved.size(), 1024u);
        EXPECT_EQ(moved[1023].frame, 1023);
        small.clear();
        small.shrink_to_fit();
    }
    // The end of the block destroyed all four buffers and the second module, so both counts must
    // be back where they were before it.
    EXPECT_EQ(TrunelStorage::bytesInUse(TrunelStorage::Area::MIDILists), inUse);
    first.reset();
    // modulesInUse was taken with the first module alive, hence one room less now.
    EXPECT_EQ(TrunelStorage::bytesInUse(TrunelStorage::Area::Modules),
              modulesInUse - roomOf(sizeof(PaddedModule)));
}

TEST(TrunelStorage, ParametersGiveBackTheRoomOfTheirOwnClass)
{
    auto number = std::make_unique<Parameter>(nullptr, 1, "n", 0.5, GuiType::Slider, true, "", 2, 0.0, 1.0,
                                              0.1, DisplayCurve::Linear, "");
    const size_t inUse = TrunelStorage::bytesInUse(TrunelStorage::Area::Parameters);
    if (inUse == 0)
        GTEST_SKIP() << "parameters come from the heap in checker builds";
    // Parameters are counted in steps of 16 bytes, not in lines: 100 bytes give 115 / 16 = 7
    // steps, or 112.
    auto packed = [](size_t bytes) { return (bytes + 15) / 16 * 16; };

    // A derived parameter deleted through the base gives back its own size.
    std::unique_ptr<Parameter> shown = std::make_unique<VirtualParameter>(nullptr, 2, number.get());
    EXPECT_EQ(TrunelStorage::bytesInUse(TrunelStorage::Area::Parameters),
              inUse + packed(sizeof(VirtualParameter)));
    // The constructor was given no name of its own, so "n" comes from the number it was built on.
    // That number is deleted only after this one.
    EXPECT_EQ(shown->getName(), "n");
    shown.reset();
    EXPECT_EQ(TrunelStorage::bytesInUse(TrunelStorage::Area::Parameters), inUse);

    // The room of a deleted parameter is the next one's of its size.
    Parameter* const first = number.get();
    // Deleted before the next one is made, so that its room is free in time.
    number.reset();
    EXPECT_EQ(TrunelStorage::bytesInUse(TrunelStorage::Area::Parameters), inUse - packed(sizeof(Parameter)));
    number = std::make_unique<Parameter>(nullptr, 3, "m", 0.25, GuiType::Slider, true, "", 2, 0.0, 1.0, 0.1,
                                         DisplayCurve::Linear, "");
    EXPECT_EQ(number.get(), first);
    double value = 0.0;
    // Reading 0.25 and not the earlier 0.5 shows that the reused room holds a newly built
    // parameter.
    ASSERT_TRUE(number->getValue(value));
    EXPECT_DOUBLE_EQ(value, 0.25);
}

} // namespace
} // namespace zentor::test
