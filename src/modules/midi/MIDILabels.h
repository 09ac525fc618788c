#pragma once
// The labels the MIDI filters and remappers give notes and controllers in
// their choice lists and switch grids. The note names come from the startup
// tables, which the caller has built.

#include <string>

namespace zentor::midilabels
{

// "C5 Note: 60": the note's name, then its number in three places.
std::string noteLabel(int note);
// " CC#  7 : Volume": the number in three places, then the controller's name.
std::string controllerLabel(int controller);

} // namespace zentor::midilabels
