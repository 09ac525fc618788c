#pragma once
// Shared helpers of the media tests: the libraries the front loads, audio
// files written with libsndfile or sox, and reading a file back.

#include "support/TempFolder.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zentor::test
{

// libsndfile by soname and the test double of the second library.
std::string fakeKormPath(const std::string& variant = "");
// Makes a fresh front and loads libsndfile and the fake.
void loadStandardLibraries();

constexpr const char* kFrontCenter = "/usr/share/sounds/alsa/Front_Center.wav";

struct SoundData
{
    int32_t sampleRate = 0;
    int32_t channels = 0;
    int32_t format = 0;
    // Interleaved, as libsndfile's float reads give them.
    std::vector<float> samples;
    int64_t frames() const { return channels ? int64_t(samples.size()) / channels : 0; }
    // One channel, de-interleaved.
    std::vector<float> channel(int32_t index) const;
};

// Reads a whole file with the linked libsndfile; empty when it cannot.
SoundData readSound(const std::string& path);
// Writes interleaved floats as 16-bit WAV (or float WAV) with libsndfile.
void writeWav(const std::string& path, int32_t sampleRate, int32_t channels,
              const std::vector<float>& samples, bool floatSamples = false);
// A KTEST file of the fake: the header line and raw samples.
void writeKtest(const std::string& path, int32_t sampleRate, int32_t channels, int64_t frames, int32_t format,
                const std::vector<int16_t>& samples);
// Runs sox with the arguments; true when it succeeded.
bool runSox(const std::string& arguments);

// A phase-vocoder analysis file's header fields, as written.
struct PvocHeader
{
    int32_t magic = 517730;
    int32_t dataBytes = 0;
    int32_t dataFormat = 36;
    float sampleRate = 44100.0f;
    int32_t frameSize = 1024;
    int32_t frameBytes = 4104;
    int32_t frameFormat = 7;
    int32_t frequencyFormat = 1;
};
// The 56-byte header and the floats, every 4-byte field in the byte order asked.
std::vector<uint8_t> pvocBytes(const PvocHeader& header, const std::vector<float>& data, bool bigEndian);
void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes);

// A PVOC-EX file's fields, as written: "RIFF", "WAVE", an optional odd-sized
// "LIST" chunk, the 80-byte "fmt " chunk, then "data".
struct PvocExHeader
{
    uint16_t channels = 1;
    uint32_t sampleRate = 44100;
    bool pvocGuid = true;
    uint16_t wordFormat = 0;
    uint16_t analysisFormat = 0;
    uint32_t analysisBins = 5;
    // The data chunk's size field; -1 for the size of the floats.
    int64_t dataBytes = -1;
    bool listChunk = false;
    bool dataChunk = true;
};
std::vector<uint8_t> pvocExBytes(const PvocExHeader& header, const std::vector<float>& data);

} // namespace zentor::test
