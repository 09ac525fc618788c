/*
 * Declares a binary record shared with separately built code and has the compiler check each
 * field's offset, so that a reordered, resized or inserted field stops the build. The flags field
 * says which of the other fields hold meaningful values, so a reader tests the matching bit before
 * using one.
 */
#pragma once
// The time-information record of the VST 2 plug-in interface, laid out
// byte for byte as plug-ins and hosts exchange it: eight doubles, then six
// 32-bit integers, 88 bytes with no padding.

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace zentor
{

struct VstTimeInfo
{
    double samplePos;
    double sampleRate;
    double nanoSeconds;
    // Musical positions count quarter notes, not samples: at a steady tempo of 120 and 48000 Hz,
    // sample 24000 lies at 1.0.
    double ppqPos;
    double tempo;
    double barStartPos;
    double cycleStartPos;
    double cycleEndPos;
    int32_t timeSigNumerator;
    int32_t timeSigDenominator;
    int32_t smpteOffset;
    int32_t smpteFrameRate;
    int32_t samplesToNextClock;
    int32_t flags;
};

// Bits of VstTimeInfo::flags.
enum VstTimeInfoFlags : int32_t
{
    // The low three bits describe the transport, while those from bit 8 up mark fields as filled
    // in. Playing with a valid position and tempo is 2 + 512 + 1024 = 1538.
    kVstTransportChanged = 1,
    kVstTransportPlaying = 1 << 1,
    kVstTransportCycleActive = 1 << 2,
    kVstNanosValid = 1 << 8,
    kVstPpqPosValid = 1 << 9,
    kVstTempoValid = 1 << 10,
    kVstBarsValid = 1 << 11,
    kVstCyclePosValid = 1 << 12,
    kVstTimeSigValid = 1 << 13,
    kVstSmpteValid = 1 << 14,
    kVstClockValid = 1 << 15
};

// Standard layout is what makes the offsetof checks below well defined; trivial copying lets the
// record be passed as raw bytes.
static_assert(std::is_standard_layout<VstTimeInfo>::value && std::is_trivially_copyable<VstTimeInfo>::value,
              "VstTimeInfo is a plain record");
// Eight doubles take 64 bytes and six integers 24, which leaves no room for padding.
static_assert(sizeof(VstTimeInfo) == 88, "VstTimeInfo layout");
static_assert(offsetof(VstTimeInfo, samplePos) == 0, "VstTimeInfo layout");
static_assert(offsetof(VstTimeInfo, sampleRate) == 8, "VstTimeInfo layout");
static_assert(offsetof(VstTimeInfo, nanoSeconds) == 16, "VstTimeInfo layout");
static_assert(offsetof(VstTimeInfo, ppqPos) == 24, "VstTimeInfo layout");
static_assert(offsetof(VstTimeInfo, tempo) == 32, "VstTimeInfo layout");
static_assert(offsetof(VstTimeInfo, barStartPos) == 40, "VstTimeInfo layout");
static_assert(offsetof(VstTimeInfo, cycleStartPos) == 48, "VstTimeInfo layout");
static_assert(offsetof(VstTimeInfo, cycleEndPos) == 56, "VstTimeInfo layout");
static_assert(offsetof(VstTimeInfo, timeSigNumerator) == 64, "VstTimeInfo layout");
static_assert(offsetof(VstTimeInfo, timeSigDenominator) == 68, "VstTimeInfo layout");
static_assert(offsetof(VstTimeInfo, smpteOffset) == 72, "VstTimeInfo layout");
static_assert(offsetof(VstTimeInfo, smpteFrameRate) == 76, "VstTimeInfo layout");
static_assert(offsetof(VstTimeInfo, samplesToNextClock) == 80, "VstTimeInfo layout");
static_assert(offsetof(VstTimeInfo, flags) == 84, "VstTimeInfo layout");

} // namespace zentor
