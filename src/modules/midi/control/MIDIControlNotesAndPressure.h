#pragma once
// Five small MIDI-to-parameter modules, each a clocked bridge with a
// passthrough form:
// - "Aftertouch To Params" and "Note Velocity To Params": polyphonic
//   aftertouch and note velocity set 128 learnable note parameters (id note
//   + 1); a learn catches the note of the last message with a non-zero value
//   before the window's next poll. With the reset switch off a zero value
//   (aftertouch 0, a note-off) leaves the parameter where it was.
// - "Channel Pressure To Param" and "Program Change To Param": the pressure
//   or program number (0..127, not scaled) sets "Value".
// - "Note Number To Param": a note-on sets "Value" to note / 127; with the
//   reset switch on every note-off sets it to 0.
// The channel of a message is ignored. The bridges without outputs decode
// only while their input has a cable, so an unconnected one holds its values.
//
// Threads: decoding on the processing thread; the switches' mirrors and the
// learn words are atomics read there.

#include "model/midi/MIDIParamsSource.h"
#include "modules/midi/control/MIDIControlBridge.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace zentor
{

// Aftertouch and velocity: parameter 0 the reset switch, 1..128 the notes.
class MIDIPerNoteToParams : public MIDIControlBridge<MIDIParamsSource>
{
public:
    static constexpr int32_t ParameterReset = 0;
    static constexpr int32_t kFirstNoteId = 1;

protected:
    // status: the message kind read (0xA0 or 0x90; a note-off counts as
    // velocity 0 for 0x90).
    MIDIPerNoteToParams(bool passthrough, uint8_t status, const char* resetName);
    void decode(const MIDIEventBuffer& events) override;

private:
    const uint8_t kind;
    std::atomic<bool> resetOnZero{false};
    // The note parameters by note number, so decoding looks up no map.
    std::array<Parameter*, 128> noteParameters{};
};

class MIDIAftertouchToParams : public MIDIPerNoteToParams
{
public:
    explicit MIDIAftertouchToParams(bool passthrough = false);
};

class MIDINoteVelocityToParams : public MIDIPerNoteToParams
{
public:
    explicit MIDINoteVelocityToParams(bool passthrough = false);
};

// Channel pressure and program change: "Value" (id 0) from data 1.
class MIDIOneValueToParam : public MIDIControlBridge<Trunel>
{
public:
    static constexpr int32_t ParameterValue = 0;

protected:
    MIDIOneValueToParam(bool passthrough, uint8_t status);
    void decode(const MIDIEventBuffer& events) override;

private:
    const uint8_t kind;
    Parameter* valueParameter = nullptr;
};

// Opens no editor window.
class MIDICPToParam : public MIDIOneValueToParam
{
public:
    explicit MIDICPToParam(bool passthrough = false);
};

// Opens no editor window.
class MIDIPCToParam : public MIDIOneValueToParam
{
public:
    explicit MIDIPCToParam(bool passthrough = false);
};

class MIDINoteNumberToParam : public MIDIControlBridge<Trunel>
{
public:
    static constexpr int32_t ParameterReset = 0;
    static constexpr int32_t ParameterValue = 1;

    explicit MIDINoteNumberToParam(bool passthrough = false);

protected:
    void decode(const MIDIEventBuffer& events) override;

private:
    Parameter* valueParameter = nullptr;
    std::atomic<bool> resetWhenNoNote{false};
};

} // namespace zentor
