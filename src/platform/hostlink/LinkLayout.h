#pragma once
// The records both ends of the host link share: the data block, the control
// block, the MIDI event carried in both directions, and the names under which
// the program publishes the two blocks and its socket. The program creates
// them; the device library opens them by name. Little-endian, 32-bit fields,
// packed to 4 bytes so the offsets are the same for every compiler.

#include <atomic>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>

namespace zentor::hostlink
{

constexpr size_t kLinkDataBlockSize = 0x40000;
constexpr size_t kLinkControlBlockSize = 32;
constexpr int32_t kLinkMaxEvents = 1353;
constexpr int32_t kLinkMaxChannels = 96;
constexpr int32_t kLinkMaxFrames = 512;
constexpr size_t kLinkMessageSize = 4;
constexpr int32_t kLinkUnknownPriority = INT_MAX;

#pragma pack(push, 4)

struct LinkMIDIEvent
{
    uint8_t status;
    uint8_t data1;
    uint8_t data2;
    uint8_t port; // the program reads it as a signed byte
    int32_t frameOffset;
    uint32_t aux;
};

struct LinkDataBlock
{
    // Client half: towards the program.
    int32_t audioInNum;
    unsigned char transport[128]; // TimePosition image, copied with memcpy
    int32_t buffSizeClient;
    int32_t sampleRateClient;
    int32_t midiStreamInNumEvents;
    uint8_t directBufferMatch;
    uint8_t clientPadding[3];
    LinkMIDIEvent midiStreamIn[kLinkMaxEvents];
    // Server half: towards the mixer.
    int32_t audioOutNum;
    unsigned char serverTransport[128];
    int32_t buffSizeServer;
    int32_t sampleRateServer;
    int32_t midiStreamOutNumEvents;
    uint8_t serverPadding[4];
    LinkMIDIEvent midiStreamOut[kLinkMaxEvents];
    // Channel-major: channel c starts at c * buffSizeClient samples.
    float audioOut[kLinkMaxChannels * kLinkMaxFrames];
    uint8_t tail[0x8000];
};

// Eight words, each stored whole by its one writer.
struct LinkControlBlock
{
    std::atomic<int32_t> clientThreadPriority;
    std::atomic<int32_t> unused1;
    std::atomic<int32_t> connected;
    std::atomic<int32_t> serverReady;
    std::atomic<int32_t> unused4;
    std::atomic<int32_t> unused5;
    std::atomic<int32_t> clientPriorityClass;
    std::atomic<int32_t> unused7;
};

#pragma pack(pop)

static_assert(sizeof(LinkMIDIEvent) == 12);
static_assert(offsetof(LinkMIDIEvent, status) == 0);
static_assert(offsetof(LinkMIDIEvent, data1) == 1);
static_assert(offsetof(LinkMIDIEvent, data2) == 2);
static_assert(offsetof(LinkMIDIEvent, port) == 3);
static_assert(offsetof(LinkMIDIEvent, frameOffset) == 4);
static_assert(offsetof(LinkMIDIEvent, aux) == 8);

static_assert(sizeof(LinkDataBlock) == kLinkDataBlockSize);
static_assert(offsetof(LinkDataBlock, audioInNum) == 0x0000);
static_assert(offsetof(LinkDataBlock, transport) == 0x0004);
static_assert(offsetof(LinkDataBlock, buffSizeClient) == 0x0084);
static_assert(offsetof(LinkDataBlock, sampleRateClient) == 0x0088);
static_assert(offsetof(LinkDataBlock, midiStreamInNumEvents) == 0x008C);
static_assert(offsetof(LinkDataBlock, directBufferMatch) == 0x0090);
static_assert(offsetof(LinkDataBlock, midiStreamIn) == 0x0094);
static_assert(offsetof(LinkDataBlock, audioOutNum) == 0x4000);
static_assert(offsetof(LinkDataBlock, serverTransport) == 0x4004);
static_assert(offsetof(LinkDataBlock, buffSizeServer) == 0x4084);
static_assert(offsetof(LinkDataBlock, sampleRateServer) == 0x4088);
static_assert(offsetof(LinkDataBlock, midiStreamOutNumEvents) == 0x408C);
static_assert(offsetof(LinkDataBlock, midiStreamOut) == 0x4094);
static_assert(offsetof(LinkDataBlock, audioOut) == 0x8000);
static_assert(offsetof(LinkDataBlock, tail) == 0x38000);

static_assert(std::atomic<int32_t>::is_always_lock_free, "control words are shared between processes");
static_assert(sizeof(std::atomic<int32_t>) == 4);
static_assert(sizeof(LinkControlBlock) == kLinkControlBlockSize);

// The word offsets of the control block, for readers that see it as bytes.
constexpr size_t kControlClientThreadPriority = 0;
constexpr size_t kControlConnected = 8;
constexpr size_t kControlServerReady = 12;
constexpr size_t kControlClientPriorityClass = 24;

// The first sample of channel c for a client block of blockSize frames; null when
// the channel or the block size is outside the block's limits.
float* linkAudioChannel(LinkDataBlock& block, int32_t channel, int32_t blockSize);

// The names: "/TrunelReWireDasta-<uid>", "/TrunelReWireKeys-<uid>" and the
// socket "truneltestpipe", each followed by "-<tag>" when the environment
// variable TRUNEL_LINK_TAG is set (parallel tests).
std::string linkDataBlockName();
std::string linkControlBlockName();
std::string linkSocketName();
// The socket's path in the given folder.
std::string linkSocketPath(const std::string& folder);

} // namespace zentor::hostlink
