#pragma once
// The spectral freeze: on a trigger (or when the audio gate opens) it
// captures the block's spectral frames and outputs them in place of the
// live input for as long as the gate stays open, frequencies and magnitudes
// each on their own switch. "Save" writes the latest capture to a
// phase-vocoder analysis file and asks the GUI thread to load it into the
// media pool.
//
// Threads: process runs on the processing thread and is the only writer of
// the captures; the save runs in handleCommand on the GUI thread. Captures
// go to three slots of both kinds: process writes a slot that is neither
// the published one nor the one a save holds, then publishes it, so a save
// reads one whole capture while the next is taken. The switches are
// mirrored into atomics on whichever thread set them.

#include "model/module/Trunel.h"
#include "modules/spectral/SpectralSupport.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace zentor
{

class SpectralFreeze : public Trunel
{
public:
    enum Parameters
    {
        ParameterFreezeFrequencies = 0,
        ParameterFreezeMagnitudes = 1,
        ParameterForceGate = 2,
        ParameterFile = 3,
        ParameterSave = 4,
        ParameterNeverOverwrite = 5
    };

    static constexpr char kSaveCommand[] = "SF_saveFile";
    static constexpr char kFileMethod[] = "filename_set";

    SpectralFreeze();

    void nameChannels() override;
    void parameterUpdate(int32_t id, Parameter* parameter) override;
    void initialize() override;
    void postDSPInfoChanged() override;
    // Processing thread.
    void process() override;
    // GUI thread.
    bool handleCommand(const std::string& command, const std::string& argument) override;

    void getOSCMethods(std::vector<std::string>& methods) override;
    bool getOSCMethodDescription(const std::string& method, std::string& help) override;
    // OSC thread: "filename_set" takes a path inside the recordings folder.
    void oscCallback(const std::string& address, const OSCArgumentList& arguments) override;

    // The path the save writes to for the text of "PVOC File": with never
    // overwrite and a file there, the stem (up to the file name's last
    // ".") + "_" + stamp + "." + extension ("pv" when the name has no ".").
    static std::string savePath(const std::string& file, bool neverOverwrite, const std::string& stamp);

    // For tests: the path of the last file written, empty when none.
    const std::string& lastSavedPath() const { return savedPath; }

private:
    static constexpr int32_t kSlots = 3;

    // A slot's frames of both kinds, inside captureStore.
    struct Capture
    {
        float* magnitudes = nullptr;
        float* frequencies = nullptr;
    };

    bool allocateCaptures();
    // The slot that is neither published nor held by a save.
    int32_t freeSlot() const;
    // Copies the published capture (GUI thread).
    void copyPublished(std::vector<float>& magnitudes, std::vector<float>& frequencies);
    // Writes the file through a replacing file; false, the previous file as
    // it was, when it fails.
    bool writeFile(const std::string& path, const std::vector<float>& magnitudes,
                   const std::vector<float>& frequencies) const;
    void save();

    std::atomic<bool> freezeFrequencies{true};
    std::atomic<bool> freezeMagnitudes{true};
    std::atomic<bool> forceGate{false};
    std::atomic<bool> neverOverwrite{false};
    // Processing thread only.
    bool frequenciesFrozen = false;
    bool magnitudesFrozen = false;
    bool gate = false;
    bool saveEnabled = false;

    // Every slot's magnitudes and frequencies, one after the other.
    AlignedArray<float> captureStore;
    Capture captures[kSlots];
    // The slot of the latest capture (a capture of one kind copies the
    // other kind's frames of the slot before) and the slot a save reads,
    // -1 when none.
    std::atomic<int32_t> published{0};
    std::atomic<int32_t> held{-1};
    uint32_t capturedFrames = 0;
    uint32_t capturedBins = 0;
    std::string savedPath;
};

} // namespace zentor
