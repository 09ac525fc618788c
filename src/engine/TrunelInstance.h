#pragma once
// The running instance: the patch being played and everything it runs
// under. It owns the patch document with its undo history, the DSP settings,
// the clock, the frame synchroniser, the shared real FFT, the sync-source
// registry, the two idle-listener lists, the event queue and the graph lock
// that keeps graph edits and processing apart, and it is the engine context
// through which every module reaches these services.
//
// The application makes one instance at start-up and deletes it first at
// shut-down. Processing is started and stopped by the device manager, which
// calls start and stop; the cycle itself is driven by an audio device, the
// slave device or one of the fallback timers, each of which only tries the
// graph lock and skips the block when an edit holds it.
//
// Requests that need the GUI thread arrive as instance events through
// pushEvent from any thread; OnIdle applies them on the GUI thread.
//
// Threads: everything runs on the GUI thread (the thread that ran init)
// except GraphTryLock / GraphUnlock, firePreClock / firePostClock, the
// context's getters and pushEvent, and the queries isOffline, isLoading,
// isGuiThread and isInTimerCycle, which any thread may call.

#include "engine/InstanceEventQueue.h"
#include "engine_records/GraphLockOwner.h"
#include "engine_records/InstanceEvent.h"
#include "engine_records/TrunelContext.h"
#include "foundation/IdleListeners.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

class FFTReal;

namespace zentor
{

class Clock;
class FFTSync;
class InstanceDocument;
class InstanceMainWindow;
class Mutex;
class PatchCanvas;
class TickBroadcaster;
class Trunel;
class TrunelGroup;
class UndoHistory;

class TrunelInstance : public TrunelContext,
                       public GuiIdleListener,
                       public NonGuiIdleListener,
                       public GraphLockOwner
{
public:
    // Records posted from other threads that the ring holds; beyond it, the
    // kinds that may be lost are dropped (and reported on the next idle
    // pass) and the others overflow (see InstanceEventQueue).
    static constexpr size_t kPostedEventCapacity = 4096;
    // The ring's slots that only records which must not be lost may fill.
    static constexpr size_t kPostedEventKeptRoom = kPostedEventCapacity / 8;

    // Everything empty; init makes the rest.
    TrunelInstance();
    ~TrunelInstance() override;
    TrunelInstance(const TrunelInstance&) = delete;
    TrunelInstance& operator=(const TrunelInstance&) = delete;

    // Reads the DSP settings (overridden by the start-up options and then by
    // sampleRate and blockSize unless they are -1), builds the DSP objects,
    // registers with the device manager and the idle scheduler, and opens
    // filePath, or the default patch when filePath is empty and openDefault
    // is set. Once, on the GUI thread.
    void init(int sampleRate, int blockSize, const std::string& filePath, bool openDefault);

    // Called by the device manager when processing starts and stops: passes
    // start or stop down the patch.
    void start();
    void stop();

    // Stores the state, copies it into the DSP settings and tells the patch.
    void setOffline(bool offline);
    bool isOffline() const { return offline.load(std::memory_order_relaxed); }

    // Applies new DSP settings to the patch. 0 for blockSize, fftSize or
    // overlap and -1 for higherPrecisionFFT keep the current value. With
    // stopAudio, processing is stopped around the change when it runs.
    void resetStaticDSP(int sampleRate, int blockSize, int fftSize, int overlap, int higherPrecisionFFT,
                        bool stopAudio);

    // The graph lock: edits hold it (waiting), every processing cycle only
    // tries it and skips its block when it is busy. Recursive.
    bool GraphLock() override;
    bool GraphTryLock();
    void GraphUnlock() override;
    // GUI thread, with processing stopped: takes the graph lock when it comes
    // free within the time. False, the lock not taken, when a cycle kept it
    // that long: a module stuck in its processing holds the graph, which
    // must then be neither edited nor destroyed.
    bool GraphLockWithin(int milliseconds);
    // The same, the lock given back at once: whether the graph is free.
    bool graphFreeWithin(int milliseconds)
    {
        if (!GraphLockWithin(milliseconds))
            return false;
        GraphUnlock();
        return true;
    }
    static constexpr int kStuckCycleWaitMs = 1000;

    bool isGuiThread() const;
    bool isLoading() const { return loading.load(std::memory_order_relaxed) > 0; }
    // Clearing it posts a redraw (event 0).
    void setLoading(bool loading);

    FFTReal* getFFTReal() const override { return fftReal.get(); }
    // Sets each module's "Open UI" and fires its update, which opens its editor.
    void openTrunelUIs(const std::vector<Trunel*>& modules);
    // Modules set aside by replace commands, kept (and owned) for undo.
    void addBusyTrunel(Trunel* module);
    void removeBusyTrunel(Trunel* module);
    const std::vector<Trunel*>& getBusyTrunels() const { return busyTrunels; }

    // The driving thread: forward to the clock's lists.
    void firePreClock(uint64_t samplePosition);
    void firePostClock(uint64_t samplePosition);

    // Calls the patch's GUI-idle listeners, at most 60 times a second.
    void fireGuiIdle();
    // Calls the patch's non-GUI idle listeners once; a nested call returns at once.
    void fireNonGuiIdle();

    // --- TrunelContext ---
    void addGuiIdleListener(GuiIdleListener* listener) override;
    void addNonGuiIdleListener(NonGuiIdleListener* listener) override;
    void addFFTSyncListener(FFTSyncListener* listener) override;
    void addPreClockListener(ClockListener* listener) override;
    void addPostClockListener(ClockListener* listener) override;
    bool removeGuiIdleListener(GuiIdleListener* listener) override;
    bool removeNonGuiIdleListener(NonGuiIdleListener* listener) override;
    bool removeFFTSyncListener(FFTSyncListener* listener) override;
    bool removePreClockListener(ClockListener* listener) override;
    bool removePostClockListener(ClockListener* listener) override;
    SyncSourceManager* getSyncSourceManager() override { return syncSourceManager.get(); }
    // The device manager's running position of this instance.
    uint64_t getSamplePosition() override;
    DSPInfo* getDSPInfo() override { return dspInfo.load(std::memory_order_acquire); }
    // Any thread. Kinds 0 and 1 set their flags at once. On the GUI thread
    // the other kinds with a handler run at once; from other threads they
    // are queued for OnIdle (without a lock or an allocation). Kinds 4, 10
    // and 20 and above are always queued. A null record is needed by every
    // kind but 2, 3 and 17; without one the event is logged and dropped.
    void pushEvent(int32_t kind, InstanceEvent* event) override;

    // GUI thread, from the GUI timer: applies every queued event in order.
    // A nested call (from a modal dialog) returns at once.
    void OnIdle(double elapsedMs);
    // --- GuiIdleListener: the event dispatch ---
    void onGuiIdle(double elapsedMs) override { OnIdle(elapsedMs); }
    // --- NonGuiIdleListener: the instance's own non-GUI idle list ---
    void onIdle() override { fireNonGuiIdle(); }

    // --- Parts the application and the canvas set and read ---

    // Not owned; null until the application has built the main window.
    void setMainWindow(InstanceMainWindow* window) { mainWindow = window; }
    InstanceMainWindow* getMainWindow() const { return mainWindow; }
    // Not owned; null until the main window has built its canvas.
    void setPatchbay(PatchCanvas* canvas) { patchbay = canvas; }
    PatchCanvas* getPatchbay() const { return patchbay; }
    UndoHistory* getCommandProcessor() const { return commandProcessor.get(); }
    InstanceDocument* getDocument() const { return document.get(); }
    // The document's root group, or null.
    TrunelGroup* getRootGroup() const;
    Clock* getClock() const { return clock.get(); }
    FFTSync* getFFTSync() const { return fftSync.get(); }

    // Set by event 0; the canvas clears it after a full repaint.
    bool isRedrawRequested() const { return redrawRequested.load(std::memory_order_relaxed) != 0; }
    void clearRedrawRequest() { redrawRequested.store(0, std::memory_order_relaxed); }
    // Set by event 1 (unsaved changes); the main window clears it after saving.
    bool isModified() const { return modified.load(std::memory_order_relaxed) != 0; }
    void setModified(bool on) { modified.store(on ? 1 : 0, std::memory_order_relaxed); }
    // Set by the timer drivers while they run a cycle; the canvas skips
    // painting meanwhile.
    bool isInTimerCycle() const { return inTimerCycle.load(std::memory_order_acquire); }
    void setInTimerCycle(bool on) { inTimerCycle.store(on, std::memory_order_release); }

    // "Graph" and the instance's address; empty before init.
    const std::string& getGraphLockName() const;

private:
    // Event dispatch (InstanceEventDispatch.cpp).
    void queueEvent(const InstanceEvent& event);
    void handleEvent(const InstanceEvent& event);
    void runHandler(const InstanceEvent& event);
    // Through the main window's play toggle when there is one, so that its
    // controls follow, else through the device manager.
    void requestStop();
    void requestStart();

    // The parts that need the group type (TrunelInstanceGroup.cpp).
    Trunel* rootModule() const;
    void showGroup(Trunel* module);
    void showTopGroup();

    // The old DSP reset: writes the patch into a private temporary folder;
    // false (nothing left behind) when it could not be written.
    bool savePatchForReset(std::string& folder, std::string& path);
    void resetModulesDSPInfo(DSPInfo* settings, bool withRoot);

    std::unique_ptr<UndoHistory> commandProcessor;
    InstanceMainWindow* mainWindow = nullptr;
    PatchCanvas* patchbay = nullptr;
    std::unique_ptr<InstanceDocument> document;
    std::atomic<int32_t> redrawRequested{0};
    std::atomic<int32_t> modified{0};
    std::atomic<bool> inTimerCycle{false};
    std::unique_ptr<FFTSync> fftSync;
    std::unique_ptr<FFTReal> fftReal;
    std::unique_ptr<TickBroadcaster> guiIdleListeners;
    std::unique_ptr<IdleListenerList> nonGuiIdleListeners;
    std::unique_ptr<SyncSourceManager> syncSourceManager;
    std::unique_ptr<Clock> clock;
    std::atomic<DSPInfo*> dspInfo{nullptr};
    std::atomic<bool> offline{false};
    bool inOnIdle = false;
    std::deque<InstanceEvent> pendingEvents;
    InstanceEventQueue postedEvents;
    std::unique_ptr<Mutex> graphLock;
    std::atomic<int32_t> loading{0};
    std::atomic<uint32_t> guiThreadId{0};
    std::vector<Trunel*> busyTrunels;
    bool registered = false;
};

} // namespace zentor
