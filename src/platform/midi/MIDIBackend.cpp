/*
 * Picks the MIDI backend and holds two helpers for short messages: length by status byte, and a
 * millisecond clock. JackMIDIBackend drops messages whose length is 0 and counts arrival times
 * back from this clock. The sequencer probe is shared state that makeMIDIBackend reads at each
 * automatic choice, so it must be set before that call.
 */
#include "platform/midi/MIDIBackend.h"

#include "platform/midi/AlsaMIDIBackend.h"
#include "platform/midi/JackMIDIBackend.h"

#include <time.h>
#include <unistd.h>

namespace zentor::platform
{

int shortMessageLength(uint8_t status)
{
    if (status < 0x80)
        return 0;
    if (status < 0xF0)
    {
        // The low four bits are the channel: 0xC5 masks to 0xC0 and gives 2, 0x93 to 0x90 and
        // gives 3.
        const uint8_t kind = status & 0xF0;
        return kind == 0xC0 || kind == 0xD0 ? 2 : 3;
    }
    switch (status)
    {
    case 0xF1:
    case 0xF3:
        return 2;
    case 0xF2:
        return 3;
    case 0xF6:
    case 0xF8:
    case 0xFA:
    case 0xFB:
    case 0xFC:
    case 0xFE:
    case 0xFF:
        return 1;
    default:
        return 0; // 0xF0 and 0xF7 (sysex) and the undefined 0xF4, 0xF5, 0xF9, 0xFD
    }
}

uint32_t midiMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return uint32_t(uint64_t(now.tv_sec) * 1000u + uint64_t(now.tv_nsec) / 1000000u);
}

namespace
{

bool systemHasSequencer()
{
    return access("/dev/snd/seq", R_OK | W_OK) == 0;
}

SequencerProbe sequencerProbe = nullptr;

} // namespace

void setSequencerProbe(SequencerProbe probe)
{
    sequencerProbe = probe;
}

std::unique_ptr<MIDIBackend> makeMIDIBackend(const std::string& which)
{
    if (which == "jack")
        return std::make_unique<JackMIDIBackend>();
    if (which == "alsa")
        return std::make_unique<AlsaMIDIBackend>();
    if ((sequencerProbe ? sequencerProbe : &systemHasSequencer)())
    {
        // The probe passing does not prove that the sequencer clients open, so a backend that is
        // not available gives way to JACK.
        auto alsa = std::make_unique<AlsaMIDIBackend>();
        if (alsa->isAvailable())
            return alsa;
    }
    auto jack = std::make_unique<JackMIDIBackend>();
    if (jack->isAvailable())
        return jack;
    return std::make_unique<AlsaMIDIBackend>();
}

} // namespace zentor::platform
