#include "engine/TrunelContext.h"
#include "model/SyncSource.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>

namespace zentor {
namespace {

static_assert(std::is_abstract<TrunelContext>::value, "TrunelContext is an interface");
static_assert(std::has_virtual_destructor<TrunelContext>::value, "deleted through the interface");

// Implementable with the listener and settings types only declared.
class NullContext : public TrunelContext
{
public:
    void addGuiIdleListener(GuiIdleListener*) override {}
    void addNonGuiIdleListener(NonGuiIdleListener*) override {}
    void addFFTSyncListener(FFTSyncListener*) override {}
    void addPreClockListener(ClockListener*) override {}
    void addPostClockListener(ClockListener*) override {}
    bool removeGuiIdleListener(GuiIdleListener*) override { return false; }
    bool removeNonGuiIdleListener(NonGuiIdleListener*) override { return false; }
    bool removeFFTSyncListener(FFTSyncListener*) override { return false; }
    bool removePreClockListener(ClockListener*) override { return false; }
    bool removePostClockListener(ClockListener*) override { return false; }
    SyncSourceManager* getSyncSourceManager() override { return nullptr; }
    DSPInfo* getDSPInfo() override { return nullptr; }
    void pushEvent(int32_t, InstanceEvent*) override {}
};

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
    NullContext instance;
    TrunelContext* context = &instance;
    EXPECT_EQ(module.getContext(), nullptr);
    static_cast<SyncSource&>(module).setContext(context);
    EXPECT_EQ(static_cast<SyncListener&>(module).getContext(), context);
    EXPECT_EQ(static_cast<Contextual&>(module).getContext(), context);
}

} // namespace
} // namespace zentor
