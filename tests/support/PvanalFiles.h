#pragma once
// PVOC-EX analysis files made by csound-utils' pvanal from a sine that sox
// writes, for the tests of the phase-vocoder reader and of the panels that
// show such files.

#include <string>

namespace zentor::test
{

// Writes a second of a sine at `hertz` (44100 Hz, mono, 16-bit WAV) and its
// analysis of frame size `frameSize` to `path`. True when both tools ran;
// otherwise false with `why` telling which one is missing or failed.
bool makePvanalSine(const std::string& path, double hertz, int frameSize, std::string& why);

} // namespace zentor::test
