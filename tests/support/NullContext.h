#pragma once
// An engine context that keeps no listener and drops every event; it hands
// out the DSP settings it was given. Header only, so that the benchmarks
// use it too.

#include "engine_records/TrunelContext.h"

namespace zentor::test
{

class NullContext : public TrunelContext
{
public:
    explicit NullContext(DSPInfo* dspInfo = nullptr) : dspInfo(dspInfo) {}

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
    DSPInfo* getDSPInfo() override { return dspInfo; }
    void pushEvent(int32_t, InstanceEvent*) override {}

    DSPInfo* dspInfo;
};

} // namespace zentor::test
