#pragma once
// The single-value remappers: one field of the passing messages set to one
// value. Each event is copied in order with at most one byte changed.
//
//   MIDICCRemapper: the controller number of every control change;
//   MIDINoteRemapper: the note number of every note-on and note-off;
//   MIDIChannelRemapper: the channel of every event, system messages too;
//   MIDIBasicChannelRemapper: the channel of every event, read from its audio
//   input at the event's frame, truncated toward zero.
//
// A value is kept within its range (0 to 127, or 0 to 15 for a channel), so
// a channel never changes the message kind: the audio input's channel is
// limited to 0 to 15 and NaN is 0, and an event frame outside the block
// reads the nearest frame.
//
// parameterUpdate runs on the thread that changed the parameter, process on
// the processing thread; the value is a relaxed atomic, no lock.

#include "modules/midi/remap/MIDIRemapBase.h"

#include <atomic>
#include <cstdint>

namespace zentor
{

class MIDISingleValueRemapper : public MIDIRemapper
{
public:
    void parameterUpdate(int32_t id, Parameter* parameter) override;

    int32_t getTarget() const { return target.load(std::memory_order_relaxed); }

protected:
    // "Remap To" from 0 to the last label.
    MIDISingleValueRemapper(const char* typeName, const std::vector<std::string>& labels);

    std::atomic<int32_t> target{0};

private:
    const int32_t highest;
};

class MIDICCRemapper : public MIDISingleValueRemapper
{
public:
    MIDICCRemapper();
    void process() override;
};

class MIDINoteRemapper : public MIDISingleValueRemapper
{
public:
    MIDINoteRemapper();
    void process() override;
};

class MIDIChannelRemapper : public MIDISingleValueRemapper
{
public:
    MIDIChannelRemapper();
    void process() override;
};

class MIDIBasicChannelRemapper : public MIDIRemapper
{
public:
    MIDIBasicChannelRemapper();
    void nameChannels() override;
    void process() override;
};

} // namespace zentor
