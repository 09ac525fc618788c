#pragma once
// Numbers read from documents kept to what the program can use: a value
// beyond a parameter's range becomes the nearer end, as the controls keep set
// values; a number that is not finite is refused.

#include <string>

namespace zentor
{

class Parameter;

// A value text of a number or integer parameter kept inside the parameter's
// range: beyond an end it becomes that end (logged). False, logged, for a
// number that is not finite: the parameter keeps its value. Other kinds,
// texts that are no number (the parameter reports those) and parameters
// without a range pass as they are.
bool keepLoadedValueInRange(const Parameter& parameter, std::string& text);

// The farthest a loaded canvas or window coordinate may lie from 0; a
// coordinate beyond becomes the nearer end, one that is not finite 0.
inline constexpr double kMaxCoordinate = 1.0e7;
float boundedCoordinate(double value);

} // namespace zentor
