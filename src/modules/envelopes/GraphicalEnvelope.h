#pragma once
// The graphical envelope: plays a breakpoint curve, ramping linearly from
// point to point. The triggered form (Envelope) starts at the curve's origin
// on a trigger of exactly 1.0 and runs in seconds at its "Speed"; the synced
// form (EnvelopeSynced) runs in beats at its sync source's tempo, only while
// that transport plays; the four-head form reads the curve at the positions
// (in frames) of its four inputs. The points are saved as the custom data
// "mapContents" with the module and its presets.
//
// Threads: the points are guarded by the lock "ENV". The processing thread
// only tries it: a busy lock stops a triggered envelope for the rest of the
// block and silences the four heads for the block. Editing, loading, saving
// and preset recalls take it on their own thread (the GUI thread, or the
// MIDI or OSC thread of a recall), waiting, or polling every 10 ms while
// loading and saving. Speed and force to zero (mirrored from their
// parameters), running, the positions and the refresh flag are atomic
// words; slide mode and the panel belong to the GUI thread.

#include "foundation/IdleListeners.h"
#include "foundation/Mutex.h"
#include "model/editors/CurveDB.h"
#include "model/editors/IdleSubscription.h"
#include "model/module/Trunel.h"

#include <atomic>
#include <string>

namespace zentor
{

class Envelope : public Trunel, public CurveDB, public NonGuiIdleListener
{
public:
    enum Parameters
    {
        ParameterSpeed = 0,
        ParameterForceToZero = 1
    };
    static constexpr int kHeads = 4;
    static constexpr char kCurveKey[] = "mapContents";
    // The command the editor panel gets when a preset replaced the points.
    static constexpr char kRefreshCurveCommand[] = "UI_CONTAINED_EnvelopeGUI_refreshCurve";

    // multiHead 1 makes the four-head form.
    explicit Envelope(int multiHead = 0);
    ~Envelope() override;

    void parameterUpdate(int32_t id, Parameter* parameter) override;
    // The points into "mapContents" and back.
    void preSave() override;
    void postLoad() override;
    void storePreset() override;
    // Recalls the preset's points and asks the idle call to refresh the editor.
    void setPreset(int32_t index) override;
    void nameChannels() override;
    // Processing thread.
    void process() override;
    // The panel "EnvelopeGUI" from the installed module-panel factory; none
    // without one.
    ContainedGUI* createGUI(wxWindow* window) override;
    void start() override;
    void initialize() override;
    void closeGUI() override;
    int32_t addPreset(bool readOnly, bool withColour) override;
    void copyPreset(int32_t from, int32_t to) override;

    // --- CurveDB ---
    Points getPoints() override;
    double getPosition() override;
    void getPositions(std::vector<double>& positions) override;
    bool hasMultiplePositions() override;
    // A level outside 0 to 1 is logged and kept; an existing x is logged
    // and left; an x that is no number is logged and refused.
    void addPoint(double x, double y) override;
    void deletePoint(double x) override;
    void setSlideMode(bool on) override { slideMode = on; }
    bool getSlideMode() override { return slideMode; }

    // GUI thread: refreshes the editor's curve after a preset recall.
    void onIdle() override;

    Mutex& getLock() { return lock; }
    bool isRunning() const { return running.load(std::memory_order_relaxed); }
    bool isRefreshPending() const { return pointsChanged.load(std::memory_order_relaxed); }

protected:
    // One block of the triggered form at `speed` curve units per second.
    void processTriggered(double speed);
    double getSpeed() const { return speed.load(std::memory_order_relaxed); }

private:
    void processHeads();
    // Takes the lock, trying again every 10 ms.
    void lockPolling();

    Mutex lock{"ENV"};
    Points points;
    const bool multiHead;
    std::atomic<bool> running{false};
    std::atomic<double> position{0.0};
    std::atomic<double> headPositions[kHeads] = {};
    // The processing thread's, and start's.
    double value = 0.0;
    std::atomic<double> speed{1.0};
    std::atomic<bool> forceToZero{false};
    std::atomic<bool> pointsChanged{false};
    bool slideMode = false;
    ContainedGUI* panel = nullptr;
    NonGuiIdleSubscription idle;
};

class EnvelopeSynced : public Envelope
{
public:
    EnvelopeSynced();

    // Processing thread: while the transport plays, the triggered form at
    // tempo / 60 x "Speed"; otherwise silent outputs and nothing moves.
    void process() override;
};

} // namespace zentor
