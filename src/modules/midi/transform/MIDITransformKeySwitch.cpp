/*
 * Incoming MIDI is rewritten onto one current channel, and certain notes act as switches that
 * choose it. Key assignments flow from the parameters through assignKey into two mirrored maps,
 * then publishKeys hands the key-to-channel map over and takeKeys copies it at the start of a
 * block. process tests each note against that copy: a key press goes to switchTo, which tidies the
 * channel being left, and other notes are tracked and sent on. Since both maps must agree, they
 * change only under keysLock once the constructor has run.
 */
#include "modules/midi/transform/MIDITransformKeySwitch.h"

#include "foundation/LookupTables.h"
#include "foundation/MIDIEvent.h"
#include "foundation/ScopedLock.h"
#include "foundation/Translation.h"
#include "model/parameters/Parameter.h"
#include "modules/midi/transform/MIDITransformEvents.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace zentor
{

using namespace miditransform;

MIDIKeySwitch::MIDIKeySwitch() : MIDINoteMonitor(true)
{
    buildStartupTables();
    setTypeName("MIDI Key Switch");
    setName("MIDI Key Switch");
    addMIDIInputs(1);
    addMIDIOutputs(1);
    std::vector<std::string> keys;
    char text[24];
    for (int i = 0; i < 128; ++i)
    {
        std::snprintf(text, sizeof(text), "%s Note:%3d", noteName(i), i);
        keys.push_back(text);
    }
    // Entries 0 to 127 are the notes, so this one lands at index 128, which is kNoKey; adding an
    // entry before it would break that match.
    keys.push_back("Not Used");
    for (int32_t c = 0; c < 16; ++c)
    {
        std::snprintf(text, sizeof(text), "KS Channel %2d", c + 1);
        addChoice(c, text, keys).decimals(0).defaultValue(kNoKey);
    }
    addToggle(ParameterCloseNotes, "Close Notes On Key Switch");
    addToggle(ParameterCloseSustain, "Close Sustain Pedal On Key Switch");

    for (int32_t& key : channelKey)
        key = kNoKey;
    // memset works here because the entries are single bytes, so each becomes 0xFF, meaning no
    // channel.
    std::memset(keyChannel, kNoChannel, sizeof(keyChannel));
    std::memset(processKeys, kNoChannel, sizeof(processKeys));
    // All bits set is eight 0xFF bytes, so the published map also starts with no keys. It agrees
    // with processKeys while both versions are 0, and takeKeys has nothing to copy.
    for (std::atomic<uint64_t>& word : publishedKeys)
        word.store(~uint64_t(0), std::memory_order_relaxed);
}

void MIDIKeySwitch::parameterUpdate(int32_t id, Parameter* parameter)
{
    Trunel::parameterUpdate(id, parameter);
    if (id == BuiltinParameter::ChannelsCreated)
    {
        // A switch may release every tracked note into the output in one block.
        getMIDIOut(0).reserve(kPassRoom + MIDINoteMonitor::kReleaseRoom);
        // Reads all 16 choices once the parameters exist, so the maps match their values before a
        // single one is changed.
        for (int32_t c = 0; c < 16; ++c)
            assignKey(c);
    }
    else if (id >= 0 && id < 16)
        assignKey(id);
    readNoteClosing(*this, id, ParameterCloseNotes, ParameterCloseSustain, closeNotes, closeSustain,
                    forgetPedalsRequested);
}

void MIDIKeySwitch::assignKey(int32_t channel)
{
    ScopedLock hold(keysLock);
    int value = kNoKey;
    if (Parameter* parameter = getParameter(channel))
        parameter->getValue(value);
    // The "Not Used" choice, 128, falls in here too, so a valid value can index keyChannel
    // directly.
    if (value < 0 || value > 127)
        value = kNoKey;

    // The old key is freed first, and only if the map still names this channel, so a key that
    // another channel holds is left alone.
    const int32_t old = channelKey[channel];
    if (old != kNoKey && keyChannel[old] == channel)
        keyChannel[old] = kNoChannel;
    if (value != kNoKey)
    {
        const uint8_t holder = keyChannel[value];
        // A key belongs to one channel at most. If channel 0 holds key 60 and channel 3 asks for
        // it, channel 0's parameter becomes 128 and its nested assignKey clears keyChannel[60];
        // only then is 3 written below. Writing 3 first would make the nested call find a
        // different owner and leave it in place.
        if (holder != kNoChannel && holder != channel)
        {
            // The other channel gives the key up through its own update,
            // which takes this lock again.
            Parameter* other = getParameter(holder);
            setParameterInt(other, kNoKey);
            fireParameterUpdate(other, true);
        }
        keyChannel[value] = uint8_t(channel);
    }
    channelKey[channel] = value;
    publishKeys();
}

int32_t MIDIKeySwitch::keyOf(int32_t channel)
{
    ScopedLock hold(keysLock);
    return channel >= 0 && channel < 16 ? channelKey[channel] : kNoKey;
}

void MIDIKeySwitch::publishKeys()
{
    // A relaxed load is enough because writers hold keysLock, so the version cannot move under
    // this one.
    const uint32_t version = keysVersion.load(std::memory_order_relaxed);
    // The odd version marks the words as being written. The fence after it keeps a reader that
    // sees a new word from still finding the old even version on its second check.
    keysVersion.store(version + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    for (int w = 0; w < kWords; ++w)
    {
        uint64_t word = 0;
        // Key k of a word sits in byte k: key 60 is word 7, byte 4, so its channel is shifted left
        // by 32 bits. takeKeys unpacks in the same order.
        for (int k = 0; k < 8; ++k)
            word |= uint64_t(keyChannel[w * 8 + k]) << (8 * k);
        publishedKeys[w].store(word, std::memory_order_relaxed);
    }
    keysVersion.store(version + 2, std::memory_order_release);
}

void MIDIKeySwitch::takeKeys()
{
    // Giving up on an odd or changed version leaves processKeys and takenVersion as they were, so
    // the block runs with the previous map and the next one tries again without waiting.
    const uint32_t version = keysVersion.load(std::memory_order_acquire);
    if (version == takenVersion || (version & 1u) != 0)
        return;
    // The words go to a local copy first, so a read that overlaps a change never reaches
    // processKeys in part.
    uint64_t words[kWords];
    for (int w = 0; w < kWords; ++w)
        words[w] = publishedKeys[w].load(std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_acquire);
    if (keysVersion.load(std::memory_order_relaxed) != version)
        return;
    for (int w = 0; w < kWords; ++w)
        for (int k = 0; k < 8; ++k)
            processKeys[w * 8 + k] = uint8_t(words[w] >> (8 * k));
    takenVersion = version;
}

void MIDIKeySwitch::stop()
{
    Trunel::stop();
    // The tracker and current channel are not touched here, since process owns them; it does the
    // closing when it takes this flag.
    restartRequested.store(true, std::memory_order_release);
}

void MIDIKeySwitch::switchTo(int32_t channel, const MIDIEvent& key, MIDIEventBuffer& out)
{
    // Pressing the key of the channel already current leaves its notes and pedal alone.
    if (channel == currentChannel)
        return;
    const int32_t old = currentChannel;
    currentChannel = channel;
    if (closeNotes.load(std::memory_order_acquire))
        releaseChannel(out, key.frame, old);
    else
        clearChannel(old);
    if (closeSustain.load(std::memory_order_acquire))
    {
        // The pedal is lifted only where it was seen down, for example bit 0x0004 for channel
        // index 2. The bits of all channels are then cleared.
        if (sustainChannels & (1u << old))
            out.push_back(makeMIDIEvent(uint8_t(MIDIStatus::ControlChange | old), 64, 0, key.frame));
        sustainChannels = 0;
    }
    // Copying the key event keeps its frame, so the message falls at the moment of the switch,
    // after any note releases and pedal lift.
    MIDIEvent allNotesOff = key;
    allNotesOff.status = uint8_t(MIDIStatus::ControlChange | old);
    allNotesOff.data1 = 123;
    allNotesOff.data2 = 0;
    allNotesOff.reserved = 0;
    out.push_back(allNotesOff);
}

void MIDIKeySwitch::process()
{
    MIDIEventBuffer& out = getMIDIOut(0);
    // The map is taken once, before any event, so the whole block is judged by the same keys.
    takeKeys();
    if (forgetPedalsRequested.exchange(false, std::memory_order_acq_rel))
        sustainChannels = 0;
    if (restartRequested.exchange(false, std::memory_order_acq_rel))
    {
        out.push_back(makeMIDIEvent(uint8_t(MIDIStatus::ControlChange | currentChannel), 123, 0, 0));
        if (closeNotes.load(std::memory_order_acquire))
            releaseChannel(out, 0, currentChannel);
        else
            clearChannel(currentChannel);
    }

    const bool pedals = closeSustain.load(std::memory_order_acquire);
    for (const MIDIEvent& event : getMIDIIn(0))
    {
        const int n = event.data1 & 0x7F;
        const int high = statusKind(event);
        // Read again for each event because switchTo may have moved it: notes later in the same
        // block already go to the new channel.
        const uint8_t current = uint8_t(currentChannel);
        if (high == MIDIStatus::System)
            continue;
        if (isSoundingNoteOn(event) || isNoteRelease(event))
        {
            // The incoming channel plays no part, so a key works from any of them. Its release is
            // swallowed as well, since its press was never sent.
            if (processKeys[n] != kNoChannel)
            {
                if (isSoundingNoteOn(event))
                    switchTo(processKeys[n], event, out);
                continue;
            }
            MIDIEvent copy = event;
            copy.status = uint8_t(high | current);
            trackEvent(copy);
            out.push_back(copy);
            continue;
        }
        // The pedal state is only noted here; the message still goes out below. Values from 64 up
        // count as down.
        if (high == MIDIStatus::ControlChange && pedals && n == 64)
        {
            const uint16_t bit = uint16_t(1u << current);
            if ((event.data2 & 0x7F) >= 64)
                sustainChannels |= bit;
            else
                sustainChannels &= uint16_t(~bit);
        }
        MIDIEvent copy = event;
        copy.status = uint8_t(high | current);
        out.push_back(copy);
    }
}

} // namespace zentor
