#pragma once
// The text form of a value list, as "Values" and "Shuffled version" hold it:
// numbers separated by ";". The text is trimmed and split at every ";"; a
// piece that is not a number as a whole (ZStringToDouble) is skipped, so
// "1 ;2" reads [2] and "1; 2" reads [1, 2]; a trailing ";" adds nothing.
// Numbers are kept as 32-bit floats. The shuffled list is written as every
// entry in the general six-digit format followed by ";" ("3;1;2;").
//
// Any thread; the callers hold the module's list lock where the lists are
// shared.

#include <string>
#include <vector>

namespace zentor
{

// Replaces values by the numbers of the text.
void readValueList(const std::string& text, std::vector<float>& values);
// "3;1;2;"; empty for no entry.
std::string writeValueList(const std::vector<float>& values);
// A random permutation in place: for k from 1 to n - 1, j = r mod (k + 1)
// with r made of as many 15-bit draws (randomInt15) as cover k + 1 values,
// then entries k and j change places.
void shuffleValueList(std::vector<float>& values);

} // namespace zentor
