#pragma once
// The DSP settings under which one running instance (or the group inside a
// DSP adapter) processes: sample rate, block size, FFT size and overlap,
// every value derived from them that the audio path needs, and shared
// read-only tables (five analysis windows, the fade curve, bin frequencies
// and phase advances, zeroed blocks).
//
// The constructor is the whole behaviour: it accepts each requested value
// from a fixed list or falls back, computes the derived values and tables
// once and logs what it uses. Afterwards only `offline` changes (written by
// the instance on the GUI thread), so modules read the record on any thread
// without a lock. Built on the GUI thread; owned by whoever built it. A
// module's pointer stays valid until its resetDSPInfo has been given the
// replacement.

#include <atomic>
#include <cstdint>
#include <vector>

class FFTReal;

namespace zentor
{

class Clock;

// The order of DSPInfo::windows, by which modules select a window.
enum DSPWindow
{
    DSPWindowRectangular = 0,
    DSPWindowTriangular = 1,
    DSPWindowHamming = 2,
    DSPWindowHann = 3,
    DSPWindowBlackman = 4,
    DSPWindowCount = 5
};

class DSPInfo
{
public:
    // ownObjects makes ownFFT (of fftSize) and ownClock: a DSP adapter's
    // record asks for them, the instance's does not. Logs
    // "DSPInfo buffersize:<n> NOT a native size" for a rounded block size,
    // the vector line for blocks below 4 frames, and the four "Using ..." lines.
    DSPInfo(int sampleRate, int blockSize, int fftSize, unsigned overlap, int higherPrecisionFFT,
            bool ownObjects);
    virtual ~DSPInfo();
    DSPInfo(const DSPInfo&) = delete;
    DSPInfo& operator=(const DSPInfo&) = delete;

    // The native block sizes 1, 2, 4, ..., 65536.
    static void nativeBlockSizes(std::vector<int>& sizes);
    // The sample rates offered for DSP adapters (the constructor also accepts 400).
    static void listedSampleRates(std::vector<int>& rates);

    double sampleRate = 44100.0;
    uint32_t sampleRateInt = 44100;
    double samplePeriod = 0.0;
    double samplesPerMs = 0.0;
    uint32_t blockSize = 0;
    // blockSize 32-bit floats in bytes.
    uint32_t blockBytes = 0;
    double blockSeconds = 0.0;
    double blockInverse = 0.0;
    double nyquist = 0.0;
    float nyquistFloat = 0.0f;
    // Frames of a processing-mode fade, about 6 ms.
    uint32_t fadeLength = 0;
    // The accepted FFT size, enlarged to blockSize when that is larger.
    uint32_t fftSize = 0;
    uint32_t bins = 0;
    uint32_t binBytes = 0;
    uint32_t overlap = 0;
    // Spectral frames per block, at least 1.
    uint32_t framesPerBlock = 0;
    // 1: the FFT modules take their scalar path instead of their vector path.
    int32_t higherPrecisionFFT = 0;
    // 1 while the instance processes offline; written only by the instance.
    std::atomic<int32_t> offline{0};
    // Centre frequency of each bin.
    float* binFrequencies = nullptr;
    // Expected phase advance of each bin over one hop (fftSize / overlap frames).
    float* binPhaseAdvance = nullptr;
    // fftSize entries each, in DSPWindow order.
    float* windows[DSPWindowCount] = {};
    // Quarter sine of fadeLength entries, rising from 0.
    double* fadeCurve = nullptr;
    // Table phase increment per hertz for tables of 512 and 65536 entries.
    float phaseStep512 = 0.0f;
    double phaseStep512Double = 0.0;
    float phaseStep65536 = 0.0f;
    // The process's vector-capability flags, all false for blocks below 4
    // frames; the second allows four-frames-at-a-time code paths.
    bool vectorFlags[4] = {};
    // Zeroed, never written: blockSize and bins floats.
    float* silentBlock = nullptr;
    float* silentBins = nullptr;
    // Only with ownObjects, else null; owned.
    FFTReal* ownFFT = nullptr;
    Clock* ownClock = nullptr;

private:
    void freeTables();
};

} // namespace zentor
