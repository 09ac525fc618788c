// The room of the module objects.

#include "model/TrunelStorage.h"

#include "support/TestModules.h"

#include <gtest/gtest.h>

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
    BigModule() : ConstantModule(0.0f) {}
    float state[200000] = {};
};

// True when the address is a multiple of 64, the line size that the size computation below also
// uses.
bool lineAligned(const void* object)
{
    return reinterpret_cast<uintptr_t>(object) % 64 == 0;
}

TEST(TrunelStorage, TheRoomOfADestroyedModuleIsUsedAgainByTheNextOfItsSize)
{
    std::vector<std::unique_ptr<Trunel>> modules;
    for (int i = 0; i < 3; ++i)
        modules.push_back(std::make_unique<ConstantModule>(float(i)));
    for (const auto& module : modules)
        EXPECT_TRUE(lineAligned(module.get()));
    // Three modules are alive here, so a count of zero means the storage did not supply them. The
    // alignment checks stand before the skip and so hold for heap objects too.
    if (TrunelStorage::bytesInUse() == 0)
        GTEST_SKIP() << "module objects come from the heap in checker builds";

    // Rounds the object up to whole 64-byte lines, then to an odd number of lines. An object of
    // 200 bytes takes 4 lines, made 5, so 320 bytes; one of 130 bytes takes 3 and stays at 192.
    const size_t lines = (sizeof(ConstantModule) + 63) / 64;
    const size_t size = (lines % 2 == 0 ? lines + 1 : lines) * 64;
    const size_t inUse = TrunelStorage::bytesInUse();
    Trunel* const freed = modules[1].get();
    modules[1].reset();
    EXPECT_EQ(TrunelStorage::bytesInUse(), inUse - size);
    modules[1] = std::make_unique<ConstantModule>(5.0f);
    EXPECT_EQ(modules[1].get(), freed);
    EXPECT_EQ(TrunelStorage::bytesInUse(), inUse);
}

TEST(TrunelStorage, LargeModulesAndModulesOutsideTheStorageLiveAndDieAsUsual)
{
    // Compared with a baseline rather than zero, as modules living elsewhere may already count.
    const size_t inUse = TrunelStorage::bytesInUse();
    {
        auto big = std::make_unique<BigModule>();
        EXPECT_TRUE(lineAligned(big.get()));
        big->state[199999] = 1.0f;
        EXPECT_EQ(TrunelStorage::bytesInUse(), inUse);
    }
    ConstantModule onTheStack(1.0f);
    // No allocation function runs for a local object, so this alignment has to come from the type
    // itself.
    EXPECT_TRUE(lineAligned(&onTheStack));
    EXPECT_EQ(TrunelStorage::bytesInUse(), inUse);
}

} // namespace
} // namespace zentor::test
