/*
 * Turns one MIDI event into display text, in a short form with the event's name and a long form
 * with channel and values. Each function picks a format by the kind of status and prints into the
 * caller's buffer. The long form uses a second switch for system messages, where the whole status
 * byte and not its upper half decides the text. Neither keeps any state between calls.
 */
#include "modules/monitors/MIDIEventText.h"

#include "foundation/LookupTables.h"
#include "foundation/MIDIEvent.h"
#include "foundation/MidiHelpers.h"

#include <cstdio>

namespace zentor
{

namespace
{
// The low four bits count channels from 0 and the display counts from 1: 0x90 gives 1, 0x9F gives
// 16.
int channelOf(const MIDIEvent& event)
{
    return (event.status & 0x0F) + 1;
}
} // namespace

bool describeEventName(const MIDIEvent& event, char* text, size_t size)
{
    // The mask keeps the index for noteName within 0 to 127. Despite its name the value also
    // serves as controller and program number.
    const int note = event.data1 & 0x7F;
    switch (statusKind(event))
    {
    case MIDIStatus::NoteOff:
        std::snprintf(text, size, "Note Off(%s)", noteName(note));
        return true;
    case MIDIStatus::NoteOn:
        // MIDI treats a Note On with velocity 0 as a release, so it is shown as Note Off.
        std::snprintf(text, size, (event.data2 & 0x7F) ? "Note On (%s)" : "Note Off(%s)", noteName(note));
        return true;
    case MIDIStatus::PolyPressure:
        std::snprintf(text, size, "Aftertouch(%d)", note);
        return true;
    case MIDIStatus::ControlChange:
        std::snprintf(text, size, "CC(%d)", note);
        return true;
    case MIDIStatus::ProgramChange:
        std::snprintf(text, size, "Program(%d)", note);
        return true;
    case MIDIStatus::ChannelPressure:
        std::snprintf(text, size, "Channel Pressure");
        return true;
    case MIDIStatus::PitchBend:
        std::snprintf(text, size, "Pitch Bend");
        return true;
    case MIDIStatus::System:
        std::snprintf(text, size, "Misc Sysex");
        return true;
    default:
        return false;
    }
}

bool describeEvent(const MIDIEvent& event, char* text, size_t size)
{
    const int channel = channelOf(event);
    const int note = event.data1 & 0x7F;
    const int value = event.data2 & 0x7F;
    const int wide = joinMidi14Bit(event.data1, event.data2);
    switch (statusKind(event))
    {
    case MIDIStatus::NoteOff:
        std::snprintf(text, size, "Chn: %2d Note Off(%3d - %4s): %3d", channel, note, noteName(note), value);
        return true;
    case MIDIStatus::NoteOn:
        std::snprintf(text, size,
                      value ? "Chn: %2d Note On (%3d - %4s): %3d" : "Chn: %2d Note Off(%3d - %4s): %3d",
                      channel, note, noteName(note), value);
        return true;
    case MIDIStatus::PolyPressure:
        std::snprintf(text, size, "Chn: %2d Aftertouch(%3d - %4s): %3d", channel, note, noteName(note),
                      value);
        return true;
    case MIDIStatus::ControlChange:
        std::snprintf(text, size, "Chn: %2d CC(%3d): %3d", channel, note, value);
        return true;
    case MIDIStatus::ProgramChange:
        std::snprintf(text, size, "Chn: %2d Program(%3d)", channel, note);
        return true;
    case MIDIStatus::ChannelPressure:
        // Channel pressure has a single data byte, so the pressure is in data1 and is printed from
        // `note`.
        std::snprintf(text, size, "Chn: %2d Channel Pressure: %3d", channel, note);
        return true;
    case MIDIStatus::PitchBend:
        // Centres the 14-bit value and cuts toward zero: 0 gives -8191, 8191 and 8192 both give 0,
        // 16383 gives 8191. Subtracting the half step keeps the two ends symmetric.
        std::snprintf(text, size, "Chn: %2d Pitch Bend: %4d", channel, int(float(wide) - 8191.5f));
        return true;
    // Statuses without a channel text go on to the switch below, which does not use the channel
    // worked out above.
    default:
        break;
    }
    switch (event.status)
    {
    case 0xF1:
        std::snprintf(text, size, "MTC Qtr Frame: %3d", int(event.data1));
        return true;
    case 0xF2:
        std::snprintf(text, size, "Song Position Ptr: %5d", wide);
        return true;
    case 0xF3:
        std::snprintf(text, size, "Song Select: %3d", int(event.data1));
        return true;
    case 0xF6:
        std::snprintf(text, size, "Tune Request");
        return true;
    case 0xF8:
        std::snprintf(text, size, "Clock");
        return true;
    case 0xFA:
        std::snprintf(text, size, "Start");
        return true;
    case 0xFB:
        std::snprintf(text, size, "Continue");
        return true;
    case 0xFC:
        std::snprintf(text, size, "Stop");
        return true;
    case 0xFE:
        std::snprintf(text, size, "Active Sense");
        return true;
    case 0xFF:
        std::snprintf(text, size, "Reset");
        return true;
    // Other statuses, 0xF0 among them, write nothing, so the caller's buffer keeps its earlier
    // content.
    default:
        return false;
    }
}

} // namespace zentor
