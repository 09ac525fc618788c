#pragma once
// The audio matrices: every output is the sum, at unity gain, of the inputs
// whose crosspoint to it is on. With "Use fade windows" on, a crosspoint that
// switches fades in or out over the fade table of the DSP settings (L - 1
// samples on the table, unity from the L-th), counted across blocks; fade-in
// and fade-out gains of one position add up to 1.
//
//   AudioMatrix   the fixed 8 x 8 mono matrix; clears its 8 outputs each block.
//   AudioMatrix2  N x N, mono or stereo (pairs Left/Right, 2N ports a side);
//                 clears only the output ports it wrote since their last
//                 clearing, and every port after a block the base wrote
//                 itself (Mute, Bypass and the fades between modes).
//
// Threads. parameterUpdate writes a crosspoint's cell and its fade word (the
// fade's direction and position in one atomic word) on the thread that sets
// the parameter; process reads both once per crosspoint and block and moves
// the fade on only when nobody changed the word meanwhile, so a switch takes
// effect at the next block whole. Written flags and buffers are process's.

#include "model/module/ParallelRunner.h"
#include "modules/matrix/Matrix2.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace zentor
{

class AudioCrosspointMatrix : public Matrix2
{
public:
    // The id of "Use fade windows" is N * N.
    int32_t useFadesParameterId() const { return crosspoints; }
    int32_t fadeSwitchId() const override { return crosspoints; }

    void parameterUpdate(int32_t id, Parameter* parameter) override;
    void postDSPInfoChanged() override;
    void initialize() override;
    // Processing thread.
    void process() override;

    // For tests: the fade of a crosspoint, 1 fading in, -1 fading out, 0 none,
    // and the samples of it done.
    int32_t fadeState(int32_t input, int32_t output) const;
    int32_t fadePosition(int32_t input, int32_t output) const;

protected:
    AudioCrosspointMatrix(int32_t size, bool stereo, bool clearEveryBlock);

private:
    std::atomic<int32_t>& fadeWord(int32_t input, int32_t output) const
    {
        return fades[size_t(input) * size_t(size) + size_t(output)];
    }
    void cancelFades();
    // Whether every port is cleared this block: the base wrote the outputs
    // (mute, bypass, a fade between modes) since the last process.
    bool clearsEveryPort(uint32_t frames);
    // Input port `in` into output port `out` for one crosspoint: the first
    // contribution of the block writes the port, later ones add to it.
    void route(int32_t in, int32_t out, int32_t cellValue, int32_t word, bool useFadeWindows, uint32_t frames,
               bool vector);

    // Processing thread: the crosspoints that are on, read from the grid
    // again whenever its version moved, with the input ports of each output
    // port in the order the crosspoints are walked; a block without fades
    // walks them alone.
    void readRoutes();
    // A block without fades, one pass over each output port; false (nothing
    // written) when an input reads one of the outputs, whose order of
    // writing then matters.
    bool sumPorts(uint32_t frames, bool vector, bool clearAll);

    // What a block reads first, together.
    const bool clearEveryBlock;
    std::atomic<bool> useFadeWindows{false};
    // Processing thread: blocks that still clear every port because the base
    // wrote them, and whether the routes were read since the grid moved.
    bool lastRanOutsideProcessing = false;
    bool routesRead = false;
    uint32_t fullClears = 0;
    uint32_t routesVersion = 0;
    uint32_t routeCount = 0;
    CycleStamp lastProcessed = Trunel::kNeverRan;
    // Per crosspoint on, its input (high half) and output (low half); room
    // for every crosspoint, so that reading them never allocates.
    std::unique_ptr<uint32_t[]> routes;
    // Per output port p, its input ports from entry starts[p] to entry
    // starts[p + 1] - 1: the ports + 1 starts, then the entries (room for
    // every crosspoint's channels).
    std::unique_ptr<uint32_t[]> portInputs;
    // Per output port: bit 0 reached in the block under way, bit 1 received
    // samples since its last clearing.
    std::unique_ptr<uint8_t[]> portFlags;
    std::unique_ptr<std::atomic<int32_t>[]> fades;
};

class AudioMatrix final : public AudioCrosspointMatrix
{
public:
    AudioMatrix();
};

class AudioMatrix2 final : public AudioCrosspointMatrix
{
public:
    explicit AudioMatrix2(int size, bool stereo = false);
    void nameChannels() override;
};

} // namespace zentor
