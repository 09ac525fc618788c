#pragma once
// The program's whole contact with the outside link library in its mixer
// role: finding and loading the shared library, checking its version, looking
// up the twenty mixer entry points by name and forwarding each call
// unchanged, and the records that cross the boundary (little-endian, 64-bit
// layout, every size and offset asserted). Plain functions over process-wide
// state: one library, one reference count, one entry-point table.
//
// The library is looked for, in order, in each folder of
// getReWireLibraryFolders (the program's system library folder, then the
// user's data folder), under the names ReWireDebug.so, ReWireBeta.so and
// ReWire.so. Its version is read from its own export RWGetLibraryVersion
// (major, minor); 1.8 and later 1.x are accepted.
//
// Open, close, enumeration, device open and close and the idle call run on
// the GUI thread; RWM2DriveAudio also on the processing threads. The layer
// has no lock.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zentor
{

constexpr int32_t kReWireOK = 1;
constexpr int32_t kReWireAlreadyOpen = 6;
constexpr int32_t kReWireOtherMixer = 7;
constexpr int32_t kReWireOpenRefused = 9;
constexpr int32_t kReWireNotInstalled = 100;
constexpr int32_t kReWireUpdateRequired = 101;
constexpr int32_t kReWireSystemTooOld = 109;
constexpr int32_t kReWireImplErrorReWireNotOpen = 200;
constexpr int32_t kReWireMixerInterfaceVersion = 3000000;

constexpr int kReWireMaxChannels = 256;
constexpr int kReWireNameLength = 32;

using ReWireDeviceHandle = uint64_t;

struct ReWireOpenInfo
{
    uint32_t size;
    uint32_t audioInfoSize;
    uint32_t sampleRate;
    uint32_t blockSize;
};

struct ReWireAudioInfo
{
    uint32_t size;
    uint32_t sampleRate;
    uint32_t blockSize;
};

struct ReWireDeviceInfo
{
    uint32_t size;
    char name[kReWireNameLength];
    uint32_t channelCount;
    char channelNames[kReWireMaxChannels][kReWireNameLength];
    uint8_t unread8232[48];
    uint32_t eventsPerBlock;
    uint8_t unread8284[4];
};

struct ReWireEventTarget
{
    uint16_t bus;
    uint16_t channel;
};

constexpr uint16_t kReWireEventMIDI = 10;
constexpr uint16_t kReWireEventReposition = 11;
constexpr uint16_t kReWireEventSignature = 12;
constexpr uint16_t kReWireEventTempo = 13;
constexpr uint16_t kReWireEventLoop = 14;
constexpr uint16_t kReWireEventPlay = 15;
constexpr uint16_t kReWireEventStop = 16;
constexpr uint16_t kReWireEventInfoChanged = 101;

// 24 bytes: the kind, then a payload that depends on it. The MIDI form's
// fields are named; the requests read the bytes at their offsets.
struct ReWireEvent
{
    uint16_t kind;
    uint16_t pad2;
    int32_t frameOffset;      // MIDI; reposition: the position; tempo: the tempo; loop: start
    int32_t value8;           // loop: end
    ReWireEventTarget target; // loop: byte 12 is loop on
    uint16_t statusKind;
    uint16_t data1;
    uint16_t data2;
    uint16_t pad22;
};

struct ReWireEventBuffer
{
    uint32_t size;
    uint32_t eventSize;
    uint32_t count;
    uint32_t capacity;
    ReWireEvent* events;
};

struct ReWireDriveInput
{
    uint32_t size;
    uint32_t pad4;
    ReWireEventBuffer events;
    uint32_t requested[kReWireMaxChannels / 32];
    float* buffers[kReWireMaxChannels];
    int32_t songPosition;
    uint32_t frames;
    uint32_t playMode;
    uint32_t tempo;
    uint32_t numerator;
    uint32_t denominator;
    int32_t loopStart;
    int32_t loopEnd;
    uint32_t loopOn;
    uint32_t pad2148;
};

struct ReWireDriveOutput
{
    uint32_t size;
    uint32_t pad4;
    ReWireEventBuffer events;
    uint32_t served[kReWireMaxChannels / 32];
};

struct ReWireEventInfo
{
    uint32_t size;
    uint32_t usedBuses[kReWireMaxChannels / 32];
};

struct ReWireBusInfo
{
    uint32_t size;
    uint32_t pad4;
    char name[kReWireNameLength];
};

struct ReWireChannelInfo
{
    uint32_t size;
    uint8_t unread4[32];
    char name[kReWireNameLength];
};

static_assert(sizeof(void*) == 8, "the records are laid out for 64-bit processes");
static_assert(sizeof(ReWireOpenInfo) == 16 && offsetof(ReWireOpenInfo, sampleRate) == 8 &&
              offsetof(ReWireOpenInfo, blockSize) == 12);
static_assert(sizeof(ReWireAudioInfo) == 12 && offsetof(ReWireAudioInfo, blockSize) == 8);
static_assert(sizeof(ReWireDeviceInfo) == 8288);
static_assert(offsetof(ReWireDeviceInfo, name) == 4 && offsetof(ReWireDeviceInfo, channelCount) == 36 &&
              offsetof(ReWireDeviceInfo, channelNames) == 40 &&
              offsetof(ReWireDeviceInfo, eventsPerBlock) == 8280);
static_assert(sizeof(ReWireEventTarget) == 4);
static_assert(sizeof(ReWireEvent) == 24 && offsetof(ReWireEvent, frameOffset) == 4 &&
              offsetof(ReWireEvent, value8) == 8 && offsetof(ReWireEvent, target) == 12 &&
              offsetof(ReWireEvent, statusKind) == 16 && offsetof(ReWireEvent, data1) == 18 &&
              offsetof(ReWireEvent, data2) == 20);
static_assert(sizeof(ReWireEventBuffer) == 24 && offsetof(ReWireEventBuffer, count) == 8 &&
              offsetof(ReWireEventBuffer, capacity) == 12 && offsetof(ReWireEventBuffer, events) == 16);
static_assert(sizeof(ReWireDriveInput) == 2152);
static_assert(offsetof(ReWireDriveInput, events) == 8 && offsetof(ReWireDriveInput, requested) == 32 &&
              offsetof(ReWireDriveInput, buffers) == 64 && offsetof(ReWireDriveInput, songPosition) == 2112 &&
              offsetof(ReWireDriveInput, frames) == 2116 && offsetof(ReWireDriveInput, playMode) == 2120 &&
              offsetof(ReWireDriveInput, tempo) == 2124 && offsetof(ReWireDriveInput, numerator) == 2128 &&
              offsetof(ReWireDriveInput, denominator) == 2132 &&
              offsetof(ReWireDriveInput, loopStart) == 2136 && offsetof(ReWireDriveInput, loopEnd) == 2140 &&
              offsetof(ReWireDriveInput, loopOn) == 2144);
static_assert(sizeof(ReWireDriveOutput) == 64 && offsetof(ReWireDriveOutput, events) == 8 &&
              offsetof(ReWireDriveOutput, served) == 32);
static_assert(sizeof(ReWireEventInfo) == 36 && offsetof(ReWireEventInfo, usedBuses) == 4);
static_assert(sizeof(ReWireBusInfo) == 40 && offsetof(ReWireBusInfo, name) == 8);
static_assert(sizeof(ReWireChannelInfo) == 68 && offsetof(ReWireChannelInfo, name) == 36);

// The twenty mixer entry points, in the order they are looked up.
extern const char* const kReWireMixerEntryNames[20];

// --- Library management ---

// The folders the library is looked for in, in order.
std::vector<std::string> getReWireLibraryFolders();
// Replaces the folders (tests); an empty list restores the default ones.
void setReWireLibraryFolders(const std::vector<std::string>& folders);
// The candidate file names, in the order they are tried.
extern const char* const kReWireLibraryNames[3];

int32_t acquireReWireLibrary();
int32_t releaseReWireLibrary();
void* findReWireEntryPoint(const char* name);
// 1 when the named file loads from one of the folders, else 100.
int32_t loadReWireLibraryFile(const std::string& fileName);
bool isReWireLibraryVersionSupported();
// The full path of the loaded library; empty when none is.
std::string getLoadedReWireLibraryPath();
bool isReWireMixerOpen();

// --- Mixer wrappers: each returns the entry point's result unchanged ---

int32_t RWM2Open(ReWireOpenInfo* info);
int32_t RWM2IsCloseOK(uint8_t* closeOK);
int32_t RWM2Close();
int32_t RWM2GetDeviceCount(uint32_t* count);
int32_t RWM2GetDeviceInfo(uint32_t index, ReWireDeviceInfo* info);
int32_t RWM2OpenDevice(uint32_t index, ReWireDeviceHandle* handle);
int32_t RWM2IsCloseDeviceOK(ReWireDeviceHandle handle, uint8_t* closeOK);
int32_t RWM2CloseDevice(ReWireDeviceHandle handle);
int32_t RWM2DriveAudio(ReWireDeviceHandle handle, ReWireDriveInput* input, ReWireDriveOutput* output);
int32_t RWM2Idle();
int32_t RWM2LaunchPanelApp(ReWireDeviceHandle handle);
int32_t RWM2IsPanelAppLaunched(ReWireDeviceHandle handle, uint8_t* launched);
int32_t RWM2QuitPanelApp(ReWireDeviceHandle handle);
int32_t RWM2GetEventInfo(ReWireDeviceHandle handle, ReWireEventInfo* info);
int32_t RWM2GetEventBusInfo(ReWireDeviceHandle handle, uint16_t bus, ReWireBusInfo* info);
int32_t RWM2GetEventChannelInfo(ReWireDeviceHandle handle, const ReWireEventTarget* target,
                                ReWireChannelInfo* info);
int32_t RWM2SetAudioInfo(ReWireAudioInfo* info);

// --- Record initialisers ---

void prepareOpenInfo(ReWireOpenInfo* record, uint32_t sampleRate, uint32_t blockSize);
void prepareAudioInfo(ReWireAudioInfo* record, uint32_t sampleRate, uint32_t blockSize);
void prepareDeviceInfo(ReWireDeviceInfo* record);
void prepareDriveInput(ReWireDriveInput* record, uint32_t capacity, ReWireEvent* events);
void prepareDriveOutput(ReWireDriveOutput* record, uint32_t capacity, ReWireEvent* events);
void prepareEventInfo(ReWireEventInfo* record);
void prepareBusInfo(ReWireBusInfo* record);
void prepareChannelInfo(ReWireChannelInfo* record);
void prepareEventTarget(ReWireEventTarget* target, uint16_t bus, uint16_t channel);
void prepareMIDIEvent(ReWireEvent* event, const ReWireEventTarget* target);

// --- Bit fields of 32-bit words ---

void clearBitField(uint32_t* field, uint16_t bitCount);
inline void setBit(uint32_t* field, uint16_t i)
{
    field[i / 32] |= 1u << (i % 32);
}
inline void clearBit(uint32_t* field, uint16_t i)
{
    field[i / 32] &= ~(1u << (i % 32));
}
inline bool testBit(const uint32_t* field, uint16_t i)
{
    return (field[i / 32] >> (i % 32)) & 1u;
}

// The text of a fixed-size name field, or false when it has no terminating
// zero inside the field.
bool readReWireName(const char* field, size_t size, std::string& out);

} // namespace zentor
