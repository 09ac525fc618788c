#pragma once
// How a plug-in module tells its editor window of a changed parameter from
// any thread: the window stands in an atomic slot, and each telling is
// counted so that the window's closing can wait until no telling is under
// way before it clears the slot and goes.

#include <atomic>

namespace zentor
{

// The window in the slot, if any, told through mark while counted; true
// when there was a window.
template <typename Window, typename Count, typename Mark>
bool markInSlot(std::atomic<Count>& markers, const std::atomic<Window*>& slot, Mark mark)
{
    markers.fetch_add(1);
    Window* window = slot.load();
    if (window)
        mark(*window);
    markers.fetch_sub(1, std::memory_order_release);
    return window != nullptr;
}

} // namespace zentor
