#pragma once
// The engine context: what a module may ask of the running instance.
// TrunelInstance implements it by forwarding to the objects it owns; modules
// hold it through their Contextual base.

#include "foundation/IdleListeners.h"

#include <cstdint>

class FFTReal;

namespace zentor
{

class ClockListener;
class DSPInfo;
class FFTSyncListener;
class SyncSourceManager;
struct InstanceEvent;

class TrunelContext
{
public:
    virtual ~TrunelContext() = default;

    // Adds ignore null and do not look for duplicates: a listener added
    // twice is called twice and must be removed twice. The idle lists are
    // driven on the GUI thread; the clock lists and the frame synchroniser
    // have locks of their own, so any thread may register with them.
    virtual void addGuiIdleListener(GuiIdleListener* listener) = 0;
    virtual void addNonGuiIdleListener(NonGuiIdleListener* listener) = 0;
    virtual void addFFTSyncListener(FFTSyncListener* listener) = 0;
    virtual void addPreClockListener(ClockListener* listener) = 0;
    virtual void addPostClockListener(ClockListener* listener) = 0;

    // Each removes the first occurrence; false when the listener was not there.
    virtual bool removeGuiIdleListener(GuiIdleListener* listener) = 0;
    virtual bool removeNonGuiIdleListener(NonGuiIdleListener* listener) = 0;
    virtual bool removeFFTSyncListener(FFTSyncListener* listener) = 0;
    virtual bool removePreClockListener(ClockListener* listener) = 0;
    virtual bool removePostClockListener(ClockListener* listener) = 0;

    // Owned by the instance. The DSP settings are replaced by a DSP reset;
    // modules are then handed the new pointer.
    virtual SyncSourceManager* getSyncSourceManager() = 0;
    virtual DSPInfo* getDSPInfo() = 0;
    // The instance's shared transform of the FFT size of its DSP settings,
    // replaced with them; null where none is kept. Its tables are only
    // read, so any thread may transform with it (each with its own work
    // buffer). A DSP settings record's own transform (DSPInfo::ownFFT)
    // goes before it.
    virtual FFTReal* getFFTReal() const { return nullptr; }
    // The sample position of the next block to run (the cycle stamp of the
    // block running now, while one runs); 0 where none is kept. GUI thread.
    virtual uint64_t getSamplePosition() { return 0; }

    // Posts a request for the GUI thread (kinds: InstanceEventKind). The
    // record is copied; kind 2 is posted without one.
    virtual void pushEvent(int32_t kind, InstanceEvent* event) = 0;
};

} // namespace zentor
