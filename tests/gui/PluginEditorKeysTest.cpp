// The toolkit's keys as a plug-in's editor takes them: the character with
// only the upper-case letters lowered, the virtual key by the toolkit's
// names, and one modifier, Control before Shift before Alt.

#include "gui/plugins/PluginEditorKeys.h"

#include <gtest/gtest.h>
#include <wx/defs.h>

namespace zentor
{
namespace
{

// One key press and what it must become; expected lists the character, the virtual key and the
// modifier in that order, and name labels a failing row.
struct KeyCase
{
    const char* name;
    int code;
    bool control;
    bool shift;
    bool alt;
    PluginEditorKey expected;
};

TEST(PluginEditorKeys, KeysBecomeCharacterVirtualKeyAndOneModifier)
{
    // The rows sit on the edges of each rule. 'A' is 65 and becomes 97, while '[' (91) and the
    // backtick (96), just outside the letter ranges, pass unchanged. Modifiers don't add up:
    // Control with Shift gives 8 alone, and Shift with Alt gives 1. Return, Space, Delete, Back
    // and Escape carry both a character and a virtual key, keypad F1 falls in the same run as F5
    // and F12 (40, 44, 51), and a key without an entry gives zeros throughout.
    const KeyCase cases[] = {
        {"Shift+A", 'A', false, true, false, {97, 0, 1}},
        {"Z", 'Z', false, false, false, {122, 0, 0}},
        {"[ stays", '[', false, false, false, {91, 0, 0}},
        {"backtick stays", '`', false, false, false, {96, 0, 0}},
        {"a stays", 'a', false, false, false, {97, 0, 0}},
        {"F5", WXK_F5, false, false, false, {0, 44, 0}},
        {"F12", WXK_F12, false, false, false, {0, 51, 0}},
        {"Ctrl+Shift+Left", WXK_LEFT, true, true, false, {0, 11, 8}},
        {"Alt+End", WXK_END, false, false, true, {0, 9, 2}},
        {"Shift+Alt+Home", WXK_HOME, false, true, true, {0, 10, 1}},
        {"keypad 0", WXK_NUMPAD0, false, false, false, {0, 24, 0}},
        {"keypad 9", WXK_NUMPAD9, false, false, false, {0, 33, 0}},
        {"keypad F1", WXK_NUMPAD_F1, false, false, false, {0, 40, 0}},
        {"keypad Page Up", WXK_NUMPAD_PAGEUP, false, false, false, {0, 15, 0}},
        {"Page Down", WXK_PAGEDOWN, false, false, false, {0, 16, 0}},
        {"keypad divide", WXK_NUMPAD_DIVIDE, false, false, false, {0, 39, 0}},
        {"keypad equals", WXK_NUMPAD_EQUAL, false, false, false, {0, 57, 0}},
        {"Return", WXK_RETURN, false, false, false, {13, 4, 0}},
        {"Space", WXK_SPACE, false, false, false, {32, 7, 0}},
        {"Delete", WXK_DELETE, false, false, false, {127, 22, 0}},
        {"Back", WXK_BACK, false, false, false, {8, 1, 0}},
        {"Escape", WXK_ESCAPE, false, false, false, {27, 6, 0}},
        {"Shift key", WXK_SHIFT, false, true, false, {0, 54, 1}},
        {"Control key", WXK_CONTROL, true, false, false, {0, 55, 8}},
        {"Alt key", WXK_ALT, false, false, true, {0, 56, 2}},
        {"Num Lock", WXK_NUMLOCK, false, false, false, {0, 52, 0}},
        {"unlisted Windows key", WXK_WINDOWS_LEFT, false, false, false, {0, 0, 0}},
    };
    for (const KeyCase& key : cases)
    {
        // EXPECT rather than ASSERT lets the remaining rows run after a mismatch, and comparing
        // field by field shows which part went wrong.
        const PluginEditorKey got = toPluginEditorKey(key.code, key.control, key.shift, key.alt);
        EXPECT_EQ(got.character, key.expected.character) << key.name;
        EXPECT_EQ(got.virtualKey, key.expected.virtualKey) << key.name;
        EXPECT_EQ(got.modifier, key.expected.modifier) << key.name;
    }
}

} // namespace
} // namespace zentor
