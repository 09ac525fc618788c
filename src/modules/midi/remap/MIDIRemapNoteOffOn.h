#pragma once
// The note-off and note-on converters, one class made with a mode: 0 turns
// every note-off (and note-on of velocity 0) into a note-on, a velocity of
// 0 becoming 1; 1 turns every note-on above velocity 0 into a note-off with
// the same velocity. Every other event passes unchanged. No parameters, no
// editor, no state. process runs on the processing thread.

#include "modules/midi/remap/MIDIRemapBase.h"

#include <cstdint>

namespace zentor
{

class MIDINoteOffToNoteOn : public MIDIRemapper
{
public:
    // 0 off to on, any other value on to off.
    explicit MIDINoteOffToNoteOn(int32_t mode = 0);
    void process() override;

    int32_t getMode() const { return mode; }

private:
    const int32_t mode;
};

} // namespace zentor
