#pragma once
// What a module whose editor is the embedded waveform panel lends it: the
// audio it shows, the cursors over it, and whether the module is a buffer
// whose loop points the panel's selection edits. GUI thread.

namespace zentor
{

class AudioContextProvider;
class AudioDataProvider;

class WaveViewSource
{
public:
    virtual ~WaveViewSource() = default;
    virtual AudioDataProvider* waveViewData() = 0;
    // Null when the module has no cursors.
    virtual AudioContextProvider* waveViewContext() { return nullptr; }
    // Parameters 1 to 7 of the module are a buffer's (interpolation, in and
    // out point, file, save, two flags).
    virtual bool isWaveViewBuffer() const { return false; }
};

} // namespace zentor
