#pragma once
// Four modules that pass a MIDI stream through and watch it: MIDIActivity
// pulses a signal on every frame that carries a message; MIDINoteCloser
// ends, at every frame where its trigger truncates to 1, the notes sounding
// at that frame; MIDITimeDelta outputs the frames between the last two
// messages (system messages not counted); MIDIVoiceCounter outputs how many
// notes sound, per channel and detune.
//
// process runs on the processing thread and owns every field; start and
// stop run while nothing processes. The note sets have their room from
// construction, so tracking never allocates.

#include "model/midi/MIDINoteMonitor.h"
#include "model/midi/MIDISlice.h"
#include "model/module/Trunel.h"

#include <cstdint>

namespace zentor
{

class MIDIWatcherBase : public Trunel
{
public:
    void initialize() override;
    void postDSPInfoChanged() override;

protected:
    MIDIWatcherBase();
    // Copies every input event to MIDI output 0.
    void passThrough();
    virtual size_t outputRoom() const;
};

class MIDIActivity : public MIDIWatcherBase
{
public:
    MIDIActivity();
    void nameChannels() override;
    // Processing thread.
    void process() override;
};

class MIDINoteCloser : public MIDIWatcherBase, public MIDINoteMonitor
{
public:
    MIDINoteCloser();
    void nameChannels() override;
    // Processing thread.
    void process() override;

private:
    size_t outputRoom() const override;
};

class MIDITimeDelta : public MIDIWatcherBase
{
public:
    MIDITimeDelta();
    void nameChannels() override;
    void start() override;
    void stop() override;
    // Processing thread.
    void process() override;

private:
    void restart();

    MIDISliceList slices;
    int64_t lastDelta = 0;
    int64_t framesSinceEvent = 0;
    bool waitingForFirst = true;
};

class MIDIVoiceCounter : public MIDIWatcherBase
{
public:
    // Room for every note of every channel.
    static constexpr size_t kVoiceRoom = 16 * 128;

    MIDIVoiceCounter();
    void nameChannels() override;
    // Processing thread.
    void process() override;

private:
    MIDISliceList slices;
    MIDINoteMonitor voiceSets;
    int32_t voiceCount = 0;
};

} // namespace zentor
