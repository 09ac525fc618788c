#pragma once
// The text of a frequency input whose range ends at half the sample rate.

#include <string>

namespace zentor
{

// The catalog's text followed by " [0, <half the sample rate>]", the number
// written as a standard stream writes a double: "Frequency Input (Hz) [0, 22050]".
std::string withNyquistRange(const std::string& text, double nyquist);

} // namespace zentor
