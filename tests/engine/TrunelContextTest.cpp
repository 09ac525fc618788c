#include "engine_records/TrunelContext.h"
#include "model/sync/SyncSource.h"
#include "support/NullContext.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>

namespace zentor
{
namespace
{

static_assert(std::is_abstract<TrunelContext>::value, "TrunelContext is an interface");
static_assert(std::has_virtual_destructor<TrunelContext>::value, "deleted through the interface");
// NullContext implements it with the listener and settings types only declared.

// A module that follows a source and is one has a single context.
class RelayingModule : public SyncListener, public SyncSource
{
public:
    const std::string& getUID() const override { return uid; }
    std::string uid = "UID_1";
};

TEST(Contextual, SourceAndListenerPartsShareOneContext)
{
    RelayingModule module;
    test::NullContext instance;
    TrunelContext* context = &instance;
    EXPECT_EQ(module.getContext(), nullptr);
    static_cast<SyncSource&>(module).setContext(context);
    EXPECT_EQ(static_cast<SyncListener&>(module).getContext(), context);
    EXPECT_EQ(static_cast<Contextual&>(module).getContext(), context);
}

} // namespace
} // namespace zentor
