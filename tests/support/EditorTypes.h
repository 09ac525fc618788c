#pragma once
// The built-in types whose modules open an editor window, and what the
// generic panel shows of a module: for the tests that open every editor.

#include <cstddef>
#include <string>
#include <vector>

namespace zentor
{
class Trunel;
}

namespace zentor::test
{

// A generic panel of more controls than this takes most of a minute to
// build under the checkers: such types are checked through their plan.
constexpr std::size_t kLargestOpenedEditor = 1024;

// The controls the generic panel makes for a module: kinds 1 to 19 with an
// id of 0 or more.
std::size_t shownParameters(Trunel& module);

struct EditorType
{
    std::string identifier;
    std::string displayName;
    // Hosted in the editor container (a generic or own panel), not a window of its own.
    bool hosted = false;
    std::size_t shown = 0;
};

// Every registry row that the program's built-in factory makes as a module
// with an editor, in registration order; editor-less types and the
// placeholders of unbound types are left out. Constructors run under the
// caller's settings.
std::vector<EditorType> builtinEditorTypes();

} // namespace zentor::test
