#pragma once
// The Edit menu's Cut, Copy, Paste and Copy+Paste: each submits its command
// over the group and selection the instance's canvas shows to a history and
// moves the patch window's count of successive pastes (cut 0, copy 1, paste
// one more), which places repeated pastes 10 apart. GUI thread.

#include <functional>

namespace zentor
{
class TrunelInstance;
class UndoHistory;
} // namespace zentor

namespace zentor::canvas
{

// The menu ids of the main window's Cut, Copy and Paste, which the patch
// window enables by the selection and the clipboard. The program's own: the
// toolkit's stock ids would bring the toolkit's labels and keys with them.
namespace EditMenuId
{
constexpr int cut = 1058;
constexpr int copy = 1059;
constexpr int paste = 1060;
} // namespace EditMenuId

struct PasteCounter
{
    std::function<int()> read;
    std::function<void(int)> write;
};

// The count of the instance's patch window, looked up on every call.
PasteCounter patchWindowPasteCounter(TrunelInstance& instance);

enum class ClipboardEdit
{
    Cut,
    Copy,
    Paste,
    // A copy done at once and kept out of the history, then a paste.
    CopyPaste
};

// Submits to the history; whether the command was done and kept. Without a
// canvas showing a group nothing happens.
bool runClipboardEdit(ClipboardEdit edit, TrunelInstance& instance, UndoHistory& history,
                      const PasteCounter& counter);

} // namespace zentor::canvas
