#pragma once
/* The module interface that a module plug-in library is written against.
 *
 * A library exports, as plain C functions, the two listing entry points of
 * factory/TrunelPluginInterface.h and:
 *
 *   TrunelPluginInstance* newInstance(const char* identifier, TrunelPluginHost* host);
 *   void deleteInstance(TrunelPluginInstance* instance);
 *
 * The host keeps the host record as long as the instance lives. It talks to
 * the instance through the dispatcher (TrunelOpcode) and runs it once a block
 * through the process routine; the instance talks back through the host
 * callback (TrunelHostOpcode). Records are 64-bit, little-endian, naturally
 * aligned; their sizes and offsets are checked below.
 *
 * Texts are 8-bit characters ended by a zero byte inside their field. The
 * host reads no text past its field and clamps every count written back to
 * what it passed. Host callback 1 copies at most kTrunelHostTextSize bytes,
 * the zero byte included: the plug-in's buffer must hold that many.
 *
 * Threads: the process routine runs on the processing thread; the dispatcher
 * is called from the GUI thread and, for opcode 14, from whichever thread
 * changed a parameter, with no lock of the host's. Host callbacks run on the
 * calling thread; 7 (media) and 8 (channel names) belong to the GUI thread,
 * a rename (9) is carried out later on the GUI thread. */

#include "factory/TrunelPluginInterface.h"

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
namespace zentor
{
#define TRUNEL_SDK_ASSERT(condition, text) static_assert(condition, text)
#else
#define TRUNEL_SDK_ASSERT(condition, text) _Static_assert(condition, text)
#endif

enum
{
    kTrunelNameSize = 128,
    kTrunelDefaultTextSize = 1024,
    kTrunelHostTextSize = 1024,
    kTrunelPathSize = 1024,
    kTrunelMaxEvents = 512,
    kTrunelMaxMediaChannels = 32
};

/* Dispatcher opcodes; first and second are the two pointer arguments. */
typedef enum TrunelOpcode
{
    kTrunelInit = 0,              /* int32* set to 1 (write 0 to refuse), or null after a DSP change */
    kTrunelSetDSP = 1,            /* TrunelDSP* */
    kTrunelAudioIns = 2,          /* second: int32* */
    kTrunelAudioOuts = 3,         /* second: int32* */
    kTrunelMIDIIns = 4,           /* second: int32* */
    kTrunelMIDIOuts = 5,          /* second: int32* */
    kTrunelFrequencyIns = 6,      /* second: int32* */
    kTrunelFrequencyOuts = 7,     /* second: int32* */
    kTrunelMagnitudeIns = 8,      /* second: int32* */
    kTrunelMagnitudeOuts = 9,     /* second: int32* */
    kTrunelInputNames = 10,       /* char[n][128], int32* n (may be lowered) */
    kTrunelOutputNames = 11,      /* char[n][128], int32* n (may be lowered) */
    kTrunelParameters = 12,       /* null then TrunelParameterDescriptor[n], int32* n */
    kTrunelCanDo = 13,            /* int32* answer (0; write 1 for yes), int32* capability */
    kTrunelParameterChanged = 14, /* second: int32* parameter id */
    kTrunelStart = 15,
    kTrunelStop = 16,
    kTrunelSetState = 17,    /* state bytes (the host's), uint32* count */
    kTrunelGetState = 18,    /* void** (null; point it at the bytes), int32* count (0) */
    kTrunelChoiceNames = 19, /* char[count][128], int32* parameter id */
    kTrunelIdle = 20,
    kTrunelColumns = 21 /* second: int32* set to 1 */
} TrunelOpcode;

/* Capability codes of kTrunelCanDo. */
enum
{
    kTrunelCanBeTransportSource = 2,
    kTrunelCanFollowTransport = 4
};

/* Host callback opcodes; the index is a parameter id unless noted. */
typedef enum TrunelHostOpcode
{
    kTrunelGetNumber = 0,  /* double* */
    kTrunelGetText = 1,    /* char[kTrunelHostTextSize] */
    kTrunelGetInteger = 2, /* int32* */
    kTrunelSetNumber = 3,  /* double* */
    kTrunelSetText = 4,    /* zero-ended text */
    kTrunelSetInteger = 5, /* int32* */
    kTrunelSetEnabled = 6, /* int32*: 1 enables */
    kTrunelGetMedia = 7,   /* index: media slot; TrunelMedia* */
    kTrunelRenameChannels = 8,
    kTrunelRename = 9,       /* zero-ended text */
    kTrunelSetUserRange = 10 /* double[2]: minimum, maximum */
} TrunelHostOpcode;

/* Parameter types of a descriptor. */
enum
{
    kTrunelNumber = 0,
    kTrunelText = 1,
    kTrunelSwitch = 2,
    kTrunelChoice = 3,
    kTrunelMediaFile = 4
};

struct TrunelPluginHost;
struct TrunelPluginInstance;

typedef void (*TrunelHostCallback)(struct TrunelPluginHost* host, int32_t opcode, int32_t index, void* data);
typedef void (*TrunelDispatcher)(struct TrunelPluginInstance* instance, int32_t opcode, void* first,
                                 void* second);

typedef struct TrunelPluginHost
{
    TrunelHostCallback callback;
    void* owner; /* the host's; opaque to the plug-in */
} TrunelPluginHost;

typedef struct TrunelDSP
{
    double sampleRate;
    int32_t sampleRateInteger;
    int32_t reserved0;
    double samplePeriod;
    int32_t blockSize;
    int32_t reserved1;
    double blockSeconds;
    double inverseBlockSize;
    double nyquist;
    int32_t fadeFrames;
    int32_t fftSize;
    int32_t fftBins;
    int32_t fftOverlap;
    int32_t spectralFrames;
    uint8_t vectorFlags[4];
    uint8_t zero;
    uint8_t padding[7];
} TrunelDSP;

typedef struct TrunelNumberPart
{
    double defaultValue;
    char unit[kTrunelNameSize];
    int32_t decimals;
    int32_t reserved;
    double minimum;
    double maximum;
    int32_t curve;
} TrunelNumberPart;

typedef struct TrunelSwitchPart
{
    int32_t defaultOn;
    int32_t strict;
} TrunelSwitchPart;

typedef struct TrunelChoicePart
{
    int32_t defaultIndex;
    int32_t count;
} TrunelChoicePart;

typedef struct TrunelParameterDescriptor
{
    int32_t id;
    char name[kTrunelNameSize];
    int32_t type;
    int32_t displayKind;
    int32_t automatable;
    int32_t saved;
    int32_t padding;
    union
    {
        TrunelNumberPart number;
        char defaultText[kTrunelDefaultTextSize];
        TrunelSwitchPart toggle;
        TrunelChoicePart choice;
    } part;
} TrunelParameterDescriptor;

typedef struct TrunelMIDIEvent
{
    uint8_t bytes[4];
    int32_t frame;
    float value;
} TrunelMIDIEvent;

typedef struct TrunelMIDIBlock
{
    uint32_t count;
    TrunelMIDIEvent events[kTrunelMaxEvents];
} TrunelMIDIBlock;

typedef struct TrunelTime
{
    double samplePosition;
    double sampleRate;
    double nanoseconds;
    double quarterNotes;
    double tempo;
    double barStart;
    double loopStart;
    double loopEnd;
    int32_t numerator;
    int32_t denominator;
    int32_t samplesToNextClock;
    int32_t samplesToNextBar;
    uint8_t playing;
    uint8_t looping;
    uint8_t changed;
    uint8_t padding[5];
} TrunelTime;

typedef struct TrunelMedia
{
    char name[kTrunelNameSize];
    char path[kTrunelPathSize];
    int32_t channels;
    int32_t frames;
    int32_t sampleRate;
    int32_t padding;
    float* samples[kTrunelMaxMediaChannels];
} TrunelMedia;

typedef void (*TrunelProcess)(struct TrunelPluginInstance* instance, float** audioIn, float** audioOut,
                              TrunelMIDIBlock* midiIn, TrunelMIDIBlock* midiOut, float*** frequencyIn,
                              float*** frequencyOut, float*** magnitudeIn, float*** magnitudeOut,
                              TrunelTime* time, TrunelTime* transport);

typedef struct TrunelPluginInstance
{
    void* user; /* the plug-in's; never read by the host */
    TrunelDispatcher dispatcher;
    TrunelProcess process;
} TrunelPluginInstance;

typedef TrunelPluginInstance* (*NewInstanceFunction)(const char* identifier, TrunelPluginHost* host);
typedef void (*DeleteInstanceFunction)(TrunelPluginInstance* instance);

TRUNEL_SDK_ASSERT(sizeof(TrunelInfo) == 1536, "info record");
TRUNEL_SDK_ASSERT(offsetof(TrunelInfo, identifier) == 0, "info identifier");
TRUNEL_SDK_ASSERT(offsetof(TrunelInfo, displayName) == 512, "info name");
TRUNEL_SDK_ASSERT(offsetof(TrunelInfo, menuPath) == 1024, "info category");

TRUNEL_SDK_ASSERT(sizeof(TrunelPluginInstance) == 24, "instance record");
TRUNEL_SDK_ASSERT(offsetof(TrunelPluginInstance, user) == 0, "instance user word");
TRUNEL_SDK_ASSERT(offsetof(TrunelPluginInstance, dispatcher) == 8, "instance dispatcher");
TRUNEL_SDK_ASSERT(offsetof(TrunelPluginInstance, process) == 16, "instance process");

TRUNEL_SDK_ASSERT(sizeof(TrunelPluginHost) == 16, "host record");
TRUNEL_SDK_ASSERT(offsetof(TrunelPluginHost, callback) == 0, "host callback");
TRUNEL_SDK_ASSERT(offsetof(TrunelPluginHost, owner) == 8, "host owner");

TRUNEL_SDK_ASSERT(sizeof(TrunelDSP) == 88, "DSP record");
TRUNEL_SDK_ASSERT(offsetof(TrunelDSP, sampleRate) == 0, "DSP rate");
TRUNEL_SDK_ASSERT(offsetof(TrunelDSP, sampleRateInteger) == 8, "DSP rate integer");
TRUNEL_SDK_ASSERT(offsetof(TrunelDSP, samplePeriod) == 16, "DSP period");
TRUNEL_SDK_ASSERT(offsetof(TrunelDSP, blockSize) == 24, "DSP block size");
TRUNEL_SDK_ASSERT(offsetof(TrunelDSP, blockSeconds) == 32, "DSP block seconds");
TRUNEL_SDK_ASSERT(offsetof(TrunelDSP, inverseBlockSize) == 40, "DSP inverse block");
TRUNEL_SDK_ASSERT(offsetof(TrunelDSP, nyquist) == 48, "DSP nyquist");
TRUNEL_SDK_ASSERT(offsetof(TrunelDSP, fadeFrames) == 56, "DSP fade");
TRUNEL_SDK_ASSERT(offsetof(TrunelDSP, fftSize) == 60, "DSP FFT size");
TRUNEL_SDK_ASSERT(offsetof(TrunelDSP, fftBins) == 64, "DSP FFT bins");
TRUNEL_SDK_ASSERT(offsetof(TrunelDSP, fftOverlap) == 68, "DSP overlap");
TRUNEL_SDK_ASSERT(offsetof(TrunelDSP, spectralFrames) == 72, "DSP frames");
TRUNEL_SDK_ASSERT(offsetof(TrunelDSP, vectorFlags) == 76, "DSP flags");
TRUNEL_SDK_ASSERT(offsetof(TrunelDSP, zero) == 80, "DSP zero byte");

TRUNEL_SDK_ASSERT(sizeof(TrunelParameterDescriptor) == 1176, "descriptor");
TRUNEL_SDK_ASSERT(offsetof(TrunelParameterDescriptor, id) == 0, "descriptor id");
TRUNEL_SDK_ASSERT(offsetof(TrunelParameterDescriptor, name) == 4, "descriptor name");
TRUNEL_SDK_ASSERT(offsetof(TrunelParameterDescriptor, type) == 132, "descriptor type");
TRUNEL_SDK_ASSERT(offsetof(TrunelParameterDescriptor, displayKind) == 136, "descriptor display");
TRUNEL_SDK_ASSERT(offsetof(TrunelParameterDescriptor, automatable) == 140, "descriptor automatable");
TRUNEL_SDK_ASSERT(offsetof(TrunelParameterDescriptor, saved) == 144, "descriptor saved");
TRUNEL_SDK_ASSERT(offsetof(TrunelParameterDescriptor, part) == 152, "descriptor part");
TRUNEL_SDK_ASSERT(sizeof(((TrunelParameterDescriptor*)0)->part) == 1024, "descriptor part size");
TRUNEL_SDK_ASSERT(offsetof(TrunelNumberPart, defaultValue) == 0, "number default");
TRUNEL_SDK_ASSERT(offsetof(TrunelNumberPart, unit) == 160 - 152, "number unit");
TRUNEL_SDK_ASSERT(offsetof(TrunelNumberPart, decimals) == 288 - 152, "number decimals");
TRUNEL_SDK_ASSERT(offsetof(TrunelNumberPart, minimum) == 296 - 152, "number minimum");
TRUNEL_SDK_ASSERT(offsetof(TrunelNumberPart, maximum) == 304 - 152, "number maximum");
TRUNEL_SDK_ASSERT(offsetof(TrunelNumberPart, curve) == 312 - 152, "number curve");
TRUNEL_SDK_ASSERT(offsetof(TrunelSwitchPart, defaultOn) == 0, "switch default");
TRUNEL_SDK_ASSERT(offsetof(TrunelSwitchPart, strict) == 156 - 152, "switch strict");
TRUNEL_SDK_ASSERT(offsetof(TrunelChoicePart, defaultIndex) == 0, "choice default");
TRUNEL_SDK_ASSERT(offsetof(TrunelChoicePart, count) == 156 - 152, "choice count");

TRUNEL_SDK_ASSERT(sizeof(TrunelMIDIEvent) == 12, "event");
TRUNEL_SDK_ASSERT(offsetof(TrunelMIDIEvent, bytes) == 0, "event bytes");
TRUNEL_SDK_ASSERT(offsetof(TrunelMIDIEvent, frame) == 4, "event frame");
TRUNEL_SDK_ASSERT(offsetof(TrunelMIDIEvent, value) == 8, "event value");
TRUNEL_SDK_ASSERT(sizeof(TrunelMIDIBlock) == 6148, "port block");
TRUNEL_SDK_ASSERT(offsetof(TrunelMIDIBlock, count) == 0, "port block count");
TRUNEL_SDK_ASSERT(offsetof(TrunelMIDIBlock, events) == 4, "port block events");

TRUNEL_SDK_ASSERT(sizeof(TrunelTime) == 88, "time record");
TRUNEL_SDK_ASSERT(offsetof(TrunelTime, samplePosition) == 0, "time sample position");
TRUNEL_SDK_ASSERT(offsetof(TrunelTime, sampleRate) == 8, "time rate");
TRUNEL_SDK_ASSERT(offsetof(TrunelTime, nanoseconds) == 16, "time system time");
TRUNEL_SDK_ASSERT(offsetof(TrunelTime, quarterNotes) == 24, "time position");
TRUNEL_SDK_ASSERT(offsetof(TrunelTime, tempo) == 32, "time tempo");
TRUNEL_SDK_ASSERT(offsetof(TrunelTime, barStart) == 40, "time bar");
TRUNEL_SDK_ASSERT(offsetof(TrunelTime, loopStart) == 48, "time loop start");
TRUNEL_SDK_ASSERT(offsetof(TrunelTime, loopEnd) == 56, "time loop end");
TRUNEL_SDK_ASSERT(offsetof(TrunelTime, numerator) == 64, "time numerator");
TRUNEL_SDK_ASSERT(offsetof(TrunelTime, denominator) == 68, "time denominator");
TRUNEL_SDK_ASSERT(offsetof(TrunelTime, samplesToNextClock) == 72, "time clock");
TRUNEL_SDK_ASSERT(offsetof(TrunelTime, samplesToNextBar) == 76, "time next bar");
TRUNEL_SDK_ASSERT(offsetof(TrunelTime, playing) == 80, "time playing");
TRUNEL_SDK_ASSERT(offsetof(TrunelTime, looping) == 81, "time looping");
TRUNEL_SDK_ASSERT(offsetof(TrunelTime, changed) == 82, "time changed");

TRUNEL_SDK_ASSERT(sizeof(TrunelMedia) == 1424, "media record");
TRUNEL_SDK_ASSERT(offsetof(TrunelMedia, name) == 0, "media name");
TRUNEL_SDK_ASSERT(offsetof(TrunelMedia, path) == 128, "media path");
TRUNEL_SDK_ASSERT(offsetof(TrunelMedia, channels) == 1152, "media channels");
TRUNEL_SDK_ASSERT(offsetof(TrunelMedia, frames) == 1156, "media frames");
TRUNEL_SDK_ASSERT(offsetof(TrunelMedia, sampleRate) == 1160, "media rate");
TRUNEL_SDK_ASSERT(offsetof(TrunelMedia, samples) == 1168, "media samples");

#undef TRUNEL_SDK_ASSERT

#ifdef __cplusplus
} // namespace zentor
#endif
