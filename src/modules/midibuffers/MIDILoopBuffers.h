#pragma once
// Looping MIDI recorders. MIDIBuffer counts its loop in frames ("Buffer
// Length" in milliseconds, "Speed" scales the run of the play position);
// MIDISyncedBuffer counts it in quarter notes at the tempo of its sync
// source (120 bpm without one) and plays only while the source plays. In
// "Capture" the input passes and is recorded, in "Playback" the buffer
// plays alone, "Bypass" passes the input. "Save" writes the recording as a
// MIDI file (its take name from "File") and loads it into the media pool.
//
// Threads. process (processing thread) only try-locks the buffer lock and
// gives a silent block when it is busy. The recording lives in storage
// reserved outside the processing thread: the idle call (GUI thread) grows
// it under the lock when it fills up; events beyond its room are dropped
// and counted, and the idle call logs them. Saving copies the recording
// under the lock in the idle call and writes the file after releasing it.
// Parameter changes reach the processing side through atomics; the
// position moves to the loop start through a request that the next block
// serves. "filename_set" over OSC takes only a path inside the user's
// recordings folder and is applied on the GUI thread through a command.

#include "foundation/IdleListeners.h"
#include "foundation/Mutex.h"
#include "model/editors/IdleSubscription.h"
#include "model/module/Trunel.h"
#include "modules/midibuffers/HeldNotes.h"
#include "modules/midibuffers/TimedEventList.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace zentor
{

class MIDILoopBufferBase : public Trunel, public NonGuiIdleListener
{
public:
    enum Parameters
    {
        ParameterBufferMode = 0,
        ParameterBufferLength = 1,
        ParameterLoopIn = 2,
        ParameterLoopOut = 3,
        ParameterClearBuffer = 4
    };
    enum Modes
    {
        ModeBypass = 0,
        ModeCapture = 1,
        ModePlayback = 2
    };

    static constexpr size_t kInputRoom = 1024;
    static constexpr size_t kOutputRoom = 4096;
    static constexpr size_t kFirstRoom = 4096;
    static constexpr size_t kLargestRoom = size_t(1) << 20;
    static constexpr char kFilenameSetMethod[] = "filename_set";

    ~MIDILoopBufferBase() override;

    void parameterUpdate(int32_t id, Parameter* parameter) override;
    void initialize() override;
    void postDSPInfoChanged() override;
    void start() override;
    bool handleCommand(const std::string& command, const std::string& argument) override;

    void getOSCMethods(std::vector<std::string>& methods) override;
    bool getOSCMethodDescription(const std::string& method, std::string& help) override;
    // OSC server thread.
    void oscCallback(const std::string& address, const OSCArgumentList& arguments) override;

    // GUI thread: serves a finished clear, grows the recording's room, logs
    // dropped events and saves a requested take.
    void onIdle() override;

    int32_t fileParameterId() const { return firstFileId; }
    int32_t saveParameterId() const { return firstFileId + 1; }
    int32_t newFileParameterId() const { return firstFileId + 2; }
    int32_t currentTakeParameterId() const { return firstFileId + 3; }
    int32_t neverOverwriteParameterId() const { return firstFileId + 4; }

    // Between blocks (tests): the recording's size and room, events dropped
    // (recording and output) and the notes held.
    size_t recordedCount() const { return recorded.size(); }
    size_t recordedRoom() const { return recorded.room(); }
    uint64_t droppedCount() const;
    size_t heldNoteCount() const { return held.size(); }
    Mutex& bufferLock() { return lock; }
    // The path of the last take written (GUI thread).
    const std::string& lastTakePath() const { return lastWritten; }

protected:
    MIDILoopBufferBase(const char* lockName, int32_t firstFileParameter);

    // In the derived constructor: parameters 0 to 4.
    void declareLoopParameters(double defaultLength, double userMaximum, const char* unit);
    // In the derived constructor, after its own: "File" to "Never overwrite files".
    void declareFileParameters();
    // Parameter side: recompute the loop points.
    virtual void computeLoop() = 0;
    // The quarter-note position a recorded time is saved at.
    virtual double savedPosition(double time) const = 0;

    // Processing thread: the events recorded in [from, to) to the output at
    // base + (time - from) / perFrame, tracking held notes.
    void playRange(double from, double to, int32_t base, double perFrame);
    void releaseHeldNotes(int32_t frame);
    void passInput();
    // Serves a pending clear; with the lock held.
    void serveClear();
    int32_t clampFrame(double frame) const;

    Mutex lock;
    TimedEventList<double> recorded;
    HeldNotes held;
    std::atomic<int32_t> mode{ModeBypass};
    std::atomic<bool> restartRequested{false};
    std::atomic<bool> clearRequested{false};
    std::atomic<bool> clearServed{false};
    std::atomic<uint64_t> droppedOutput{0};
    // The recording's size as the last block left it, for the idle call.
    std::atomic<size_t> recordedFill{0};

private:
    void saveTake();

    int32_t firstFileId;
    std::atomic<bool> saveRequested{false};
    // Parameter side (any thread) to the idle call.
    std::atomic<bool> newFilePerTake{false};
    std::atomic<bool> neverOverwrite{false};
    std::atomic<bool> takeReset{false};
    // Idle call only.
    uint32_t take = 0;
    std::string lastBase;
    std::string lastWritten;
    uint64_t reportedDrops = 0;
    NonGuiIdleSubscription idle;
};

class MIDIBuffer : public MIDILoopBufferBase
{
public:
    static constexpr int32_t ParameterSpeed = 5;

    MIDIBuffer();
    void parameterUpdate(int32_t id, Parameter* parameter) override;
    void start() override;
    // Processing thread.
    void process() override;

    // Parameter side values, for tests.
    int64_t loopStartFrame() const { return loopStart.load(std::memory_order_relaxed); }
    int64_t loopEndFrame() const { return loopEnd.load(std::memory_order_relaxed); }
    int64_t lengthFrames() const { return length.load(std::memory_order_relaxed); }
    // Processing thread, or between blocks.
    int64_t playPosition() const { return position; }

protected:
    void computeLoop() override;
    double savedPosition(double time) const override;

private:
    std::atomic<int64_t> length{0};
    std::atomic<int64_t> loopStart{0};
    std::atomic<int64_t> loopEnd{0};
    std::atomic<double> speed{1.0};
    int64_t position = 0;
};

class MIDISyncedBuffer : public MIDILoopBufferBase
{
public:
    MIDISyncedBuffer();
    void start() override;
    void process() override;

    double loopStartPosition() const { return loopStart.load(std::memory_order_relaxed); }
    double loopEndPosition() const { return loopEnd.load(std::memory_order_relaxed); }
    double playPosition() const { return position; }

protected:
    void computeLoop() override;
    double savedPosition(double time) const override { return time; }

private:
    std::atomic<double> loopStart{0.0};
    std::atomic<double> loopEnd{0.0};
    double position = 0.0;
    bool wasPlaying = false;
};

} // namespace zentor
