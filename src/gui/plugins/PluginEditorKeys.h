#pragma once
// A key of the toolkit as a plug-in editor takes it: the character (letters
// lower-cased), the plug-in's virtual key and one modifier.

#include <cstdint>

namespace zentor
{

struct PluginEditorKey
{
    int32_t character = 0;
    int32_t virtualKey = 0;
    int32_t modifier = 0;
};

// The plug-in's virtual key for the toolkit's key code, 0 for none.
int32_t toVstVirtualKey(int keyCode);
PluginEditorKey toPluginEditorKey(int keyCode, bool control, bool shift, bool alt);

} // namespace zentor
