#pragma once
// Two XML documents compared element for element: names, attributes (in any
// order) and the text each element holds, children in order. Blank text
// between elements does not count.

#include <string>

namespace zentor::test
{

// Empty when the files hold the same document, else where the first
// difference lies ("/BoardLayout/TrunelGroup[0]/Trunel[2]: attribute x: 10 / 12").
std::string documentDifference(const std::string& expectedPath, const std::string& actualPath);

} // namespace zentor::test
