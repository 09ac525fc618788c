#pragma once
// Two XML documents compared element for element: names, attributes (in any
// order) and the text each element holds, children in order. Blank text
// between elements does not count.

#include <string>

namespace zentor::test
{

// Empty when the files hold the same document, else where the first
// difference lies ("/BoardLayout/TrunelGroup[0]/Trunel[2]: attribute x: 10 / 12").
// The attributes of elements at ignoredPath (names only, "/BoardLayout/TrunelGroup/Geometry")
// are not compared.
std::string documentDifference(const std::string& expectedPath, const std::string& actualPath,
                               const std::string& ignoredPath = std::string());

// The same for the elements at namePath ("/BoardLayout/MPAssign"), each in
// the order of the documents, and their count.
std::string elementsDifference(const std::string& expectedPath, const std::string& actualPath,
                               const std::string& namePath);

} // namespace zentor::test
