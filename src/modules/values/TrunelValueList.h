#pragma once
// The value list: steps through the list typed in "Values" on triggers (an
// input sample of exactly 1.0): "next" moves on and wraps to the first entry,
// "previous" moves back and wraps to the last, "reset" goes to the first;
// when several trigger on one sample, reset wins over next, next over
// previous. The entry at the position goes out on every sample (0.0 for an
// empty list or a position past its end). The second variant also sends the
// position, the length and a pulse on every wrap (a reset counts as one).
//
// With "Save position" on, the position survives a stop, a saved patch
// (custom data "position") and a preset change. A position restored at or
// past the end of the list reads 0.0; next wraps from there to the first
// entry and previous goes to the last.
//
// Threads: as ValueListBase; process writes the position and the held
// outputs under the lock, preSave reads the position without it.

#include "modules/values/ValueListBase.h"

#include <atomic>
#include <cstdint>

namespace zentor
{

class TrunelValueList : public ValueListBase
{
public:
    enum Parameters
    {
        ParameterValues = 0,
        ParameterSavePosition = 1,
        ParameterUseShuffled = 2,
        ParameterShuffle = 3,
        ParameterShuffledVersion = 4
    };
    enum Inputs
    {
        InputNext = 0,
        InputReset = 1,
        InputPrevious = 2
    };
    enum Outputs
    {
        OutputValue = 0,
        OutputIndex = 1,
        OutputTotal = 2,
        OutputWrap = 3
    };
    static constexpr char kPositionKey[] = "position";

    // The second variant has the index, length and wraparound outputs.
    TrunelValueList(bool secondVariant, int unused = 0);

    void nameChannels() override;
    // Processing thread.
    void process() override;
    // GUI thread.
    void stop() override;
    void preSave() override;
    void postLoad() override;
    void storePreset() override;
    void setPreset(int32_t index) override;

    uint64_t getPosition() const { return position.load(std::memory_order_relaxed); }

private:
    void listChanged() override;
    void fillHeldOutputs(uint32_t frames);

    bool secondVariant;
    std::atomic<bool> savePosition{false};
    std::atomic<uint64_t> position{0};
    float heldValue = 0.0f;
    uint64_t heldLength = 0;
};

} // namespace zentor
