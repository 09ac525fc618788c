#pragma once
// What the FFT and iFFT modules share: the window choice and the reset
// button, their transform and its scratch buffer, the pre-block tick that
// carries out a reset request and notices a skipped cycle, and the clearing
// when the audio side or both spectral sides lose their cables.
//
// Threads: tick and process run on the processing thread; the window is
// mirrored into an atomic and parameterUpdate stores a reset request in
// one, on whichever thread set them; the rest runs while the module is not
// processing.

#include "engine_records/ClockListener.h"
#include "model/module/Trunel.h"
#include "modules/common/ClockRegistration.h"
#include "modules/spectral/SpectralSupport.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace zentor
{

class SpectralFraming : public Trunel, public ClockListener
{
public:
    enum Parameters
    {
        ParameterWindowType = 0,
        ParameterReset = 1
    };

    void parameterUpdate(int32_t id, Parameter* parameter) override;
    void initialize() override;
    void preDSPInfoChanged() override;
    void postDSPInfoChanged() override;
    void start() override;
    void channelConnectionChange(int32_t direction, int32_t index, bool disconnected) override;

    // For tests: the framing has started and not been cleared since.
    bool isRunning() const { return running; }

protected:
    // audioDirection: the side of the audio channel (input for the FFT);
    // the frequency and magnitude channels are on the other side. Declares
    // the channels, the window and the reset.
    SpectralFraming(const char* name, int32_t audioDirection);
    // The derived destructor's first step: leaves the clock, then frees the
    // buffers, which no tick touches any more.
    void closeDown()
    {
        clock.leave(*this);
        freeBuffers();
    }

    // The transform and the arrays for the settings, the state cleared;
    // false, with nothing kept, without settings or when an array cannot be
    // made.
    bool allocateBuffers();
    void freeBuffers();
    // The arrays for frames of n samples and their bins.
    virtual bool allocateArrays(size_t n, size_t bins) = 0;
    virtual void freeArrays() = 0;
    virtual void clearState() = 0;

    // Takes the instance's transform for the settings and a scratch buffer
    // for it; none when its length is not the frame size.
    void takeTransform(const DSPInfo* dsp);
    void freeTransform();
    // The start of tick: a pending reset clears; false when the module did
    // not run in the previous cycle (cleared if it was running) or has no
    // settings, and the tick ends there.
    bool tickContinues(uint64_t position);

    ClockRegistration clock;
    std::atomic<int32_t> windowIndex{DSPWindowHann};
    std::atomic<bool> resetPending{false};
    FFTReal* transform = nullptr;
    float* scratch = nullptr;
    int32_t frameCounter = 0;
    bool aligned = false;
    bool running = false;
    uint64_t lastCycleStamp = 0;

private:
    void declareWindowAndReset();

    const int32_t audioDirection;
};

} // namespace zentor
