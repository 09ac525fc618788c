#pragma once
// An audio file held whole in memory as 32-bit floats, one stretch per
// channel in one aligned block: 2 guard samples (the last two frames), the
// frames, then 39 guard samples repeating the first frames (sample k modulo
// frames), so interpolating and looping readers may run a little past either
// end without a test. The guards are filled only for 8 frames or more.
// It carries the file's loop information and lends its samples to waveform
// views as an AudioDataProvider. Recorders write through the same class.
//
// No lock: the pool loads a file on the GUI thread and afterwards only reads
// it, so any number of readers share the samples; a file being written
// belongs to one recorder. All file access goes through the audio-file
// library front (media/KormFactory.h).

#include "media/AudioDataProvider.h"
#include "media/AudioFileInfo.h"
#include "media/MediaFile.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zentor
{

// Copied as one block by the looper: the order and widths are fixed.
struct LoopInfo
{
    int32_t timeSigNum = 4;
    int32_t timeSigDen = 4;
    double numBeats = 4.0;
    double bpm = 120.0;
    uint8_t rootKey = 255;
    bool looping = false;
    int32_t loopStart = 0;
    int32_t loopEnd = 1;
};

class ZxAudioFile : public MediaFile, public AudioDataProvider
{
public:
    static constexpr uint32_t kMaxChannels = 32;
    static constexpr int64_t kGuardsBefore = 2;
    static constexpr int64_t kGuardsAfter = 39;
    static constexpr int64_t kChunkFrames = 32768;
    // Files of this many frames or more show a progress window while loading.
    static constexpr int64_t kProgressFrames = 196608;
    // The largest sample memory a load may ask for, in megabytes.
    static constexpr char kMemoryLimitSetting[] = "DiskIO.maxLoadMegabytes";
    static constexpr int32_t kDefaultMemoryLimitMegabytes = 1024;
    // The largest sample memory of all the media pool's audio files together.
    static constexpr char kPoolMemoryLimitSetting[] = "DiskIO.maxMediaMegabytes";
    static constexpr int32_t kDefaultPoolMemoryLimitMegabytes = 4096;

    // No file access; closed, no samples, loop defaults.
    explicit ZxAudioFile(std::string path);
    // The pool's door for samples made in memory (every channel as long as
    // the first, at most 32), laid out and guarded as a load would.
    ZxAudioFile(std::string path, double sampleRate, std::vector<std::vector<float>> channels);
    // Closes the file when open and frees the samples.
    ~ZxAudioFile() override;

    // Opens through the front and reads the format and the loop information;
    // false, without a log line, for a missing path. A frame count the header
    // lacks or has wrong is found by reading the file (with a progress
    // window when that takes long).
    bool openForReading();
    // Reads every frame into memory: the frames read, or -1 when the memory
    // is refused (above the limit setting, or not to be had) or the user
    // cancels the progress window.
    int32_t internalizeIEEE();
    // internalizeIEEE, then close. Returns TRUE WHEN READING FAILED (-1) and
    // false on success: the media pool relies on this sense.
    bool loadIntoMemory();
    // Closes the front's handle; the samples stay. The front's result.
    bool close();

    // Creates the file: the container from the extension (aiff/aif, wav,
    // flac, w64; anything else fails before the file is made), a WAV header extensible for wavKind 2, or
    // wavKind 1 at 24 bits and up or above 2 channels; 16, 24 or 32 (float)
    // bits, FLAC's 32 bits becoming 24; integer files clip samples beyond -1 .. 1.
    bool openForWriting(int32_t sampleRate, int32_t bits, int32_t channels, int32_t wavKind);
    // Appends count interleaved frames; the frames written, 0 after a failure.
    int64_t write(const float* frames, int64_t count);

    int32_t getSampleRate() const { return info.sampleRate; }
    const std::string& getPath() const { return path; }
    const LoopInfo& getLoopInfo() const { return loopInfo; }
    bool isOpen() const { return open; }
    // The format code: container in the upper bits, encoding in the low 16.
    int32_t getFormat() const { return info.format; }
    // The bit depth of the last openForWriting, after the FLAC adjustment.
    int32_t getWriteBits() const { return writeBits; }

    uint32_t getNumFrames() const override;
    uint32_t getNumChannels() const override;
    // The first real sample of the channel; null beyond getNumChannels.
    const float* getChannelData(uint32_t channel) const override;

    static void getInfoColumns(std::vector<std::string>& columns);
    void getInfo(std::vector<MediaInfoRow>& rows) override;
    int32_t getType() const override { return 0; }
    // Why the last load was refused (the memory limit); empty otherwise.
    const std::string& getLoadError() const { return loadError; }
    // The limit setting in bytes.
    static uint64_t memoryLimitBytes();
    // The pool's limit setting in bytes.
    static uint64_t poolMemoryLimitBytes();
    // What the media pool has room for; a load needing more is refused as
    // one above the limit setting is.
    void limitMemoryTo(uint64_t bytes) { poolRoom = bytes; }
    // The sample memory held now.
    uint64_t sampleBytes() const { return heldBytes; }

private:
    bool allocateSamples(int64_t frames, uint32_t channels);
    void fillGuards();
    void freeSamples();

    std::string path;
    bool open = false;
    AudioFileHandle* handle = nullptr;
    AudioFileInfo info;
    float* samples = nullptr;
    std::vector<float*> stretches;
    float* channelData[kMaxChannels] = {};
    uint32_t keptChannels = 0;
    int32_t writeBits = 0;
    LoopInfo loopInfo;
    std::string loadError;
    uint64_t poolRoom = UINT64_MAX;
    uint64_t heldBytes = 0;
};

} // namespace zentor
