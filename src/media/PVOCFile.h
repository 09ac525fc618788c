#pragma once
// A phase-vocoder analysis file (".pv") as the media pool holds it: the
// frames of the analysis, each as bin amplitudes (divided by the frame size
// N) and bin frequencies in Hz, for bins 0 to N/2 - 1. It reads the CSound
// phase-vocoder layout (a 56-byte header, then frames of N/2 + 1 float
// pairs) and the same layout with SoundHack's magic number, in either byte
// order, and PVOC-EX files (RIFF "WAVE": a WAVE_FORMAT_EXTENSIBLE "fmt "
// chunk of the PVOC-EX sub-format holding the analysis block, then "data"
// of frames of nAnalysisBins float pairs). PVOC-EX amplitudes are stored
// normalised to the frame and are kept as they are; of several channels
// the first is read. Loaded once on the thread that loads it into the
// pool; afterwards only read, without a lock.
//
// Every header field the frames depend on is checked: a frame size or
// bytes per frame of 0 or less, a data size or chunk past the file, frames
// reaching past the data or arrays above kMaxValues floats refuse the file
// with an error line naming the field.

#include "media/MediaFile.h"

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace zentor
{

class PVOCFile : public MediaFile
{
public:
    static constexpr int32_t kHeaderBytes = 56;
    static constexpr int32_t kCSoundMagic = 517730;
    // The number whose big-endian bytes read "Vunt".
    static constexpr int32_t kSoundHackMagic = 0x56756E74;
    static constexpr int64_t kMaxValues = int64_t(1) << 26;

    explicit PVOCFile(std::string path);
    ~PVOCFile() override;
    PVOCFile(const PVOCFile&) = delete;
    PVOCFile& operator=(const PVOCFile&) = delete;

    // Reads the whole file; true with no frames for an empty path.
    bool load();

    const std::string& getPath() const { return path; }
    float getSampleRate() const { return sampleRate; }
    int32_t getNumFrames() const { return numFrames; }
    int32_t getFFTSize() const { return fftSize; }
    // One array of getFFTSize() / 2 values per frame.
    float* const* getAmplitudes() const { return amplitudeFrames.data(); }
    float* const* getFrequencies() const { return frequencyFrames.data(); }

    static void getInfoColumns(std::vector<std::string>& columns);
    void getInfo(std::vector<MediaInfoRow>& rows) override;
    int32_t getType() const override { return 2; }

private:
    void release();
    bool loadPvocEx(std::istream& in, int64_t fileBytes);
    // The two arrays of frames x bins floats and their frame pointers.
    bool allocateFrames(int64_t frames, int64_t bins);

    std::string path;
    float sampleRate = 0.0f;
    int32_t numFrames = 0;
    int32_t fftSize = 0;
    float* amplitudes = nullptr;
    float* frequencies = nullptr;
    std::vector<float*> amplitudeFrames;
    std::vector<float*> frequencyFrames;
};

} // namespace zentor
