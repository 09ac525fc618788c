#pragma once
// Small MIDI helpers: 14-bit values and the per-block message capacity of a cable.

namespace zentor
{

// (msb & 0xFF) << 7 | (lsb & 0xFF): pitch bend and paired controllers.
int joinMidi14Bit(int leastSignificant, int mostSignificant);
// mostSignificant = value >> 7, leastSignificant = the low 7 bits.
void splitMidi14Bit(int value, int& leastSignificant, int& mostSignificant);

// Messages a MIDI cable carries in one block: 1042 three-byte messages a
// second (31250 baud, ten bits a byte), rounded up, at least 1. A rate or
// block size that is not positive (or NaN) gives 1.
int midiEventsPerBlock(double sampleRate, int blockSize);

} // namespace zentor
