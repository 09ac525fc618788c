#pragma once
// Small module classes for tests of the module base, groups and the engine.
// Each counts its process() calls; none allocates while processing.
//
//   ConstantModule  no inputs, N audio outputs, every sample = value
//   SumModule       N audio inputs, one audio output = their sum
//   DelayModule     one audio input, one audio output = the input of the
//                   previous block
//   MIDISourceModule  one MIDI output carrying a fixed list of events
//   ThroughModule   N audio in/out and M MIDI in/out, copies inputs to outputs
//   GainModule      one audio input and output, output = gain x input, so
//                   process, bypass and mute give three different outputs

#include "model/midi/MIDIEventBuffer.h"
#include "model/module/Trunel.h"

#include <atomic>
#include <string>
#include <vector>

namespace zentor::test
{

// Links an output position of source to an input position of destination as
// a group does: both channels count the link and the destination records it.
void linkModules(Trunel& source, uint32_t output, Trunel& destination, uint32_t input);
void unlinkModules(Trunel& source, uint32_t output, Trunel& destination, uint32_t input);

// Pulls one output of a module for a stamp, as a driver does.
const float* pullAudio(Trunel& module, uint32_t output, CycleStamp stamp);
MIDIEventBuffer pullMIDI(Trunel& module, uint32_t output, CycleStamp stamp);

class TestModule : public Trunel
{
public:
    explicit TestModule(const std::string& typeName);

    int processCount() const { return processCalls.load(); }
    void process() override;

protected:
    // One block of the module's own work.
    virtual void render() = 0;

private:
    std::atomic<int> processCalls{0};
};

class ConstantModule : public TestModule
{
public:
    explicit ConstantModule(float value = 1.0f, int outputs = 1);
    std::atomic<float> value;

protected:
    void render() override;
    void computeValues() override;
};

class SumModule : public TestModule
{
public:
    explicit SumModule(int inputs = 1);

protected:
    void render() override;
    void computeValues() override;
};

class DelayModule : public TestModule
{
public:
    DelayModule();

protected:
    void initialize() override;
    void postDSPInfoChanged() override;
    void render() override;

private:
    std::vector<float> previous;
};

class MIDISourceModule : public TestModule
{
public:
    explicit MIDISourceModule(std::vector<MIDIEvent> events = {});
    // GUI thread, between blocks.
    void setEvents(const std::vector<MIDIEvent>& list) { events = list; }

protected:
    void render() override;

private:
    std::vector<MIDIEvent> events;
};

class ThroughModule : public TestModule
{
public:
    ThroughModule(int audioChannels, int midiChannels);

protected:
    void render() override;
    void computeValues() override;
};

class GainModule : public TestModule
{
public:
    explicit GainModule(float gain = 2.0f);
    std::atomic<float> gain;

protected:
    void render() override;
    void computeValues() override;
};

} // namespace zentor::test
