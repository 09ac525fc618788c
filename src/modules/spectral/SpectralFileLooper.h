#pragma once
// The spectral file looper: plays the frames of a phase-vocoder file of the
// media pool as a frequency and a magnitude stream, one file frame per hop,
// in step with the instance's analysis frames. Every alignment (each block
// starting on a multiple of N) starts the file again at its first frame.
// A file without frames plays as none.
//
// Threads: the choice runs on the thread that sets "PVOC File" (the pool's
// lookups are the GUI thread's) and hands the file over by one atomic
// exchange of the pending pointer; process, or idle on the GUI thread when
// the module has not run for more than a block, takes it by another. The
// idle never changes the player while tick or process do: each takes the
// player first (an atomic flag); process plays silence, and tick leaves
// the alignment, in the rare block the idle holds it.

#include "engine_records/ClockListener.h"
#include "foundation/IdleListeners.h"
#include "media/MediaPool.h"
#include "model/editors/IdleSubscription.h"
#include "model/module/Trunel.h"
#include "modules/common/ClockRegistration.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace zentor
{

class PVOCFile;

class SpectralFileLooper : public Trunel,
                           public MediaPoolUser,
                           public ClockListener,
                           public NonGuiIdleListener
{
public:
    enum Parameters
    {
        ParameterPVOCFile = 0,
        ParameterMediaPoolShortcut = 1
    };
    static const char* const kNoFile;

    SpectralFileLooper();
    ~SpectralFileLooper() override;

    void parameterUpdate(int32_t id, Parameter* parameter) override;
    void initialize() override;
    void preDSPInfoChanged() override;
    void postDSPInfoChanged() override;
    void start() override;
    void channelConnectionChange(int32_t direction, int32_t index, bool disconnected) override;
    // Processing thread.
    void tick(uint64_t samplePosition, bool beforeBlock) override;
    void process() override;
    // GUI thread.
    void onIdle() override;

    void mediaFileLoaded(const std::string& path, const std::string& name) override;
    void mediaFileUnloaded(const std::string& path, const std::string& name) override;

    // For tests: the file being played, null when none.
    const PVOCFile* currentFile() const { return current; }

private:
    // The pending pointer's value for "no file chosen"; never read through.
    static PVOCFile* noFile();

    void selectFile();
    // Makes the pending file current; the caller holds the player.
    void applyPending(PVOCFile* taken);
    void clearPosition();
    void release(PVOCFile* file);

    ClockRegistration clock;
    Parameter* fileChoice = nullptr;
    // Null: nothing pending; noFile(): none was chosen.
    std::atomic<PVOCFile*> pending{nullptr};
    std::atomic<bool> playerBusy{false};
    // The player: processing thread (or idle while it holds the player).
    PVOCFile* current = nullptr;
    int32_t frameCount = 0;
    float* const* amplitudes = nullptr;
    float* const* frequencies = nullptr;
    int32_t binsCopied = 0;
    int32_t filePosition = 0;
    int64_t sampleCounter = 0;
    int64_t frameCounter = 0;
    bool aligned = false;
    bool running = false;
    std::atomic<uint64_t> lastCycleStamp{0};
    NonGuiIdleSubscription idle;
};

} // namespace zentor
