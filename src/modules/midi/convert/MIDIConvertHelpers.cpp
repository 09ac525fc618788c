/*
 * Converts between frequencies, equal-tempered notes with a deviation in cents, and velocities.
 */
#include "modules/midi/convert/MIDIConvertHelpers.h"

#include "foundation/LookupTables.h"

namespace zentor
{

namespace
{

// 1 / ln(2^(1/12)): twelve semitones per doubling.
const double semitonesPerLog = 1.0 / std::log(1.0594630943592953);

} // namespace

bool noteOfFrequency(float frequency, int& note)
{
    // Written as a negated comparison so that NaN is rejected too.
    if (!(frequency > 0.0f) || !std::isfinite(frequency))
        return false;
    // For 440 Hz the ratio to 6.875 is 64, six octaves or 72 semitones; adding 0.5 and taking off
    // 3 gives 69.5, and the floor is note 69.
    double x = std::log(double(frequency) * 0.14545454545454545) * semitonesPerLog;
    x += 0.5;
    x -= 3.0;
    const double n = std::floor(x);
    if (!(n >= 0.0 && n <= 127.0))
        return false;
    note = int(n);
    return true;
}

float centsOfFrequency(float frequency, int note)
{
    const float ratio = frequency / noteFrequency(note);
    // The factor is 1200 / log10(2), which turns a decimal logarithm into cents.
    return float(double(std::log10(ratio)) * 3986.313713864835);
}

float frequencyOfNote(int note, float cents)
{
    if (cents == 0.0f)
        return noteFrequency(note);
    return noteFrequency(note) * std::exp2(cents * 0.00083333335f);
}

uint8_t velocityOfAmplitude(float amplitude)
{
    if (amplitude >= 1.0f)
        return 127;
    return dataByteOf(amplitude);
}

} // namespace zentor
