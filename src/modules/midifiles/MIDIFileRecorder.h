#pragma once
// Records the MIDI events of its input in quarter notes, with the tempo and
// time signatures of the sync source it follows, and writes each take as a
// standard MIDI file, optionally loaded into the media pool. Following a
// source it starts at the next bar line; on its own clock at once, at 120
// bpm in 4/4. A take ends when the GUI thread runs the module command that
// turning "Recording" off posts.
//
// Threads. Blocks are recorded after each cycle (the post-block clock
// list) into storage reserved outside the processing thread, under the lock
// "TMFR", which the processing side only tries: a block that finds it busy
// is kept and recorded with the next one. Events that do not fit the room
// are dropped and counted; the idle call grows the room and logs the count.
// Starting a take (the thread that sets "Recording") and ending it (the GUI
// thread) take the lock. A take is written once: a start while the last
// take still waits for its end command writes that take first, and the
// command then leaves the new take alone.

#include "engine_records/ClockListener.h"
#include "foundation/IdleListeners.h"
#include "foundation/MIDIEvent.h"
#include "foundation/Mutex.h"
#include "media/MIDIFileWriter.h"
#include "model/editors/IdleSubscription.h"
#include "model/module/Trunel.h"
#include "model/services/DataRecorder.h"
#include "modules/common/ClockRegistration.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace zentor
{

class MIDIFileRecorder : public Trunel, public NonGuiIdleListener, public ClockListener, public DataRecorder
{
public:
    enum Parameters
    {
        ParameterFile = 0,
        ParameterRecording = 1,
        ParameterElapsedTime = 2,
        ParameterNewFilePerRecord = 3,
        ParameterCurrentTake = 4,
        ParameterAddToPool = 5,
        ParameterNeverOverwrite = 6,
        ParameterSaveFilename = 7
    };

    static constexpr char kEndCommand[] = "TMFR_endRecording";
    // Room reserved at construction; the idle call doubles it when half full.
    static constexpr size_t kInitialEventRoom = 4096;
    static constexpr size_t kInitialSignatureRoom = 256;
    // Events the input holds in a block before it must grow.
    static constexpr size_t kInputRoom = 1024;
    // Blocks kept while the lock is busy, and their events each.
    static constexpr size_t kCarriedBlocks = 8;
    static constexpr size_t kCarriedEvents = 256;

    MIDIFileRecorder();
    ~MIDIFileRecorder() override;

    void parameterUpdate(int32_t id, Parameter* parameter) override;
    void postDSPInfoChanged() override;
    // Nothing: the input is taken in the clock call.
    void process() override {}
    void preDSPInfoChanged() override;
    void initialize() override;
    bool handleCommand(const std::string& command, const std::string& argument) override;

    bool isRecording() const override { return recording.load(std::memory_order_acquire); }
    // The post-block clock call: records the block. Processing thread.
    void tick(uint64_t samplePosition, bool beforeBlock) override;
    // GUI thread: the elapsed time, the storage room, the count of drops.
    void onIdle() override;

    // Writes the take when one is open (GUI thread).
    void endRecording();

    // The events and signatures of the current or last take, as they are
    // written. GUI thread.
    std::multimap<double, MIDIEvent> recordedEvents();
    std::map<double, TempoSignature> recordedSignatures();
    // The recording clock: the position the next block starts at.
    double getLength() const { return shownLength.load(std::memory_order_acquire); }
    uint64_t droppedEvents() const { return droppedTotal.load(std::memory_order_relaxed); }
    // The lock of the take ("TMFR").
    Mutex& getTakeLock() { return takeLock; }

private:
    struct Recorded
    {
        double position = 0.0;
        MIDIEvent event;
    };
    struct CarriedBlock
    {
        TimePosition followed;
        bool hasPosition = false;
        bool follows = false;
        size_t count = 0;
        MIDIEvent events[kCarriedEvents];
    };

    void startRecording();
    // With the lock held: the name the open take is written under.
    std::string takeName() const;
    // Processing thread, with the lock held.
    void recordBlock(const MIDIEvent* events, size_t count, bool follows, const TimePosition* followed,
                     int32_t frames, double seconds);
    void addSignature(double at, int32_t numerator, int32_t denominator, double bpm);
    void carry(const MIDIEventBuffer& input, bool follows, const TimePosition* followed);

    ClockRegistration clock{*this, ClockRegistration::List::PostBlock};
    Mutex takeLock;

    // Under the lock.
    std::vector<Recorded> events;
    std::vector<std::pair<double, TempoSignature>> signatures;
    double length = 0.0;
    double lastBarStart = -1.0;
    double barPosition = 0.0;
    double lastTempo = 120.0;
    bool takeOpen = false;
    std::string path;
    int32_t takeCounter = 0;

    // Processing thread: blocks that found the lock busy.
    std::unique_ptr<CarriedBlock[]> carried;
    size_t carriedCount = 0;

    std::atomic<bool> requested{false};
    std::atomic<bool> recording{false};
    std::atomic<bool> newFilePerRecord{false};
    std::atomic<bool> addToPool{false};
    std::atomic<bool> neverOverwrite{false};
    std::atomic<double> shownLength{0.0};
    std::atomic<uint64_t> dropped{0};
    std::atomic<uint64_t> droppedTotal{0};
    NonGuiIdleSubscription idle;
};

} // namespace zentor
