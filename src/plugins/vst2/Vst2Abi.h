#pragma once
// The binary records, entry points, opcodes and flags that a VST 2 host and
// its plug-ins exchange, laid out byte for byte as they travel between the
// two on a 64-bit system. Only what the host module uses is declared; every
// size and offset is checked at compile time.

#include "platform/vst/VstTimeInfo.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace zentor
{

struct AEffect;

using VstDispatcherFunction = intptr_t (*)(AEffect* effect, int32_t opcode, int32_t index, intptr_t value,
                                           void* pointer, float opt);
using VstHostCallback = intptr_t (*)(AEffect* effect, int32_t opcode, int32_t index, intptr_t value,
                                     void* pointer, float opt);
using VstProcessFunction = void (*)(AEffect* effect, float** inputs, float** outputs, int32_t frames);
using VstSetParameterFunction = void (*)(AEffect* effect, int32_t index, float value);
using VstGetParameterFunction = float (*)(AEffect* effect, int32_t index);
// The library's entry point ("VSTPluginMain", or "main" in older plug-ins).
using VstEntryFunction = AEffect* (*)(VstHostCallback callback);

// 'VstP' read as a big-endian 32-bit integer.
constexpr int32_t kEffectMagic = ('V' << 24) | ('s' << 16) | ('t' << 8) | 'P';

// The plug-in's own record; it owns it. resvd1 holds the host's module.
struct AEffect
{
    int32_t magic;
    VstDispatcherFunction dispatcher;
    VstProcessFunction process;
    VstSetParameterFunction setParameter;
    VstGetParameterFunction getParameter;
    int32_t numPrograms;
    int32_t numParams;
    int32_t numInputs;
    int32_t numOutputs;
    int32_t flags;
    intptr_t resvd1;
    intptr_t resvd2;
    int32_t initialDelay;
    int32_t realQualities;
    int32_t offQualities;
    float ioRatio;
    void* object;
    void* user;
    int32_t uniqueID;
    int32_t version;
    VstProcessFunction processReplacing;
    void* processDoubleReplacing;
    char future[56];
};

enum VstEffectFlags : int32_t
{
    effFlagsHasEditor = 1 << 0,
    effFlagsCanReplacing = 1 << 4,
    effFlagsProgramChunks = 1 << 5,
    effFlagsIsSynth = 1 << 8,
    effFlagsNoSoundInStop = 1 << 9,
    effFlagsCanDoubleReplacing = 1 << 12
};

// Opcodes the host sends to the plug-in's dispatcher, 0 to 79.
enum VstEffectOpcode : int32_t
{
    effOpen = 0,
    effClose,
    effSetProgram,
    effGetProgram,
    effSetProgramName,
    effGetProgramName,
    effGetParamLabel,
    effGetParamDisplay,
    effGetParamName,
    effGetVu,
    effSetSampleRate,
    effSetBlockSize,
    effMainsChanged,
    effEditGetRect,
    effEditOpen,
    effEditClose,
    effEditDraw,
    effEditMouse,
    effEditKey,
    effEditIdle,
    effEditTop,
    effEditSleep,
    effIdentify,
    effGetChunk,
    effSetChunk,
    effProcessEvents,
    effCanBeAutomated,
    effString2Parameter,
    effGetNumProgramCategories,
    effGetProgramNameIndexed,
    effCopyProgram,
    effConnectInput,
    effConnectOutput,
    effGetInputProperties,
    effGetOutputProperties,
    effGetPlugCategory,
    effGetCurrentPosition,
    effGetDestinationBuffer,
    effOfflineNotify,
    effOfflinePrepare,
    effOfflineRun,
    effProcessVarIo,
    effSetSpeakerArrangement,
    effSetBlockSizeAndSampleRate,
    effSetBypass,
    effGetEffectName,
    effGetErrorText,
    effGetVendorString,
    effGetProductString,
    effGetVendorVersion,
    effVendorSpecific,
    effCanDo,
    effGetTailSize,
    effIdle,
    effGetIcon,
    effSetViewPosition,
    effGetParameterProperties,
    effKeysRequired,
    effGetVstVersion,
    effEditKeyDown,
    effEditKeyUp,
    effSetEditKnobMode,
    effGetMidiProgramName,
    effGetCurrentMidiProgram,
    effGetMidiProgramCategory,
    effHasMidiProgramsChanged,
    effGetMidiKeyName,
    effBeginSetProgram,
    effEndSetProgram,
    effGetSpeakerArrangement,
    effShellGetNextPlugin,
    effStartProcess,
    effStopProcess,
    effSetTotalSampleToProcess,
    effSetPanLaw,
    effBeginLoadBank,
    effBeginLoadProgram,
    effSetProcessPrecision,
    effGetNumMidiInputChannels,
    effGetNumMidiOutputChannels
};
static_assert(effSetSpeakerArrangement == 42 && effCanDo == 51 && effGetVstVersion == 58 &&
                  effGetNumMidiOutputChannels == 79,
              "effect opcodes");

// Opcodes the plug-in sends to the host callback, 0 to 49 (5 has no name).
enum VstHostOpcode : int32_t
{
    audioMasterAutomate = 0,
    audioMasterVersion = 1,
    audioMasterCurrentId = 2,
    audioMasterIdle = 3,
    audioMasterPinConnected = 4,
    audioMasterWantMidi = 6,
    audioMasterGetTime = 7,
    audioMasterProcessEvents = 8,
    audioMasterSetTime = 9,
    audioMasterTempoAt = 10,
    audioMasterGetNumAutomatableParameters = 11,
    audioMasterGetParameterQuantization = 12,
    audioMasterIOChanged = 13,
    audioMasterNeedIdle = 14,
    audioMasterSizeWindow = 15,
    audioMasterGetSampleRate = 16,
    audioMasterGetBlockSize = 17,
    audioMasterGetInputLatency = 18,
    audioMasterGetOutputLatency = 19,
    audioMasterGetPreviousPlug = 20,
    audioMasterGetNextPlug = 21,
    audioMasterWillReplaceOrAccumulate = 22,
    audioMasterGetCurrentProcessLevel = 23,
    audioMasterGetAutomationState = 24,
    audioMasterOfflineStart = 25,
    audioMasterOfflineRead = 26,
    audioMasterOfflineWrite = 27,
    audioMasterOfflineGetCurrentPass = 28,
    audioMasterOfflineGetCurrentMetaPass = 29,
    audioMasterSetOutputSampleRate = 30,
    audioMasterGetSpeakerArrangement = 31,
    audioMasterGetVendorString = 32,
    audioMasterGetProductString = 33,
    audioMasterGetVendorVersion = 34,
    audioMasterVendorSpecific = 35,
    audioMasterSetIcon = 36,
    audioMasterCanDo = 37,
    audioMasterGetLanguage = 38,
    audioMasterOpenWindow = 39,
    audioMasterCloseWindow = 40,
    audioMasterGetDirectory = 41,
    audioMasterUpdateDisplay = 42,
    audioMasterBeginEdit = 43,
    audioMasterEndEdit = 44,
    audioMasterOpenFileSelector = 45,
    audioMasterCloseFileSelector = 46,
    audioMasterEditFile = 47,
    audioMasterGetChunkFile = 48,
    audioMasterGetInputSpeakerArrangement = 49
};

// Answers to audioMasterGetCurrentProcessLevel.
constexpr intptr_t kVstProcessLevelRealtime = 2;
constexpr intptr_t kVstProcessLevelOffline = 4;

// The published names of the opcodes; "" for one without a name (5 and
// every host opcode above 49, every effect opcode above 79).
const char* effectOpcodeName(int32_t opcode);
const char* hostOpcodeName(int32_t opcode);

// One event of a VstEvents block.
struct VstEvent
{
    int32_t type;
    int32_t byteSize;
    int32_t deltaFrames;
    int32_t flags;
    char data[16];
};

constexpr int32_t kVstMidiType = 1;

struct VstMidiEvent
{
    int32_t type;
    int32_t byteSize;
    int32_t deltaFrames;
    int32_t flags;
    int32_t noteLength;
    int32_t noteOffset;
    char midiData[4];
    char detune;
    char noteOffVelocity;
    char reserved1;
    char reserved2;
};

// A header followed by numEvents pointers; the record declares two, a
// block of n events has room for n.
struct VstEvents
{
    int32_t numEvents;
    intptr_t reserved;
    VstEvent* events[2];
};

// The size of a VstEvents block with room for count event pointers.
constexpr size_t vstEventsSize(size_t count)
{
    return offsetof(VstEvents, events) + count * sizeof(VstEvent*);
}

struct VstSpeakerProperties
{
    float azimuth;
    float elevation;
    float radius;
    float reserved;
    char name[64];
    int32_t type;
    char future[28];
};

// A header followed by numChannels speaker records; the record declares
// eight, an arrangement of more channels needs a longer block.
struct VstSpeakerArrangement
{
    int32_t type;
    int32_t numChannels;
    VstSpeakerProperties speakers[8];
};

// The size of an arrangement block with room for count speakers (at least
// the eight of the record).
constexpr size_t vstSpeakerArrangementSize(size_t count)
{
    return offsetof(VstSpeakerArrangement, speakers) + (count < 8 ? 8 : count) * sizeof(VstSpeakerProperties);
}

enum VstSpeakerArrangementType : int32_t
{
    kSpeakerArrEmpty = -1,
    kSpeakerArrMono = 0,
    kSpeakerArrStereo = 1,
    kSpeakerArr51 = 15,
    kSpeakerArr71Music = 23
};

struct VstPinProperties
{
    char label[64];
    int32_t flags;
    int32_t arrangementType;
    char shortLabel[8];
    char future[48];
};

struct ERect
{
    int16_t top;
    int16_t left;
    int16_t bottom;
    int16_t right;
};

// One kind of file a plug-in's file selector offers.
struct VstFileType
{
    char name[128];
    char macType[8];
    char dosType[8];
    char unixType[8];
    char mimeType1[128];
    char mimeType2[128];
};

enum VstFileSelectCommand : int32_t
{
    kVstFileLoad = 0,
    kVstFileSave = 1,
    kVstMultipleFilesLoad = 2,
    kVstDirectorySelect = 3
};

// A plug-in's request for a file or folder dialog. A null returnPath asks
// the host to allocate it; the host's allocations last until the plug-in
// closes the selector with the same record.
struct VstFileSelect
{
    int32_t command;
    int32_t type;
    int32_t macCreator;
    int32_t nbFileTypes;
    VstFileType* fileTypes;
    char title[1024];
    char* initialPath;
    char* returnPath;
    int32_t sizeReturnPath;
    char** returnMultiplePaths;
    int32_t nbReturnPath;
    intptr_t reserved;
    char future[116];
};

template <class Record> constexpr bool isPlainVstRecord()
{
    return std::is_standard_layout<Record>::value && std::is_trivially_copyable<Record>::value;
}

static_assert(sizeof(void*) == 8, "the records are laid out for 64-bit systems");

static_assert(isPlainVstRecord<AEffect>(), "AEffect is a plain record");
static_assert(sizeof(AEffect) == 192, "AEffect layout");
static_assert(offsetof(AEffect, magic) == 0, "AEffect layout");
static_assert(offsetof(AEffect, dispatcher) == 8, "AEffect layout");
static_assert(offsetof(AEffect, process) == 16, "AEffect layout");
static_assert(offsetof(AEffect, setParameter) == 24, "AEffect layout");
static_assert(offsetof(AEffect, getParameter) == 32, "AEffect layout");
static_assert(offsetof(AEffect, numPrograms) == 40, "AEffect layout");
static_assert(offsetof(AEffect, numParams) == 44, "AEffect layout");
static_assert(offsetof(AEffect, numInputs) == 48, "AEffect layout");
static_assert(offsetof(AEffect, numOutputs) == 52, "AEffect layout");
static_assert(offsetof(AEffect, flags) == 56, "AEffect layout");
static_assert(offsetof(AEffect, resvd1) == 64, "AEffect layout");
static_assert(offsetof(AEffect, resvd2) == 72, "AEffect layout");
static_assert(offsetof(AEffect, initialDelay) == 80, "AEffect layout");
static_assert(offsetof(AEffect, realQualities) == 84, "AEffect layout");
static_assert(offsetof(AEffect, offQualities) == 88, "AEffect layout");
static_assert(offsetof(AEffect, ioRatio) == 92, "AEffect layout");
static_assert(offsetof(AEffect, object) == 96, "AEffect layout");
static_assert(offsetof(AEffect, user) == 104, "AEffect layout");
static_assert(offsetof(AEffect, uniqueID) == 112, "AEffect layout");
static_assert(offsetof(AEffect, version) == 116, "AEffect layout");
static_assert(offsetof(AEffect, processReplacing) == 120, "AEffect layout");
static_assert(offsetof(AEffect, processDoubleReplacing) == 128, "AEffect layout");
static_assert(offsetof(AEffect, future) == 136, "AEffect layout");

static_assert(isPlainVstRecord<VstEvent>() && sizeof(VstEvent) == 32, "VstEvent layout");
static_assert(offsetof(VstEvent, deltaFrames) == 8 && offsetof(VstEvent, data) == 16, "VstEvent layout");
static_assert(isPlainVstRecord<VstMidiEvent>() && sizeof(VstMidiEvent) == 32, "VstMidiEvent layout");
static_assert(offsetof(VstMidiEvent, type) == 0, "VstMidiEvent layout");
static_assert(offsetof(VstMidiEvent, byteSize) == 4, "VstMidiEvent layout");
static_assert(offsetof(VstMidiEvent, deltaFrames) == 8, "VstMidiEvent layout");
static_assert(offsetof(VstMidiEvent, flags) == 12, "VstMidiEvent layout");
static_assert(offsetof(VstMidiEvent, noteLength) == 16, "VstMidiEvent layout");
static_assert(offsetof(VstMidiEvent, noteOffset) == 20, "VstMidiEvent layout");
static_assert(offsetof(VstMidiEvent, midiData) == 24, "VstMidiEvent layout");
static_assert(offsetof(VstMidiEvent, detune) == 28, "VstMidiEvent layout");
static_assert(offsetof(VstMidiEvent, noteOffVelocity) == 29, "VstMidiEvent layout");
static_assert(isPlainVstRecord<VstEvents>() && sizeof(VstEvents) == 32, "VstEvents layout");
static_assert(offsetof(VstEvents, reserved) == 8 && offsetof(VstEvents, events) == 16, "VstEvents layout");
static_assert(vstEventsSize(2048) == 16400, "VstEvents layout");

static_assert(isPlainVstRecord<VstSpeakerProperties>() && sizeof(VstSpeakerProperties) == 112,
              "VstSpeakerProperties layout");
static_assert(offsetof(VstSpeakerProperties, name) == 16 && offsetof(VstSpeakerProperties, type) == 80 &&
                  offsetof(VstSpeakerProperties, future) == 84,
              "VstSpeakerProperties layout");
static_assert(isPlainVstRecord<VstSpeakerArrangement>() && sizeof(VstSpeakerArrangement) == 904,
              "VstSpeakerArrangement layout");
static_assert(offsetof(VstSpeakerArrangement, numChannels) == 4 &&
                  offsetof(VstSpeakerArrangement, speakers) == 8,
              "VstSpeakerArrangement layout");

static_assert(isPlainVstRecord<VstPinProperties>() && sizeof(VstPinProperties) == 128,
              "VstPinProperties layout");
static_assert(offsetof(VstPinProperties, flags) == 64 && offsetof(VstPinProperties, arrangementType) == 68 &&
                  offsetof(VstPinProperties, shortLabel) == 72 && offsetof(VstPinProperties, future) == 80,
              "VstPinProperties layout");

static_assert(isPlainVstRecord<ERect>() && sizeof(ERect) == 8, "ERect layout");
static_assert(offsetof(ERect, left) == 2 && offsetof(ERect, bottom) == 4 && offsetof(ERect, right) == 6,
              "ERect layout");

static_assert(isPlainVstRecord<VstFileType>() && sizeof(VstFileType) == 408, "VstFileType layout");
static_assert(offsetof(VstFileType, macType) == 128 && offsetof(VstFileType, dosType) == 136 &&
                  offsetof(VstFileType, unixType) == 144 && offsetof(VstFileType, mimeType1) == 152 &&
                  offsetof(VstFileType, mimeType2) == 280,
              "VstFileType layout");
static_assert(isPlainVstRecord<VstFileSelect>() && sizeof(VstFileSelect) == 1216, "VstFileSelect layout");
static_assert(offsetof(VstFileSelect, type) == 4 && offsetof(VstFileSelect, macCreator) == 8 &&
                  offsetof(VstFileSelect, nbFileTypes) == 12 && offsetof(VstFileSelect, fileTypes) == 16 &&
                  offsetof(VstFileSelect, title) == 24 && offsetof(VstFileSelect, initialPath) == 1048 &&
                  offsetof(VstFileSelect, returnPath) == 1056 &&
                  offsetof(VstFileSelect, sizeReturnPath) == 1064 &&
                  offsetof(VstFileSelect, returnMultiplePaths) == 1072 &&
                  offsetof(VstFileSelect, nbReturnPath) == 1080 &&
                  offsetof(VstFileSelect, reserved) == 1088 && offsetof(VstFileSelect, future) == 1096,
              "VstFileSelect layout");

} // namespace zentor
