#pragma once
// The table remappers: one field of the messages of one kind rewritten
// through a table the user edits entry by entry, entry i being parameter i
// and the value that replaces i. One table serves all 16 channels; every
// other event passes unchanged, so the output keeps the input's events,
// order and frames.
//
//   notes (0x80, 0x90), controllers (0xB0), programs (0xC0) and the note of
//   polyphonic aftertouch (0xA0): data 1 through 128 entries;
//   channel pressure (0xD0): the amount through 16 entries;
//   channel: the status's low nibble of every event through 16 entries.
//
// A data byte with no entry (128 or more, a pressure of 16 or more) passes
// unchanged without a table read. A channel entry is kept within 0 to 15,
// so it never changes the message kind.
//
// parameterUpdate runs on the thread that changed a parameter, process on the
// processing thread; the table is relaxed atomics, no lock.

#include "modules/midi/remap/MIDIRemapBase.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace zentor
{

class MIDITableRemapper : public MIDIRemapper
{
public:
    static constexpr int32_t kMaxEntries = 128;

    void parameterUpdate(int32_t id, Parameter* parameter) override;
    // Processing thread.
    void process() override;
    // The remapper panel of the entries, through the module-panel factory;
    // the generic panel without one.
    ContainedGUI* createGUI(wxWindow* window) override;

    int32_t getEntryCount() const { return entries; }
    // For tests: the entry as process reads it.
    uint8_t tableEntry(int32_t index) const { return table[size_t(index)].load(std::memory_order_relaxed); }

protected:
    // Rewrites data 1 of messages whose high nibble is kind or otherKind,
    // through `labels`' count of entries; kind 0 rewrites the channel of
    // every event.
    MIDITableRemapper(const char* typeName, RemapLabels labels, uint8_t kind, uint8_t otherKind);

private:
    void store(int32_t index, int32_t value);

    const int32_t entries;
    const uint8_t kind;
    const uint8_t otherKind;
    std::array<std::atomic<uint8_t>, kMaxEntries> table;
};

class MIDINoteRemapperMulti : public MIDITableRemapper
{
public:
    MIDINoteRemapperMulti();
};

class MIDICCRemapperMulti : public MIDITableRemapper
{
public:
    MIDICCRemapperMulti();
};

class MIDIPCRemapperMulti : public MIDITableRemapper
{
public:
    MIDIPCRemapperMulti();
};

class MIDIAftertouchRemapperMulti : public MIDITableRemapper
{
public:
    MIDIAftertouchRemapperMulti();
};

class MIDIChannelPressureRemapperMulti : public MIDITableRemapper
{
public:
    MIDIChannelPressureRemapperMulti();
};

class MIDIChannelRemapperMulti : public MIDITableRemapper
{
public:
    MIDIChannelRemapperMulti();
};

} // namespace zentor
