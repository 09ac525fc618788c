/*
 * Gives host and plug-in one vocabulary of tables, records and ids; the only functions with bodies
 * are makeInterfaceId and sameId. The interfaces defined here all derive from FUnknown, directly
 * or through another, and a holder of one reaches another by passing its iid to queryInterface. A
 * factory creates the component and its controller; for a block of audio, ProcessData carries
 * buffers, parameter queues and events into IAudioProcessor::process. Edits come back through
 * IComponentHandler, state travels through IBStream, and the editor works with a view, its frame
 * and a run loop. Reordering a virtual method or a field breaks that exchange.
 */
#pragma once
// The binary interfaces a VST 3 host and its plug-ins share, laid out as
// they travel between the two on 64-bit Linux: the interfaces the program
// implements and those it calls, each with every slot in its published
// order (the ones the program does not use are declared too, so that the
// later slots land where the plug-in put them), their 16-byte ids, the
// records and the constants. Linux takes the non-COM forms: the default
// calling convention, the result codes below, and ids whose 16 bytes are
// the four 32-bit words written most significant byte first. Every size and
// offset is checked at compile time.

#include <cstddef>
#include <cstdint>

namespace zentor::vst3
{

using int8 = int8_t;
using uint8 = uint8_t;
using int16 = int16_t;
using uint16 = uint16_t;
using int32 = int32_t;
using uint32 = uint32_t;
using int64 = int64_t;
using uint64 = uint64_t;
using tresult = int32_t;
using TBool = uint8_t;
using char8 = char;
using char16 = char16_t;
using TChar = char16;
using TUID = char[16];
using FIDString = const char8*;
using CString = const char8*;
using String128 = TChar[128];

// Result codes.
constexpr tresult kNoInterface = -1;
// Success is zero, so a result used directly as a condition reads the wrong way round; compare
// with the named codes.
constexpr tresult kResultOk = 0;
// The same value as kResultOk: a yes-or-no question answered with a tresult says yes with 0 and no
// with kResultFalse, 1.
constexpr tresult kResultTrue = kResultOk;
constexpr tresult kResultFalse = 1;
constexpr tresult kInvalidArgument = 2;
constexpr tresult kNotImplemented = 3;
constexpr tresult kInternalError = 4;
constexpr tresult kNotInitialized = 5;
constexpr tresult kOutOfMemory = 6;

// An interface id made of its four 32-bit words.
struct InterfaceId
{
    char bytes[16];
};

// Spells the words out byte by byte, so the result does not depend on the machine's byte order.
// For i = 8 it takes words[2] shifted right by 24, and for i = 15 words[3] unshifted: FUnknown's
// id thus has 0xC0 at byte 8 and 0x46 at byte 15. Copying the words from memory on a little-endian
// machine would reverse each group of four.
constexpr InterfaceId makeInterfaceId(uint32 word0, uint32 word1, uint32 word2, uint32 word3)
{
    const uint32 words[4] = {word0, word1, word2, word3};
    InterfaceId id{};
    for (int i = 0; i < 16; ++i)
        id.bytes[i] = static_cast<char>((words[i / 4] >> (24 - 8 * (i % 4))) & 0xFF);
    return id;
}

// True when the 16 bytes at a and b are the same.
inline bool sameId(const char* a, const char* b)
{
    // Ids are raw bytes, not text: FUnknown's begins with eight zero bytes, where a string
    // comparison would stop at once and take it for equal to any other id that starts with zero.
    for (int i = 0; i < 16; ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

// The root of the interfaces: its three methods fill the first three slots of their tables. It has
// no virtual destructor, because that would add slots and shift the ones after it; an object is
// therefore let go through release, not deleted through an interface pointer. Derived interfaces
// declare an iid of their own that hides this one, so the class named before ::iid decides which
// id is meant.
class FUnknown
{
public:
    static constexpr InterfaceId iid = makeInterfaceId(0x00000000, 0x00000000, 0xC0000000, 0x00000046);
    virtual tresult queryInterface(const TUID queriedIid, void** obj) = 0;
    virtual uint32 addRef() = 0;
    virtual uint32 release() = 0;
};

// ---- Streams -------------------------------------------------------------

constexpr int32 kIBSeekSet = 0;
constexpr int32 kIBSeekCur = 1;
constexpr int32 kIBSeekEnd = 2;

// The channel for saved state. The streams in VST3Streams.h implement it; a plug-in receives it in
// the setState and getState calls of its component and controller. The counts are signed, so an
// implementation has to deal with negative ones.
class IBStream : public FUnknown
{
public:
    static constexpr InterfaceId iid = makeInterfaceId(0xC3BF6EA2, 0x30994752, 0x9B6BF990, 0x1EE33E9B);
    virtual tresult read(void* buffer, int32 numBytes, int32* numBytesRead) = 0;
    virtual tresult write(void* buffer, int32 numBytes, int32* numBytesWritten) = 0;
    virtual tresult seek(int64 pos, int32 mode, int64* result) = 0;
    virtual tresult tell(int64* pos) = 0;
};

// ---- The factory and the plug-in base --------------------------------------

struct PFactoryInfo
{
    // Bits that combine in flags: kLicenseCheck with kUnicode gives 2 + 16 = 18. Bit 2 has no name
    // here. Nested in the struct because ParameterInfo has a kNoFlags too, and two unscoped enums
    // in one namespace could not both declare it.
    enum FactoryFlags : int32
    {
        kNoFlags = 0,
        kClassesDiscardable = 1 << 0,
        kLicenseCheck = 1 << 1,
        kComponentNonDiscardable = 1 << 3,
        kUnicode = 1 << 4
    };
    char8 vendor[64];
    char8 url[256];
    char8 email[128];
    int32 flags;
};

// The largest int32, for the cardinality field of the class records.
constexpr int32 kManyInstances = 0x7FFFFFFF;

struct PClassInfo
{
    // Sixteen raw bytes without a terminator, unlike the text arrays that follow; compare it with
    // sameId.
    TUID cid;
    int32 cardinality;
    char8 category[32];
    char8 name[64];
};

enum ComponentFlags : uint32
{
    kDistributable = 1 << 0,
    kSimpleModeSupported = 1 << 1
};

// Begins with the same four fields as PClassInfo at the same offsets, then adds to them. It is
// still a separate record: getClassInfo2 fills 440 bytes, so a 116-byte PClassInfo must not be
// passed in its place.
struct PClassInfo2
{
    TUID cid;
    int32 cardinality;
    char8 category[32];
    char8 name[64];
    uint32 classFlags;
    char8 subCategories[128];
    char8 vendor[64];
    char8 version[64];
    char8 sdkVersion[64];
};

// The same order as PClassInfo2, but name, vendor, version and sdkVersion hold 16-bit units while
// category and subCategories stay 8-bit. The offsets part after name, which takes 128 bytes here
// instead of 64.
struct PClassInfoW
{
    TUID cid;
    int32 cardinality;
    char8 category[32];
    char16 name[64];
    uint32 classFlags;
    char8 subCategories[128];
    char16 vendor[64];
    char16 version[64];
    char16 sdkVersion[64];
};

// The class categories of an audio component and of its controller.
constexpr const char* kVstAudioEffectClass = "Audio Module Class";
constexpr const char* kVstComponentControllerClass = "Component Controller Class";

// The object the library's GetFactoryProc entry returns, and the start of the path to a plug-in:
// countClasses gives the range of indices for getClassInfo, and the cid found there goes to
// createInstance.
class IPluginFactory : public FUnknown
{
public:
    static constexpr InterfaceId iid = makeInterfaceId(0x7A4D811C, 0x52114A1F, 0xAED9D2EE, 0x0B43BF9F);
    virtual tresult getFactoryInfo(PFactoryInfo* info) = 0;
    virtual int32 countClasses() = 0;
    virtual tresult getClassInfo(int32 index, PClassInfo* info) = 0;
    // Both ids are passed as const char* but are 16 raw bytes, not terminated text. The object
    // comes back as void*, so the caller must cast it to the very interface whose id it asked for.
    virtual tresult createInstance(FIDString cid, FIDString interfaceIid, void** obj) = 0;
};

// Extends the table of IPluginFactory by one slot, number 7 counting from 0. A factory that offers
// only the first interface has no such slot, so this one must be obtained through queryInterface
// rather than by a cast.
class IPluginFactory2 : public IPluginFactory
{
public:
    static constexpr InterfaceId iid = makeInterfaceId(0x0007B650, 0xF24B4C0B, 0xA464EDB9, 0xF00B2ABB);
    virtual tresult getClassInfo2(int32 index, PClassInfo2* info) = 0;
};

// Adds slots 8 and 9 after those of IPluginFactory2, which is why it derives from that interface
// and not from IPluginFactory. It too has to be asked for by its id.
class IPluginFactory3 : public IPluginFactory2
{
public:
    static constexpr InterfaceId iid = makeInterfaceId(0x4555A2AB, 0xC1234E57, 0x9B122910, 0x36878931);
    virtual tresult getClassInfoUnicode(int32 index, PClassInfoW* info) = 0;
    virtual tresult setHostContext(FUnknown* context) = 0;
};

// The shared start of components and controllers: initialize and terminate take slots 3 and 4,
// ahead of what IComponent and IEditController add. The pair brackets the object's use, with
// initialize first and terminate before the last release.
class IPluginBase : public FUnknown
{
public:
    static constexpr InterfaceId iid = makeInterfaceId(0x22888DDB, 0x156E45AE, 0x8358B348, 0x08190625);
    virtual tresult initialize(FUnknown* context) = 0;
    virtual tresult terminate() = 0;
};

// The library's entry points on Linux.
using GetFactoryProc = IPluginFactory* (*)();
using ModuleEntryFunc = bool (*)(void* sharedLibraryHandle);
using ModuleExitFunc = bool (*)();

// ---- Host application, messages, attributes --------------------------------

class IAttributeList : public FUnknown
{
public:
    static constexpr InterfaceId iid = makeInterfaceId(0x1E5F0AEB, 0xCC7F4533, 0xA2544011, 0x38AD5EE4);
    using AttrID = const char*;
    virtual tresult setInt(AttrID id, int64 value) = 0;
    // The reference travels as a pointer in the binary interface, and the tresult tells whether a
    // value was found; look at it before using value.
    virtual tresult getInt(AttrID id, int64& value) = 0;
    virtual tresult setFloat(AttrID id, double value) = 0;
    virtual tresult getFloat(AttrID id, double& value) = 0;
    virtual tresult setString(AttrID id, const TChar* string) = 0;
    // The size counts bytes, not characters: a String128 is 256 bytes, and passing 128 would offer
    // room for only 64 units.
    virtual tresult getString(AttrID id, TChar* string, uint32 sizeInBytes) = 0;
    virtual tresult setBinary(AttrID id, const void* data, uint32 sizeInBytes) = 0;
    // Hands out a pointer and a size instead of filling a caller's buffer, so the caller does not
    // own the bytes and has to copy what it wants to keep.
    virtual tresult getBinary(AttrID id, const void*& data, uint32& sizeInBytes) = 0;
};

class IMessage : public FUnknown
{
public:
    static constexpr InterfaceId iid = makeInterfaceId(0x936F033B, 0xC6C047DB, 0xBB0882F8, 0x13C1E613);
    virtual FIDString getMessageID() = 0;
    virtual void setMessageID(FIDString id) = 0;
    virtual IAttributeList* getAttributes() = 0;
};

class IHostApplication : public FUnknown
{
public:
    static constexpr InterfaceId iid = makeInterfaceId(0x58E595CC, 0xDB2D4969, 0x8B6AAF8C, 0x36A664E5);
    virtual tresult getName(String128 name) = 0;
    // Here the ids are TUID parameters, which decay to char*; the call looks to the callee like
    // the one in IPluginFactory, though the C++ types differ.
    virtual tresult createInstance(TUID cid, TUID interfaceIid, void** obj) = 0;
};

class IConnectionPoint : public FUnknown
{
public:
    static constexpr InterfaceId iid = makeInterfaceId(0x70A4156F, 0x6E6E4026, 0x989148BF, 0xAA60D8D1);
    virtual tresult connect(IConnectionPoint* other) = 0;
    virtual tresult disconnect(IConnectionPoint* other) = 0;
    virtual tresult notify(IMessage* message) = 0;
};

// ---- Component and processing ---------------------------------------------

using MediaType = int32;
using BusDirection = int32;
using BusType = int32;
using IoMode = int32;
using UnitID = int32;
using ProgramListID = int32;
using ParamID = uint32;
using ParamValue = double;
using SampleRate = double;
using TSamples = int64;
using TQuarterNotes = double;
using SpeakerArrangement = uint64;
using Sample32 = float;
using Sample64 = double;
using CtrlNumber = int16;

// The records and methods carry plain int32 aliases such as MediaType, not these enums. The
// enumerators convert to them without a cast, and the compiler does not catch a bus direction
// passed as a media type.
enum MediaTypes : int32
{
    kAudio = 0,
    kEvent = 1
};

enum BusDirections : int32
{
    kInput = 0,
    kOutput = 1
};

enum BusTypes : int32
{
    kMain = 0,
    kAux = 1
};

// The values for IComponent::setIoMode. They are distinct from ProcessModes, which goes into
// ProcessSetup and ProcessData, although kOfflineProcessing and kOffline are both 2.
enum IoModes : int32
{
    kSimple = 0,
    kAdvanced = 1,
    kOfflineProcessing = 2
};

constexpr UnitID kRootUnitId = 0;
constexpr UnitID kNoParentUnitId = -1;
constexpr ProgramListID kNoProgramListId = -1;
// All bits set, because ParamID is unsigned; the unit and program list ids are signed and use -1
// for none.
constexpr ParamID kNoParamId = 0xFFFFFFFF;

// Speakers and arrangements.
constexpr SpeakerArrangement kSpeakerL = 1 << 0;
constexpr SpeakerArrangement kSpeakerR = 1 << 1;
// A speaker of its own at bit 19, not the left one: a mono arrangement is 524288, while stereo is
// 1 | 2 = 3. Counting the set bits gives the channels, 1 and 2.
constexpr SpeakerArrangement kSpeakerM = 1 << 19;
constexpr SpeakerArrangement kArrangementEmpty = 0;
constexpr SpeakerArrangement kArrangementMono = kSpeakerM;
constexpr SpeakerArrangement kArrangementStereo = kSpeakerL | kSpeakerR;

struct BusInfo
{
    enum BusFlags : uint32
    {
        kDefaultActive = 1 << 0,
        kIsControlVoltage = 1 << 1
    };
    MediaType mediaType;
    BusDirection direction;
    int32 channelCount;
    String128 name;
    BusType busType;
    uint32 flags;
};

struct RoutingInfo
{
    MediaType mediaType;
    int32 busIndex;
    int32 channel;
};

// Slots 5 to 13 follow those of IPluginBase. Processing is not here: IAudioProcessor is a separate
// interface, reached by queryInterface. setState and getState share their names with the
// controller's but sit at slots 12 and 13 instead of 6 and 7.
class IComponent : public IPluginBase
{
public:
    static constexpr InterfaceId iid = makeInterfaceId(0xE831FF31, 0xF2D54301, 0x928EBBEE, 0x25697802);
    // classId is an output despite its array type: the parameter is a pointer to 16 bytes that the
    // component fills.
    virtual tresult getControllerClassId(TUID classId) = 0;
    virtual tresult setIoMode(IoMode mode) = 0;
    virtual int32 getBusCount(MediaType type, BusDirection dir) = 0;
    virtual tresult getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo& bus) = 0;
    virtual tresult getRoutingInfo(RoutingInfo& inInfo, RoutingInfo& outInfo) = 0;
    virtual tresult activateBus(MediaType type, BusDirection dir, int32 index, TBool state) = 0;
    virtual tresult setActive(TBool state) = 0;
    virtual tresult setState(IBStream* state) = 0;
    virtual tresult getState(IBStream* state) = 0;
};

enum ProcessModes : int32
{
    kRealtime = 0,
    kPrefetch = 1,
    kOffline = 2
};

enum SymbolicSampleSizes : int32
{
    kSample32 = 0,
    kSample64 = 1
};

constexpr uint32 kNoTail = 0;
// A marker, not a length. Adding to it in 32 bits wraps, so 0xFFFFFFFF + 1 gives 0; test for it
// before doing arithmetic with a tail.
constexpr uint32 kInfiniteTail = 0xFFFFFFFF;

// Three int32 fields fill 12 bytes, and four bytes of padding bring the double to offset 16.
struct ProcessSetup
{
    int32 processMode;
    int32 symbolicSampleSize;
    int32 maxSamplesPerBlock;
    SampleRate sampleRate;
};

struct AudioBusBuffers
{
    int32 numChannels;
    // One bit per channel, the lowest for channel 0: a stereo bus with both channels silent has 3.
    uint64 silenceFlags;
    // Both pointers occupy the same eight bytes; symbolicSampleSize in ProcessData tells which one
    // applies. Reading float buffers through the 64-bit member would run past their end, as a
    // double is twice as wide.
    union
    {
        Sample32** channelBuffers32;
        Sample64** channelBuffers64;
    };
};

struct Chord
{
    uint8 keyNote;
    uint8 rootNote;
    int16 chordMask;
};

struct FrameRate
{
    uint32 framesPerSecond;
    uint32 flags;
};

// The time information for a block, reached through ProcessData::processContext. Many fields mean
// something only while their bit in state is set, so the reader tests the bit before the field.
struct ProcessContext
{
    // Transport states in the low bits and validity marks from bit 8 up share one word. Playing
    // with a known tempo is 2 + 1024 = 1026. Bits 0 and 16 have no name here.
    enum StatesAndFlags : uint32
    {
        kPlaying = 1 << 1,
        kCycleActive = 1 << 2,
        kRecording = 1 << 3,
        kSystemTimeValid = 1 << 8,
        kProjectTimeMusicValid = 1 << 9,
        kTempoValid = 1 << 10,
        kBarPositionValid = 1 << 11,
        kCycleValid = 1 << 12,
        kTimeSigValid = 1 << 13,
        kSmpteValid = 1 << 14,
        kClockValid = 1 << 15,
        kContTimeValid = 1 << 17,
        kChordValid = 1 << 18
    };
    uint32 state;
    double sampleRate;
    TSamples projectTimeSamples;
    int64 systemTime;
    TSamples continousTimeSamples;
    TQuarterNotes projectTimeMusic;
    TQuarterNotes barPositionMusic;
    TQuarterNotes cycleStartMusic;
    TQuarterNotes cycleEndMusic;
    double tempo;
    int32 timeSigNumerator;
    int32 timeSigDenominator;
    Chord chord;
    int32 smpteOffsetSubframes;
    FrameRate frameRate;
    int32 samplesToNextClock;
};

// The changes of one parameter within a block, as points that pair a sample offset with a value.
class IParamValueQueue : public FUnknown
{
public:
    static constexpr InterfaceId iid = makeInterfaceId(0x01263A18, 0xED074F6F, 0x98C9D356, 0x4686F9BA);
    virtual ParamID getParameterId() = 0;
    virtual int32 getPointCount() = 0;
    virtual tresult getPoint(int32 index, int32& sampleOffset, ParamValue& value) = 0;
    // index is an output, the place the new point received; getPoint takes such an index as its
    // input.
    virtual tresult addPoint(int32 sampleOffset, ParamValue value, int32& index) = 0;
};

// One queue per changed parameter. Loops run over getParameterCount and take the id from the queue
// itself, as the index is not a parameter id.
class IParameterChanges : public FUnknown
{
public:
    static constexpr InterfaceId iid = makeInterfaceId(0xA4779663, 0x0BB64A56, 0xB44384A8, 0x466FEB9D);
    virtual int32 getParameterCount() = 0;
    virtual IParamValueQueue* getParameterData(int32 index) = 0;
    // Returns the queue to add points to and writes its index; the id comes by reference, so the
    // caller's variable must be alive during the call.
    virtual IParamValueQueue* addParameterData(const ParamID& id, int32& index) = 0;
};

// ---- Events ----------------------------------------------------------------

struct NoteOnEvent
{
    int16 channel;
    int16 pitch;
    float tuning;
    float velocity;
    int32 length;
    int32 noteId;
};

// Not a shortened NoteOnEvent: velocity sits at offset 4, where a note-on has tuning, and noteId
// at 8 instead of 16. Reading one as the other gives plausible but wrong numbers.
struct NoteOffEvent
{
    int16 channel;
    int16 pitch;
    float velocity;
    int32 noteId;
    float tuning;
};

// The event holds a pointer, not the bytes: copying the record copies the pointer alone, so the
// memory behind it has to outlive the use of the copy.
struct DataEvent
{
    enum DataTypes : uint32
    {
        kMidiSysEx = 0
    };
    uint32 size;
    uint32 type;
    const uint8* bytes;
};

struct PolyPressureEvent
{
    int16 channel;
    int16 pitch;
    float pressure;
    int32 noteId;
};

struct NoteExpressionValueEvent
{
    uint32 typeId;
    int32 noteId;
    double value;
};

struct NoteExpressionTextEvent
{
    uint32 typeId;
    int32 noteId;
    uint32 textLen;
    const TChar* text;
};

struct ChordEvent
{
    int16 root;
    int16 bassNote;
    int16 mask;
    uint16 textLen;
    const TChar* text;
};

struct ScaleEvent
{
    int16 root;
    int16 mask;
    uint16 textLen;
    const TChar* text;
};

struct LegacyMIDICCOutEvent
{
    // Unsigned, unlike its neighbours, so that it can hold the controller numbers 128 to 130,
    // which an int8 cannot.
    uint8 controlNumber;
    int8 channel;
    int8 value;
    int8 value2;
};

// A common head of 20 bytes, then a union that begins at offset 24 because some of its members
// contain pointers or doubles and need 8-byte alignment.
struct Event
{
    enum EventFlags : uint16
    {
        kIsLive = 1 << 0,
        kUserReserved1 = 1 << 14,
        kUserReserved2 = 1 << 15
    };
    enum EventTypes : uint16
    {
        kNoteOnEvent = 0,
        kNoteOffEvent = 1,
        kDataEvent = 2,
        kPolyPressureEvent = 3,
        kNoteExpressionValueEvent = 4,
        kNoteExpressionTextEvent = 5,
        kChordEvent = 6,
        kScaleEvent = 7,
        // The top of the uint16 range, far from the other types; a table indexed by type must not
        // assume that the values are consecutive.
        kLegacyMIDICCOutEvent = 65535
    };
    int32 busIndex;
    int32 sampleOffset;
    TQuarterNotes ppqPosition;
    uint16 flags;
    uint16 type;
    // type selects the member to read; the others share its storage. The largest,
    // NoteExpressionTextEvent, takes 24 bytes and so sets the record's size to 48.
    union
    {
        NoteOnEvent noteOn;
        NoteOffEvent noteOff;
        DataEvent data;
        PolyPressureEvent polyPressure;
        NoteExpressionValueEvent noteExpressionValue;
        NoteExpressionTextEvent noteExpressionText;
        ChordEvent chord;
        ScaleEvent scale;
        LegacyMIDICCOutEvent midiCCOut;
    };
};

class IEventList : public FUnknown
{
public:
    static constexpr InterfaceId iid = makeInterfaceId(0x3A2C4214, 0x346349FE, 0xB2C4F397, 0xB9695A44);
    virtual int32 getEventCount() = 0;
    virtual tresult getEvent(int32 index, Event& e) = 0;
    virtual tresult addEvent(Event& e) = 0;
};

// What one call of process works on. numInputs and numOutputs count the buses in the two arrays,
// not channels; the channel count is in each AudioBusBuffers. Five int32 fields take 20 bytes, and
// four of padding put the first pointer at 24.
struct ProcessData
{
    int32 processMode;
    int32 symbolicSampleSize;
    int32 numSamples;
    int32 numInputs;
    int32 numOutputs;
    AudioBusBuffers* inputs;
    AudioBusBuffers* outputs;
    IParameterChanges* inputParameterChanges;
    IParameterChanges* outputParameterChanges;
    IEventList* inputEvents;
    IEventList* outputEvents;
    ProcessContext* processContext;
};

// The audio side of a component. setupProcessing fixes the sample size, the largest block and the
// rate before the component is made active through IComponent::setActive; the process calls then
// keep within that setup.
class IAudioProcessor : public FUnknown
{
public:
    static constexpr InterfaceId iid = makeInterfaceId(0x42043F99, 0xB7DA453C, 0xA569E79D, 0x9AAEC33D);
    virtual tresult setBusArrangements(SpeakerArrangement* inputs, int32 numIns, SpeakerArrangement* outputs,
                                       int32 numOuts) = 0;
    virtual tresult getBusArrangement(BusDirection dir, int32 index, SpeakerArrangement& arr) = 0;
    // Answers a question with a tresult: kResultTrue, which is 0, means the size is supported.
    virtual tresult canProcessSampleSize(int32 symbolicSampleSize) = 0;
    virtual uint32 getLatencySamples() = 0;
    virtual tresult setupProcessing(ProcessSetup& setup) = 0;
    virtual tresult setProcessing(TBool state) = 0;
    virtual tresult process(ProcessData& data) = 0;
    virtual uint32 getTailSamples() = 0;
};

// ---- The controller and its host callbacks ---------------------------------

struct ParameterInfo
{
    // Bits that combine in flags; a list that can be automated has 1 + 8 = 9. The top one, 1 <<
    // 16, does not fit in 16 bits, so a copy of flags needs a wider type.
    enum ParameterFlags : int32
    {
        kNoFlags = 0,
        kCanAutomate = 1 << 0,
        kIsReadOnly = 1 << 1,
        kIsWrapAround = 1 << 2,
        kIsList = 1 << 3,
        kIsHidden = 1 << 4,
        kIsProgramChange = 1 << 15,
        kIsBypass = 1 << 16
    };
    ParamID id;
    String128 title;
    String128 shortTitle;
    String128 units;
    int32 stepCount;
    ParamValue defaultNormalizedValue;
    UnitID unitId;
    int32 flags;
};

// A mask, not one reason: a restartComponent call with kIoChanged and kLatencyChanged carries 2 +
// 8 = 10. Test the bits one by one rather than comparing the whole value or switching on it.
enum RestartFlags : int32
{
    kReloadComponent = 1 << 0,
    kIoChanged = 1 << 1,
    kParamValuesChanged = 1 << 2,
    kLatencyChanged = 1 << 3,
    kParamTitlesChanged = 1 << 4,
    kMidiCCAssignmentChanged = 1 << 5,
    kNoteExpressionChanged = 1 << 6,
    kIoTitlesChanged = 1 << 7,
    kPrefetchableSupportChanged = 1 << 8,
    kRoutingInfoChanged = 1 << 9
};

// The controller's way back to the host, handed over by setComponentHandler. A gesture is
// beginEdit, any number of performEdit calls, then endEdit, all with the same id; values are
// normalized, from 0 to 1.
class IComponentHandler : public FUnknown
{
public:
    static constexpr InterfaceId iid = makeInterfaceId(0x93A0BEA3, 0x0BD045DB, 0x8E890B0C, 0xC1E46AC6);
    virtual tresult beginEdit(ParamID id) = 0;
    virtual tresult performEdit(ParamID id, ParamValue valueNormalized) = 0;
    virtual tresult endEdit(ParamID id) = 0;
    virtual tresult restartComponent(int32 flags) = 0;
};

// The name of the editor view that createView and requestOpenEditor take.
constexpr const char* kEditorViewType = "editor";

// Derives from FUnknown, not from IComponentHandler, so it is a separate table; a holder of the
// first handler gets here only through queryInterface.
class IComponentHandler2 : public FUnknown
{
public:
    static constexpr InterfaceId iid = makeInterfaceId(0xF040B4B3, 0xA36045EC, 0xABCDC045, 0xB4D5A2CC);
    virtual tresult setDirty(TBool state) = 0;
    // The default is filled in by the compiler at the call and is not part of the binary
    // interface: the callee receives an ordinary pointer in both cases.
    virtual tresult requestOpenEditor(FIDString name = kEditorViewType) = 0;
    virtual tresult startGroupEdit() = 0;
    virtual tresult finishGroupEdit() = 0;
};

// Declared ahead because the handlers, the controller and the frame name it by pointer before its
// definition below.
class IPlugView;
// The host's context menu; the program makes none, so it stays opaque.
class IContextMenu;

class IComponentHandler3 : public FUnknown
{
public:
    static constexpr InterfaceId iid = makeInterfaceId(0x69F11617, 0xD26B400D, 0xA4B5B755, 0x9D8B1B4D);
    virtual IContextMenu* createContextMenu(IPlugView* plugView, const ParamID* paramID) = 0;
};

class IUnitHandler : public FUnknown
{
public:
    static constexpr InterfaceId iid = makeInterfaceId(0x4B5147F8, 0x4654486B, 0x8DAB30BA, 0x163A3C56);
    virtual tresult notifyUnitSelection(UnitID unitId) = 0;
    virtual tresult notifyProgramListChange(ProgramListID listId, int32 programIndex) = 0;
};

// The parameter and editor side. setComponentState hands it the component's saved state so that
// its values can follow, while setState and getState concern the controller's own data. Slots 5 to
// 17 follow IPluginBase.
class IEditController : public IPluginBase
{
public:
    static constexpr InterfaceId iid = makeInterfaceId(0xDCD7BBE3, 0x7742448D, 0xA874AACC, 0x979C759E);
    virtual tresult setComponentState(IBStream* state) = 0;
    virtual tresult setState(IBStream* state) = 0;
    virtual tresult getState(IBStream* state) = 0;
    virtual int32 getParameterCount() = 0;
    virtual tresult getParameterInfo(int32 paramIndex, ParameterInfo& info) = 0;
    virtual tresult getParamStringByValue(ParamID id, ParamValue valueNormalized, String128 string) = 0;
    // string is an input although it is not const; the parsed result goes to valueNormalized.
    virtual tresult getParamValueByString(ParamID id, TChar* string, ParamValue& valueNormalized) = 0;
    virtual ParamValue normalizedParamToPlain(ParamID id, ParamValue valueNormalized) = 0;
    virtual ParamValue plainParamToNormalized(ParamID id, ParamValue plainValue) = 0;
    virtual ParamValue getParamNormalized(ParamID id) = 0;
    virtual tresult setParamNormalized(ParamID id, ParamValue value) = 0;
    virtual tresult setComponentHandler(IComponentHandler* handler) = 0;
    virtual IPlugView* createView(FIDString name) = 0;
};

// The controller numbers beyond the 128 MIDI controllers.
enum ControllerNumbers : int16
{
    // Continues directly after the MIDI controllers 0 to 127, so a table covering controllers and
    // these three needs 131 entries.
    kAfterTouch = 128,
    kPitchBend = 129,
    kCtrlProgramChange = 130
};

class IMidiMapping : public FUnknown
{
public:
    static constexpr InterfaceId iid = makeInterfaceId(0xDF0FF9F7, 0x49B74669, 0xB63AB732, 0x7ADBF5E5);
    virtual tresult getMidiControllerAssignment(int32 busIndex, int16 channel,
                                                CtrlNumber midiControllerNumber, ParamID& id) = 0;
};

struct UnitInfo
{
    UnitID id;
    UnitID parentUnitId;
    String128 name;
    ProgramListID programListId;
};

struct ProgramListInfo
{
    ProgramListID id;
    String128 name;
    int32 programCount;
};

// Units form a tree through parentUnitId, and program lists are named by id. The methods mix the
// two ways of addressing: getUnitInfo and getProgramListInfo take an index below the matching
// count, the others mostly an id found in those records.
class IUnitInfo : public FUnknown
{
public:
    static constexpr InterfaceId iid = makeInterfaceId(0x3D4BD6B5, 0x913A4FD2, 0xA886E768, 0xA5EB92C1);
    virtual int32 getUnitCount() = 0;
    virtual tresult getUnitInfo(int32 unitIndex, UnitInfo& info) = 0;
    virtual int32 getProgramListCount() = 0;
    virtual tresult getProgramListInfo(int32 listIndex, ProgramListInfo& info) = 0;
    virtual tresult getProgramName(ProgramListID listId, int32 programIndex, String128 name) = 0;
    virtual tresult getProgramInfo(ProgramListID listId, int32 programIndex, CString attributeId,
                                   String128 attributeValue) = 0;
    virtual tresult hasProgramPitchNames(ProgramListID listId, int32 programIndex) = 0;
    virtual tresult getProgramPitchName(ProgramListID listId, int32 programIndex, int16 midiPitch,
                                        String128 name) = 0;
    virtual UnitID getSelectedUnit() = 0;
    virtual tresult selectUnit(UnitID unitId) = 0;
    virtual tresult getUnitByBus(MediaType type, BusDirection dir, int32 busIndex, int32 channel,
                                 UnitID& unitId) = 0;
    // The first argument is either a program list's id or a unit's, as both are plain int32.
    virtual tresult setUnitProgramData(int32 listOrUnitId, int32 programIndex, IBStream* data) = 0;
};

// ---- The editor view -------------------------------------------------------

// The platform type of a view embedded in an X11 window.
constexpr const char* kPlatformTypeX11EmbedWindowID = "X11EmbedWindowID";

// Edges rather than a size: {10, 20, 410, 320} is 400 wide and 300 high.
struct ViewRect
{
    int32 left;
    int32 top;
    int32 right;
    int32 bottom;
};

// The host's side of an embedded view, given to it by setFrame. The view asks for a new size here,
// and the host tells the view its size through onSize.
class IPlugFrame : public FUnknown
{
public:
    static constexpr InterfaceId iid = makeInterfaceId(0x367FAF01, 0xAFA94693, 0x8D4DA2A0, 0xED0882A3);
    virtual tresult resizeView(IPlugView* view, ViewRect* newSize) = 0;
};

class IPlugView : public FUnknown
{
public:
    static constexpr InterfaceId iid = makeInterfaceId(0x5BC32507, 0xD06049EA, 0xA6151B52, 0x2B755B29);
    virtual tresult isPlatformTypeSupported(FIDString type) = 0;
    // parent is the window in the form that type names; for kPlatformTypeX11EmbedWindowID the
    // pointer's value is the X11 window id itself, not an address to follow.
    virtual tresult attached(void* parent, FIDString type) = 0;
    virtual tresult removed() = 0;
    virtual tresult onWheel(float distance) = 0;
    virtual tresult onKeyDown(char16 key, int16 keyCode, int16 modifiers) = 0;
    virtual tresult onKeyUp(char16 key, int16 keyCode, int16 modifiers) = 0;
    virtual tresult getSize(ViewRect* size) = 0;
    virtual tresult onSize(ViewRect* newSize) = 0;
    virtual tresult onFocus(TBool state) = 0;
    virtual tresult setFrame(IPlugFrame* frame) = 0;
    // Yes is kResultTrue, 0, so used bare as a condition this reads reversed.
    virtual tresult canResize() = 0;
    virtual tresult checkSizeConstraint(ViewRect* rect) = 0;
};

// ---- The Linux run loop that a view's frame offers -------------------------

using FileDescriptor = int;
using TimerInterval = uint64;

class IEventHandler : public FUnknown
{
public:
    static constexpr InterfaceId iid = makeInterfaceId(0x561E65C9, 0x13A0496F, 0x813A2C35, 0x654D7983);
    // Receives the descriptor, which lets one handler serve several registrations.
    virtual void onFDIsSet(FileDescriptor fd) = 0;
};

class ITimerHandler : public FUnknown
{
public:
    static constexpr InterfaceId iid = makeInterfaceId(0x10BDD94F, 0x41424774, 0x821FAD8F, 0xECA72CA9);
    virtual void onTimer() = 0;
};

// VST3RunLoop implements this. The unregister calls take only the handler, so they cannot single
// out one descriptor or one interval among several registrations of it.
class IRunLoop : public FUnknown
{
public:
    static constexpr InterfaceId iid = makeInterfaceId(0x18C35366, 0x97764F1A, 0x9C5B8385, 0x7A871389);
    virtual tresult registerEventHandler(IEventHandler* handler, FileDescriptor fd) = 0;
    virtual tresult unregisterEventHandler(IEventHandler* handler) = 0;
    // The interval has 64 bits here, while VST3RunLoopDriver::addTimer takes 32: a value above
    // 4294967295 does not fit there.
    virtual tresult registerTimer(ITimerHandler* handler, TimerInterval milliseconds) = 0;
    virtual tresult unregisterTimer(ITimerHandler* handler) = 0;
};

// ---- Layout checks ---------------------------------------------------------

static_assert(sizeof(TUID) == 16 && sizeof(InterfaceId) == 16);
static_assert(sizeof(TChar) == 2 && sizeof(String128) == 256);
// A data member in FUnknown would make this fail.
static_assert(sizeof(FUnknown) == sizeof(void*), "an interface is one table pointer");

// 64 + 256 + 128 bytes of text put flags at 448, and its four bytes end the record at 452.
static_assert(sizeof(PFactoryInfo) == 452);
static_assert(offsetof(PFactoryInfo, url) == 64 && offsetof(PFactoryInfo, email) == 320 &&
              offsetof(PFactoryInfo, flags) == 448);
static_assert(sizeof(PClassInfo) == 116);
static_assert(offsetof(PClassInfo, cardinality) == 16 && offsetof(PClassInfo, category) == 20 &&
              offsetof(PClassInfo, name) == 52);
static_assert(sizeof(PClassInfo2) == 440);
static_assert(offsetof(PClassInfo2, classFlags) == 116 && offsetof(PClassInfo2, subCategories) == 120 &&
              offsetof(PClassInfo2, vendor) == 248 && offsetof(PClassInfo2, version) == 312 &&
              offsetof(PClassInfo2, sdkVersion) == 376);
// The name starts at 52 and takes 64 * 2 = 128 bytes, which puts classFlags at 180; the three
// later wide arrays take 128 bytes each.
static_assert(sizeof(PClassInfoW) == 696);
static_assert(offsetof(PClassInfoW, name) == 52 && offsetof(PClassInfoW, classFlags) == 180 &&
              offsetof(PClassInfoW, subCategories) == 184 && offsetof(PClassInfoW, vendor) == 312 &&
              offsetof(PClassInfoW, version) == 440 && offsetof(PClassInfoW, sdkVersion) == 568);

static_assert(sizeof(BusInfo) == 276);
static_assert(offsetof(BusInfo, channelCount) == 8 && offsetof(BusInfo, name) == 12 &&
              offsetof(BusInfo, busType) == 268 && offsetof(BusInfo, flags) == 272);
static_assert(sizeof(RoutingInfo) == 12);
static_assert(sizeof(ProcessSetup) == 24 && offsetof(ProcessSetup, sampleRate) == 16);
static_assert(sizeof(AudioBusBuffers) == 24);
static_assert(offsetof(AudioBusBuffers, silenceFlags) == 8 &&
              offsetof(AudioBusBuffers, channelBuffers32) == 16);
static_assert(sizeof(Chord) == 4 && sizeof(FrameRate) == 8);
// samplesToNextClock ends at byte 108; the doubles' alignment pads the record to 112.
static_assert(sizeof(ProcessContext) == 112);
static_assert(
    offsetof(ProcessContext, sampleRate) == 8 && offsetof(ProcessContext, projectTimeSamples) == 16 &&
    offsetof(ProcessContext, systemTime) == 24 && offsetof(ProcessContext, continousTimeSamples) == 32 &&
    offsetof(ProcessContext, projectTimeMusic) == 40 && offsetof(ProcessContext, barPositionMusic) == 48 &&
    offsetof(ProcessContext, cycleStartMusic) == 56 && offsetof(ProcessContext, cycleEndMusic) == 64 &&
    offsetof(ProcessContext, tempo) == 72 && offsetof(ProcessContext, timeSigNumerator) == 80 &&
    offsetof(ProcessContext, timeSigDenominator) == 84 && offsetof(ProcessContext, chord) == 88 &&
    offsetof(ProcessContext, smpteOffsetSubframes) == 92 && offsetof(ProcessContext, frameRate) == 96 &&
    offsetof(ProcessContext, samplesToNextClock) == 104);
// The seven pointers from offset 24 on take 56 bytes.
static_assert(sizeof(ProcessData) == 80);
static_assert(offsetof(ProcessData, numOutputs) == 16 && offsetof(ProcessData, inputs) == 24 &&
              offsetof(ProcessData, outputs) == 32 && offsetof(ProcessData, inputParameterChanges) == 40 &&
              offsetof(ProcessData, outputParameterChanges) == 48 &&
              offsetof(ProcessData, inputEvents) == 56 && offsetof(ProcessData, outputEvents) == 64 &&
              offsetof(ProcessData, processContext) == 72);

// NoteExpressionTextEvent has 12 bytes of integers, four of padding and a pointer, hence 24. In
// ScaleEvent the three 16-bit fields take 6 bytes and two of padding precede its pointer, so it
// matches ChordEvent's 16.
static_assert(sizeof(NoteOnEvent) == 20 && sizeof(NoteOffEvent) == 16 && sizeof(DataEvent) == 16 &&
              sizeof(PolyPressureEvent) == 12 && sizeof(NoteExpressionValueEvent) == 16 &&
              sizeof(NoteExpressionTextEvent) == 24 && sizeof(ChordEvent) == 16 && sizeof(ScaleEvent) == 16 &&
              sizeof(LegacyMIDICCOutEvent) == 4);
static_assert(offsetof(NoteOnEvent, tuning) == 4 && offsetof(NoteOnEvent, velocity) == 8 &&
              offsetof(NoteOnEvent, length) == 12 && offsetof(NoteOnEvent, noteId) == 16);
static_assert(offsetof(NoteOffEvent, velocity) == 4 && offsetof(NoteOffEvent, noteId) == 8 &&
              offsetof(NoteOffEvent, tuning) == 12);
static_assert(offsetof(DataEvent, bytes) == 8 && offsetof(NoteExpressionTextEvent, text) == 16);
static_assert(sizeof(Event) == 48);
// flags and type end at byte 20; the union waits until 24.
static_assert(offsetof(Event, sampleOffset) == 4 && offsetof(Event, ppqPosition) == 8 &&
              offsetof(Event, flags) == 16 && offsetof(Event, type) == 18 && offsetof(Event, noteOn) == 24);

// The id and three 256-byte strings end at 772, and stepCount fills the gap up to 776, so the
// double is aligned without padding.
static_assert(sizeof(ParameterInfo) == 792);
static_assert(offsetof(ParameterInfo, title) == 4 && offsetof(ParameterInfo, shortTitle) == 260 &&
              offsetof(ParameterInfo, units) == 516 && offsetof(ParameterInfo, stepCount) == 772 &&
              offsetof(ParameterInfo, defaultNormalizedValue) == 776 &&
              offsetof(ParameterInfo, unitId) == 784 && offsetof(ParameterInfo, flags) == 788);
static_assert(sizeof(UnitInfo) == 268 && offsetof(UnitInfo, name) == 8 &&
              offsetof(UnitInfo, programListId) == 264);
static_assert(sizeof(ProgramListInfo) == 264 && offsetof(ProgramListInfo, programCount) == 260);
static_assert(sizeof(ViewRect) == 16);

} // namespace zentor::vst3
