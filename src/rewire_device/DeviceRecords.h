/*
 * Plain structs, bit-field helpers and C declarations through which a mixer and this library read
 * each other's memory directly. Pointers to the records go into the RWDEF functions, so a field's
 * place in memory is part of the contract, not an internal detail. Channel sets travel as bit
 * fields, which the inline helpers write and test. The assertions compare the compiled layout with
 * the expected offsets, so an asserted field that moves stops the build instead of misreading data
 * at run time.
 */
#pragma once
// The records a mixer exchanges with the device library through its 16
// entry points. Records without pointers keep the byte offsets of the 32-bit
// interface; the two drive records carry pointers and are laid out for
// 64-bit processes (natural alignment). Every offset is asserted.
//
// Bit fields are arrays of 32-bit words: bit i is bit (i % 32) of word i / 32.

#include <cstddef>
#include <cstdint>

namespace zentor::rewire
{

// Sizes the name table, the channel bit fields and the buffer array alike, so a new value moves
// the fields after them and trips the assertions below.
constexpr int kMaxChannels = 256;
constexpr int kNameLength = 32;

struct OpenRecord
{
    int32_t structSize;
    int32_t reserved;
    int32_t sampleRate;
    int32_t maxBlockSize;
};

struct AudioInfoRecord
{
    int32_t structSize;
    int32_t sampleRate;
    int32_t maxBlockSize;
};

// The offsets add up without padding: 4 + 32 puts channelCount at 36, the names start at 40 and
// take 256 * 32 = 8192 bytes, so channelAvailable lands at 8232.
struct DeviceInfoRecord
{
    int32_t structSize;
    char name[kNameLength];
    int32_t channelCount;
    char channelNames[kMaxChannels][kNameLength];
    uint32_t channelAvailable[kMaxChannels / 32];
    // One bit for every two channels: 256 / 64 gives 4 words, or 128 bits, half the size of
    // channelAvailable.
    uint32_t stereoPairs[kMaxChannels / 64];
    int32_t maxBlockSize;
    int32_t version;
};

struct EventInfoRecord
{
    int32_t structSize;
    uint32_t usedBuses[8];
};

struct BusInfoRecord
{
    int32_t structSize;
    uint32_t usedChannels;
    char name[kNameLength];
};

struct ChannelInfoRecord
{
    int32_t structSize;
    int32_t reserved[4];
    uint32_t controllers[4];
    char name[kNameLength];
};

struct NoteInfoRecord
{
    int32_t structSize;
    uint8_t flag;
    // Fills the record to 8 bytes by name, so no hidden padding follows flag.
    uint8_t reserved[3];
};

struct EventTarget
{
    uint16_t bus;
    uint16_t channel;
};

constexpr uint16_t kEventTypeMIDI = 10;
constexpr uint16_t kEventTypeTargetsChanged = 101;

// 24 bytes with no hidden padding, which is also the step between elements of the event arrays.
// The fields before target take 2 + 2 + 4 + 4 = 12 bytes.
struct ReWireEvent
{
    uint16_t type;
    uint16_t reserved2;
    int32_t frameOffset;
    int32_t reserved8;
    EventTarget target;
    uint16_t kind;
    uint16_t data1;
    uint16_t data2;
    uint16_t reserved22;
};

// Six 32-bit words fill 24 bytes, which leaves the events pointer on an 8-byte boundary. The 32
// bytes of requestedChannels then end at 64, and 256 pointers of 8 bytes put songPosition at 64 +
// 2048 = 2112.
struct DriveAudioInput
{
    int32_t structSize;
    int32_t reserved4;
    int32_t reserved8;
    int32_t eventCount;
    int32_t eventCapacity;
    int32_t reserved20;
    const ReWireEvent* events;
    uint32_t requestedChannels[kMaxChannels / 32];
    float* buffers[kMaxChannels];
    int32_t songPosition; // 1/15360 quarter note
    int32_t framesToRender;
    int32_t playMode;
    // 120 BPM is stored as 120000.
    uint32_t tempo; // 1/1000 BPM
    int32_t timeSigNumerator;
    int32_t timeSigDenominator;
    int32_t loopStart;
    int32_t loopEnd;
    uint8_t loopOn;
    uint8_t reserved2145[7];
};

struct DriveAudioOutput
{
    int32_t structSize;
    int32_t reserved4;
    int32_t reserved8;
    int32_t eventCount;
    // How many events the array holds; the library never writes past it.
    int32_t eventCapacity;
    int32_t reserved20;
    ReWireEvent* events;
    uint32_t servedChannels[kMaxChannels / 32];
};

static_assert(offsetof(OpenRecord, sampleRate) == 8 && offsetof(OpenRecord, maxBlockSize) == 12);
static_assert(offsetof(AudioInfoRecord, sampleRate) == 4 && offsetof(AudioInfoRecord, maxBlockSize) == 8);
static_assert(offsetof(DeviceInfoRecord, name) == 4);
static_assert(offsetof(DeviceInfoRecord, channelCount) == 36);
static_assert(offsetof(DeviceInfoRecord, channelNames) == 40);
static_assert(offsetof(DeviceInfoRecord, channelAvailable) == 8232);
static_assert(offsetof(DeviceInfoRecord, stereoPairs) == 8264);
static_assert(offsetof(DeviceInfoRecord, maxBlockSize) == 8280);
static_assert(offsetof(DeviceInfoRecord, version) == 8284);
static_assert(offsetof(EventInfoRecord, usedBuses) == 4);
static_assert(offsetof(BusInfoRecord, usedChannels) == 4 && offsetof(BusInfoRecord, name) == 8);
static_assert(offsetof(ChannelInfoRecord, controllers) == 20 && offsetof(ChannelInfoRecord, name) == 36);
static_assert(offsetof(NoteInfoRecord, flag) == 4);
static_assert(sizeof(EventTarget) == 4);
static_assert(sizeof(ReWireEvent) == 24);
static_assert(offsetof(ReWireEvent, frameOffset) == 4);
static_assert(offsetof(ReWireEvent, target) == 12);
static_assert(offsetof(ReWireEvent, kind) == 16);
static_assert(offsetof(ReWireEvent, data1) == 18);
static_assert(offsetof(ReWireEvent, data2) == 20);
// With 4-byte pointers requestedChannels would start at 28 instead of 32, and the fields after it
// would shift too.
static_assert(sizeof(void*) == 8, "the drive records are laid out for 64-bit processes");
static_assert(offsetof(DriveAudioInput, eventCount) == 12);
static_assert(offsetof(DriveAudioInput, events) == 24);
static_assert(offsetof(DriveAudioInput, requestedChannels) == 32);
static_assert(offsetof(DriveAudioInput, buffers) == 64);
static_assert(offsetof(DriveAudioInput, songPosition) == 2112);
static_assert(offsetof(DriveAudioInput, framesToRender) == 2116);
static_assert(offsetof(DriveAudioInput, playMode) == 2120);
static_assert(offsetof(DriveAudioInput, tempo) == 2124);
static_assert(offsetof(DriveAudioInput, timeSigNumerator) == 2128);
static_assert(offsetof(DriveAudioInput, timeSigDenominator) == 2132);
static_assert(offsetof(DriveAudioInput, loopStart) == 2136);
static_assert(offsetof(DriveAudioInput, loopEnd) == 2140);
static_assert(offsetof(DriveAudioInput, loopOn) == 2144);
static_assert(sizeof(DriveAudioInput) == 2152);
static_assert(offsetof(DriveAudioOutput, eventCount) == 12);
static_assert(offsetof(DriveAudioOutput, eventCapacity) == 16);
static_assert(offsetof(DriveAudioOutput, events) == 24);
static_assert(offsetof(DriveAudioOutput, servedChannels) == 32);
static_assert(sizeof(DriveAudioOutput) == 64);

// Index 37 sets bit 5 of word 1. The word is OR-ed, so bits already set stay set. The index must
// be non-negative and inside the field, because it is not checked here.
inline void setBitInField(uint32_t* field, int index)
{
    field[index / 32] |= 1u << (index % 32);
}

// Covers first to first + count - 1, so first 30 and count 4 set bits 30 to 33 across two words; a
// count of zero or less changes nothing.
inline void setBitRangeInField(uint32_t* field, int first, int count)
{
    for (int i = first; i < first + count; ++i)
        setBitInField(field, i);
}

inline bool isBitInFieldSet(const uint32_t* field, int index)
{
    return (field[index / 32] >> (index % 32)) & 1u;
}

} // namespace zentor::rewire

// C linkage keeps the plain function names, so a host can look the entry points up by name, and
// default visibility keeps them exported even when the library is built with hidden symbols.
#define TRUNEL_DEVICE_EXPORT extern "C" __attribute__((visibility("default")))

TRUNEL_DEVICE_EXPORT int32_t RWDEFOpenDevice(const zentor::rewire::OpenRecord* record);
TRUNEL_DEVICE_EXPORT void RWDEFCloseDevice();
TRUNEL_DEVICE_EXPORT void RWDEFGetDeviceNameAndVersion(int32_t* version, char* name);
TRUNEL_DEVICE_EXPORT void RWDEFGetDeviceInfo(zentor::rewire::DeviceInfoRecord* record);
TRUNEL_DEVICE_EXPORT void RWDEFGetEventInfo(zentor::rewire::EventInfoRecord* record);
TRUNEL_DEVICE_EXPORT void RWDEFGetEventBusInfo(uint16_t bus, zentor::rewire::BusInfoRecord* record);
TRUNEL_DEVICE_EXPORT void RWDEFGetEventChannelInfo(const zentor::rewire::EventTarget* target,
                                                   zentor::rewire::ChannelInfoRecord* record);
TRUNEL_DEVICE_EXPORT void RWDEFGetEventControllerInfo(const zentor::rewire::EventTarget* target,
                                                      uint16_t index, void* record);
TRUNEL_DEVICE_EXPORT void RWDEFGetEventNoteInfo(const zentor::rewire::EventTarget* target, uint16_t note,
                                                zentor::rewire::NoteInfoRecord* record);
TRUNEL_DEVICE_EXPORT void RWDEFSetAudioInfo(const zentor::rewire::AudioInfoRecord* record);
TRUNEL_DEVICE_EXPORT int32_t RWDEFLaunchPanelApp();
TRUNEL_DEVICE_EXPORT int32_t RWDEFIsPanelAppLaunched();
TRUNEL_DEVICE_EXPORT int32_t RWDEFQuitPanelApp();
TRUNEL_DEVICE_EXPORT int32_t RWDEFIsCloseOK();
TRUNEL_DEVICE_EXPORT void RWDEFIdle();
TRUNEL_DEVICE_EXPORT void RWDEFDriveAudio(const zentor::rewire::DriveAudioInput* input,
                                          zentor::rewire::DriveAudioOutput* output);
