#pragma once
// Two XML documents compared element for element: names, attributes (in any
// order) and the text each element holds, children in order. Blank text
// between elements does not count.

#include <string>
#include <vector>

namespace zentor::test
{

// A difference the comparison lets pass, with the reason it may change: at
// the elements of namePath (names only, "/BoardLayout/TrunelGroup/Geometry")
// that have the id, or lie inside the nearest element that has it (any
// element there when id is empty), the attribute named, the text the
// element holds when "#text", both when "*".
// When module is not empty, only inside the module element of that id.
struct AllowedDifference
{
    std::string namePath;
    std::string id;
    std::string what;
    std::string reason;
    std::string module = std::string();
};

// Empty when the files hold the same document, else where the first
// difference lies ("/BoardLayout/TrunelGroup[0]/Trunel[2]: attribute x: 10 / 12").
std::string documentDifference(const std::string& expectedPath, const std::string& actualPath,
                               const std::vector<AllowedDifference>& allowed = {});

} // namespace zentor::test
