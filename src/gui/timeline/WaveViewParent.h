#pragma once
// How a waveform view tells the window that opened it about its selection
// and its end. GUI thread only.

#include <cstdint>

namespace zentor
{

// Names a waveform view to its WaveViewParent.
class WaveViewBase
{
public:
    virtual ~WaveViewBase() = default;
};

class WaveViewParent
{
public:
    virtual ~WaveViewParent() = default;
    // start and end sample frames; end is the last frame selected.
    virtual void waveViewSelectionChanged(WaveViewBase* view, int32_t start, int32_t end) = 0;
    // The view is being destroyed: forget it (told once).
    virtual void waveViewClosing(WaveViewBase* view) = 0;
};

} // namespace zentor
