#pragma once
// The key switch: the whole stream re-channelled onto the current one of 16
// channels; each channel may be given a key note, and pressing it makes that
// channel current. Key notes are swallowed. A switch sends All Notes Off on
// the channel left and can first end its tracked notes (its MIDINoteMonitor
// part, one set per channel) and lift its sustain pedal.
//
// Threads. parameterUpdate runs on the thread that set the parameter: it
// owns the key maps under a recursive Mutex (giving a key to one channel
// takes it from another through that channel's own parameter update, which
// nests) and publishes the key-to-channel map as atomic words with a version
// that is odd while a change is written; process takes the map first, when
// the version moved and is even and stayed so across the copy, and takes no
// lock. The switches are atomic words; lifting the pedal bits is a request
// the next process carries out. stop only marks the restart: the next block
// closes the current channel at frame 0, then handles its input. The
// tracker, the pedals and the current channel belong to process.

#include "foundation/Mutex.h"
#include "model/midi/MIDINoteMonitor.h"
#include "model/module/Trunel.h"

#include <atomic>
#include <cstdint>

namespace zentor
{

class MIDIKeySwitch : public Trunel, public MIDINoteMonitor
{
public:
    // Ids 0 to 15: the key of channels 1 to 16 (128: none).
    static constexpr int32_t kNoKey = 128;
    enum Parameters
    {
        ParameterCloseNotes = 16,
        ParameterCloseSustain = 17
    };

    MIDIKeySwitch();
    void parameterUpdate(int32_t id, Parameter* parameter) override;
    void stop() override;
    // Processing thread.
    void process() override;

    // The key of a channel as the parameter side holds it. Not on the
    // processing thread.
    int32_t keyOf(int32_t channel);
    // Processing thread (or a test between blocks).
    int32_t getCurrentChannel() const { return currentChannel; }

private:
    static constexpr uint8_t kNoChannel = 0xFF;
    static constexpr int kWords = 16;

    // Parameter side, under keysLock.
    void assignKey(int32_t channel);
    void publishKeys();
    // Processing side: the published map, when a whole new one is there.
    void takeKeys();
    void switchTo(int32_t channel, const MIDIEvent& key, MIDIEventBuffer& out);

    Mutex keysLock{"MIDIKeySwitch keys"};
    int32_t channelKey[16];
    uint8_t keyChannel[128];

    // The key-to-channel map, eight keys a word, and its version.
    std::atomic<uint64_t> publishedKeys[kWords];
    std::atomic<uint32_t> keysVersion{0};

    std::atomic<bool> closeNotes{false};
    std::atomic<bool> closeSustain{false};
    std::atomic<bool> forgetPedalsRequested{false};
    std::atomic<bool> restartRequested{false};

    // Processing thread.
    uint8_t processKeys[128];
    uint32_t takenVersion = 0;
    int32_t currentChannel = 0;
    uint16_t sustainChannels = 0;
};

} // namespace zentor
