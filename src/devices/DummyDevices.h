#pragma once
// Modules with the channel shape of a device but no device behind them.
//
// The plain variants pass their inputs through to outputs of the same shape
// (an audio device of N channels, a MIDI port as a loop-back) and run when a
// downstream module pulls them. The terminal variants have inputs only and
// gather them once per block from the post-block list of their clock, so
// that the modules feeding them are processed every block although no
// device output pulls them. The clock is the one of the module's DSP
// settings when they have their own (inside a DSP adapter), else the
// instance's.
//
// Threads: process, computeValues and tick run on the processing thread;
// construction, initialisation, DSP changes and destruction on the GUI
// thread (the clock lists have locks of their own).

#include "engine_records/ClockListener.h"
#include "model/module/Trunel.h"

#include <cstdint>

namespace zentor
{

class Clock;

// What the two dummies share: registration with the clock of their DSP
// settings (terminal variants only).
class DummyClockSubscriber : public Trunel, public ClockListener
{
public:
    ~DummyClockSubscriber() override;

    void initialize() override;
    void preDSPInfoChanged() override;
    void postDSPInfoChanged() override;

    bool isTerminal() const { return terminal; }

protected:
    explicit DummyClockSubscriber(bool terminal) : terminal(terminal) {}
    // Leaves the clock's list; the classes that tick call it first thing in
    // their destructors, so no tick reaches a module half destroyed.
    void unsubscribe();

private:
    bool terminal;
    // The DSP settings the listener was last registered with had a clock of their own.
    bool settingsClock = false;
    // The clock whose post-block list holds the listener; null: none, or
    // the instance's when instanceClock is set.
    Clock* ownClock = nullptr;
    bool instanceClock = false;
};

class AudioDummy : public DummyClockSubscriber
{
public:
    // Two channels, plain.
    AudioDummy();
    explicit AudioDummy(int channels);
    AudioDummy(unsigned int channels, bool terminal);
    ~AudioDummy() override { unsubscribe(); }

    void process() override;
    void computeValues() override;
    // Terminal: gathers the inputs for this cycle while in process mode.
    void tick(uint64_t samplePosition, bool beforeBlock) override;

    uint32_t getChannels() const { return channels; }

private:
    uint32_t channels;
};

class MIDIDummy : public DummyClockSubscriber
{
public:
    MIDIDummy();
    explicit MIDIDummy(bool terminal);
    ~MIDIDummy() override { unsubscribe(); }

    void process() override;
    // Terminal: gathers its input for this cycle while in process mode and linked.
    void tick(uint64_t samplePosition, bool beforeBlock) override;
};

class BuiltinModuleBinder;

// Binds "AudioDummy" and "MIDIDummy" to the built-in registry.
void bindDummyDeviceModules(BuiltinModuleBinder& binder);

} // namespace zentor
