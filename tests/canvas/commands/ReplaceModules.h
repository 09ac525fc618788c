#pragma once
// Module types the replacement tests make through the factory: channel
// layouts to map links between, controller sources that are also MIDI
// feedback devices, a type whose making throws, one whose initialisation
// fails, and one that writes its releases and starts into a journal.

#include "model/midi/ControllerSourceModule.h"
#include "model/midi/MIDIFeedbackModule.h"
#include "model/module/Trunel.h"

#include <string>
#include <vector>

namespace zentor::test
{

inline constexpr char kMonoType[] = "com.zentor.test.Mono";
inline constexpr char kAudioMidiType[] = "com.zentor.test.AudioMidi";
inline constexpr char kMidiAudioType[] = "com.zentor.test.MidiAudio";
inline constexpr char kInputAType[] = "com.zentor.test.InputA";
inline constexpr char kInputBType[] = "com.zentor.test.InputB";
inline constexpr char kOutputType[] = "com.zentor.test.Output";
inline constexpr char kThrowingType[] = "com.zentor.test.Throwing";
inline constexpr char kInitFailingType[] = "com.zentor.test.InitFailing";
inline constexpr char kJournalType[] = "com.zentor.test.Journal";
inline constexpr char kThrowReason[] = "no such device here";

// One audio input and output.
class MonoModule : public Trunel
{
public:
    MonoModule();
    void process() override {}
};

// Inputs: audio, MIDI, MIDI. Outputs: audio, MIDI.
class AudioMidiModule : public Trunel
{
public:
    AudioMidiModule();
    void process() override {}
};

// Inputs: audio, audio, MIDI. Outputs: audio, audio, MIDI.
class MidiAudioModule : public Trunel
{
public:
    MidiAudioModule();
    void process() override {}
};

// A MIDI device whose four controllers are parameters from its first
// controller id on; it keeps its encodings in `controllerTypes`, written to
// "CCTypes" before a save and read back after a load. Its feedback pairs
// go when it is released.
class TestDevice : public Trunel, public ControllerSourceModule, public MIDIFeedbackModule
{
public:
    TestDevice(int32_t firstControllerId, bool input);
    ~TestDevice() override;
    void process() override {}

    int32_t getFirstControllerId() const override { return firstId; }
    void preSave() override;
    void postLoad() override;
    void release() override;

    bool isInputDevice() const override { return input; }
    void getFeedbackDestinations(std::vector<Trunel*>& out) override;
    void getFeedbackSources(std::vector<Trunel*>& out) override;
    void addFeedbackDestination(Trunel* destination) override;
    void addFeedbackSource(Trunel* source) override;
    void removeFeedbackDestination(Trunel* destination) override;
    void removeFeedbackSource(Trunel* source) override;

    std::string controllerTypes;

private:
    void dropFeedback();

    int32_t firstId;
    bool input;
    std::vector<TestDevice*> destinations;
    std::vector<TestDevice*> sources;
};

class InputA : public TestDevice
{
public:
    InputA() : TestDevice(100, true) {}
};

class InputB : public TestDevice
{
public:
    InputB() : TestDevice(300, true) {}
};

class OutputDevice : public TestDevice
{
public:
    OutputDevice() : TestDevice(100, false) {}
};

class ThrowingModule : public Trunel
{
public:
    ThrowingModule();
    void process() override {}
};

// One audio input and output; its initialisation fails.
class InitFailingModule : public MonoModule
{
public:
    bool init(TrunelContext*, DSPInfo*) override { return false; }
};

// Two audio inputs and outputs; "release <id>" and "start <id>" go to
// the journal.
class JournalModule : public Trunel
{
public:
    JournalModule();
    void process() override {}
    void release() override;
    void start() override;

    static std::vector<std::string> journal;
};

} // namespace zentor::test
