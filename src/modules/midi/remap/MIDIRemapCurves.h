#pragma once
// The curve remappers: a value byte reshaped through a 128-point curve, one
// parameter per point, drawn in the curve editor.
//
//   MIDICCValueRemapper: the value of every control change;
//   MIDINoteVelocityRemapper, mode 0: the velocity of note-ons above 0 (a
//   point of 0 is kept as 1, so a note-on never becomes a note-off); mode 1:
//   the release velocity of note-offs (0x80 to 0x8F).
//
// A point keeps its value truncated toward zero. A value byte of 128 or more
// has no point and passes unchanged without a table read.
//
// parameterUpdate runs on the thread that changed a point, process on the
// processing thread; the curve is relaxed atomics, no lock.

#include "modules/midi/remap/MIDIRemapBase.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace zentor
{

class MIDICurveRemapper : public MIDIRemapper
{
public:
    static constexpr int32_t kPoints = 128;

    void parameterUpdate(int32_t id, Parameter* parameter) override;
    // The curve editor, through the module-panel factory; the generic panel
    // without one.
    ContainedGUI* createGUI(wxWindow* window) override;

    // For tests: the point as process reads it.
    uint8_t curvePoint(int32_t index) const { return curve[size_t(index)].load(std::memory_order_relaxed); }

protected:
    // Points named "<pointName> %3d"; a point of 0 kept as 1 when zeroIsOne.
    MIDICurveRemapper(const char* pointName, bool zeroIsOne);

    // data 2 of the copies of events for which `changes` holds.
    template <typename Changes> void reshape(Changes changes);

private:
    void store(int32_t index, int32_t value);

    bool zeroIsOne;
    std::array<std::atomic<uint8_t>, kPoints> curve;
};

class MIDICCValueRemapper : public MIDICurveRemapper
{
public:
    MIDICCValueRemapper();
    void process() override;
};

class MIDINoteVelocityRemapper : public MIDICurveRemapper
{
public:
    // 0 note-on velocities, 1 note-off velocities.
    explicit MIDINoteVelocityRemapper(int32_t mode = 0);
    void process() override;

    int32_t getMode() const { return mode; }

private:
    const int32_t mode;
};

} // namespace zentor
