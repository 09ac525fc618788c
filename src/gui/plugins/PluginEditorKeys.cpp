/*
 * Turns a toolkit key press into the three numbers a plug-in editor takes. toPluginEditorKey takes
 * the character from the key code itself, asks toVstVirtualKey for the virtual key and reduces the
 * held modifiers to one value. Nothing is kept between calls, so the result depends on the
 * arguments alone.
 */
#include "gui/plugins/PluginEditorKeys.h"

#include <wx/defs.h>

namespace zentor
{
namespace
{

constexpr int32_t kModifierShift = 1;
constexpr int32_t kModifierAlternate = 2;
constexpr int32_t kModifierControl = 8;

struct KeyRow
{
    int code;
    int32_t virtualKey;
};

// Several codes may share one virtual key, as both Enter keys give 4. Numpad digits and function
// keys are not listed because toVstVirtualKey computes them.
const KeyRow kKeys[] = {
    {WXK_BACK, 1},
    {WXK_TAB, 2},
    {WXK_NUMPAD_TAB, 2},
    {WXK_CLEAR, 3},
    {WXK_RETURN, 4},
    {WXK_NUMPAD_ENTER, 4},
    {WXK_PAUSE, 5},
    {WXK_ESCAPE, 6},
    {WXK_SPACE, 7},
    {WXK_NUMPAD_SPACE, 7},
    {WXK_END, 9},
    {WXK_NUMPAD_END, 9},
    {WXK_HOME, 10},
    {WXK_NUMPAD_HOME, 10},
    {WXK_LEFT, 11},
    {WXK_NUMPAD_LEFT, 11},
    {WXK_UP, 12},
    {WXK_NUMPAD_UP, 12},
    {WXK_RIGHT, 13},
    {WXK_NUMPAD_RIGHT, 13},
    {WXK_DOWN, 14},
    {WXK_NUMPAD_DOWN, 14},
    {WXK_PAGEUP, 15},
    {WXK_NUMPAD_PAGEUP, 15},
    {WXK_PAGEDOWN, 16},
    {WXK_NUMPAD_PAGEDOWN, 16},
    {WXK_SELECT, 17},
    {WXK_PRINT, 18},
    {WXK_SNAPSHOT, 20},
    {WXK_INSERT, 21},
    {WXK_NUMPAD_INSERT, 21},
    {WXK_DELETE, 22},
    {WXK_NUMPAD_DELETE, 22},
    {WXK_HELP, 23},
    {WXK_MULTIPLY, 34},
    {WXK_NUMPAD_MULTIPLY, 34},
    {WXK_ADD, 35},
    {WXK_NUMPAD_ADD, 35},
    {WXK_SEPARATOR, 36},
    {WXK_NUMPAD_SEPARATOR, 36},
    {WXK_SUBTRACT, 37},
    {WXK_NUMPAD_SUBTRACT, 37},
    {WXK_DECIMAL, 38},
    {WXK_NUMPAD_DECIMAL, 38},
    {WXK_DIVIDE, 39},
    {WXK_NUMPAD_DIVIDE, 39},
    {WXK_NUMLOCK, 52},
    {WXK_SCROLL, 53},
    {WXK_SHIFT, 54},
    {WXK_CONTROL, 55},
    {WXK_ALT, 56},
    {WXK_NUMPAD_EQUAL, 57},
};

} // namespace

int32_t toVstVirtualKey(int keyCode)
{
    // Runs of consecutive codes map by their offset: numpad 3 gives 24 + 3 = 27, F5 gives 40 + 4 =
    // 44.
    if (keyCode >= WXK_NUMPAD0 && keyCode <= WXK_NUMPAD9)
        return 24 + (keyCode - WXK_NUMPAD0);
    if (keyCode >= WXK_F1 && keyCode <= WXK_F12)
        return 40 + (keyCode - WXK_F1);
    if (keyCode >= WXK_NUMPAD_F1 && keyCode <= WXK_NUMPAD_F4)
        return 40 + (keyCode - WXK_NUMPAD_F1);
    for (const KeyRow& row : kKeys)
        if (row.code == keyCode)
            return row.virtualKey;
    return 0;
}

PluginEditorKey toPluginEditorKey(int keyCode, bool control, bool shift, bool alt)
{
    PluginEditorKey key;
    // Only the upper-case letters move; the other printable codes stay.
    if (keyCode >= 'A' && keyCode <= 'Z')
        key.character = keyCode + 32;
    else if (keyCode >= 0 && keyCode < WXK_START)
        key.character = keyCode;
    // Character and virtual key do not exclude each other: Tab has character 9 and virtual key 2.
    key.virtualKey = toVstVirtualKey(keyCode);
    // One modifier is sent, with control before shift before alt: Control+Shift gives 8, not 9.
    if (control)
        key.modifier = kModifierControl;
    else if (shift)
        key.modifier = kModifierShift;
    else if (alt)
        key.modifier = kModifierAlternate;
    return key;
}

} // namespace zentor
