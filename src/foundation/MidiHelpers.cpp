/*
 * Packs and splits 14-bit MIDI values and sizes a block's message capacity, by stateless integer
 * and rate arithmetic.
 */
#include "foundation/MidiHelpers.h"

#include <climits>
#include <cmath>

namespace zentor
{

int joinMidi14Bit(int leastSignificant, int mostSignificant)
{
    return (mostSignificant & 0xFF) << 7 | (leastSignificant & 0xFF);
}

void splitMidi14Bit(int value, int& leastSignificant, int& mostSignificant)
{
    mostSignificant = value >> 7;
    leastSignificant = value - (value >> 7) * 128;
}

int midiEventsPerBlock(double sampleRate, int blockSize)
{
    if (!(sampleRate > 0.0) || blockSize <= 0)
        return 1;
    // At 48000 Hz and 512 frames, 93.75 blocks pass in a second, so 1042 / 93.75 = 11.1 becomes
    // 12.
    const double events = std::ceil(1042.0 / (sampleRate / blockSize));
    if (!(events >= 1.0))
        return 1;
    if (!(events < static_cast<double>(INT_MAX)))
        return INT_MAX;
    return static_cast<int>(events);
}

} // namespace zentor
