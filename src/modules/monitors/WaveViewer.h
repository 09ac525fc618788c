#pragma once
// "WaveViewer": passes N channels through and captures the last "Size in ms"
// of each into a ring that its editor panel draws through the viewer's audio
// data provider. The gated form captures only while its gate input is
// exactly 1, restarting at index 0 at each opening, and its clear input
// (exactly 1) zeroes the rings at a later slower idle call.
//
// The rings, their length and the write position are guarded by the lock
// "WVM". process (processing thread) only tries it and, when it is held,
// passes the block through uncaptured. Resizing, clearing and the DSP change
// run on the GUI thread and take it by trying every 10 ms. The capacity only
// grows; a ring is at least one sample long. Rings that cannot be allocated
// leave the viewer without buffers, and then nothing is captured or cleared.
// The provider's readers (GUI thread) read the rings under the lock: its
// change notices (which rebuild the views' peak models) are sent with the
// lock taken by trying, and put off to a later idle call when it is busy; a
// view that reads samples itself tries the lock through the provider.

#include "foundation/IdleListeners.h"
#include "foundation/Mutex.h"
#include "media/AudioDataProvider.h"
#include "media/WaveViewSource.h"
#include "model/editors/IdleSubscription.h"
#include "model/module/Trunel.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace zentor
{

class WaveViewer : public Trunel, public NonGuiIdleListener, public GuiIdleListener, public WaveViewSource
{
public:
    enum Parameters
    {
        ParameterSizeInMs = 0
    };

    // The editor's view of the rings: length frames of N channels, each ring
    // from its index 0 (the write position is not taken into account).
    class innerAudioDataProvider : public AudioDataProvider
    {
    public:
        explicit innerAudioDataProvider(const WaveViewer& viewer) : viewer(viewer) {}
        uint32_t getNumFrames() const override;
        uint32_t getNumChannels() const override;
        const float* getChannelData(uint32_t channel) const override;
        // The capture lock, tried.
        bool tryLockSamples() const override;
        void unlockSamples() const override;

    private:
        const WaveViewer& viewer;
    };

    explicit WaveViewer(unsigned int channels, bool gated = false);
    // Leaves the idle lists and frees the rings. GUI thread.
    ~WaveViewer() override;

    void parameterUpdate(int32_t id, Parameter* parameter) override;
    // Frees and reallocates the rings under the lock for the new rate.
    void postDSPInfoChanged() override;
    void nameChannels() override;
    // Processing thread.
    void process() override;
    // GUI thread: the "WaveViewContained" panel from the panel factory.
    ContainedGUI* createGUI(wxWindow* window) override;
    void initialize() override;

    void onIdle() override;
    void onGuiIdle(double elapsedMs) override;

    // GUI thread: applies "Size in ms".
    void resizeCapture();

    unsigned int getCaptureChannelCount() const { return channelCount; }
    bool isGated() const { return gated; }
    AudioDataProvider* getDataProvider() const { return provider.get(); }
    AudioDataProvider* waveViewData() override { return provider.get(); }
    Lockable& captureLock() { return lock; }
    int32_t getLength() const { return buffers ? length : 0; }
    int32_t getWritePosition() const { return writePosition; }
    float getAllocatedSize() const { return allocatedSize; }

private:
    void lockByRetrying();
    // Under the lock.
    void freeRings();
    bool allocateRings(int32_t samples);
    void zeroRings();
    int32_t samplesFor(double milliseconds) const;
    void captureGated(const float* gate, const float* clear, uint32_t frames);
    void capturePlain(uint32_t frames);
    void passThrough(uint32_t frames);
    // Tells the provider's views under the lock; false when it was busy.
    bool notifyUnderLock();

    const unsigned int channelCount;
    const bool gated;
    float** buffers = nullptr;
    float* block = nullptr;
    int32_t capacity = 0;
    int32_t length = 0;
    float allocatedSize = 0.0f;
    int32_t writePosition = 0;
    mutable Mutex lock;
    std::unique_ptr<innerAudioDataProvider> provider;
    std::atomic<bool> sizeChanged{false};
    std::atomic<bool> newData{false};
    std::atomic<bool> clearRequested{false};
    bool gateWasOpen = false;
    double idleTime = 0.0;
    NonGuiIdleSubscription nonGuiIdle;
    GuiIdleSubscription guiIdle;
};

} // namespace zentor
