// The test module plug-ins: one source, one library per TEST_PLUGIN_KIND
// (ModuleTestPlugins.h), each with one type "com.test.module.<name>".

#include "../ModuleTestPlugins.h"

#include <cmath>
#include <csignal>
#include <cstring>
#include <new>

#include <unistd.h>

using namespace zentor;
using namespace zentor::test;

namespace
{

#if TEST_PLUGIN_KIND == 1
// The numbers in this chain have to agree with the Kind constants from the header, since the code
// below compares TEST_PLUGIN_KIND with those. fillTrunelInfo builds the identifier, display name
// and menu path from this one string.
constexpr const char* kName = "Gain";
#elif TEST_PLUGIN_KIND == 2
constexpr const char* kName = "Biquad";
#elif TEST_PLUGIN_KIND == 3
constexpr const char* kName = "AllTypes";
#elif TEST_PLUGIN_KIND == 4
constexpr const char* kName = "MIDIEcho";
#elif TEST_PLUGIN_KIND == 5
constexpr const char* kName = "TransportSource";
#elif TEST_PLUGIN_KIND == 6
constexpr const char* kName = "Follower";
#elif TEST_PLUGIN_KIND == 7
constexpr const char* kName = "NoOutputs";
#elif TEST_PLUGIN_KIND == 8
constexpr const char* kName = "RefusesInit";
#elif TEST_PLUGIN_KIND == 9
constexpr const char* kName = "NullInstance";
#elif TEST_PLUGIN_KIND == 10
constexpr const char* kName = "State10";
#elif TEST_PLUGIN_KIND == 11
constexpr const char* kName = "State0";
#elif TEST_PLUGIN_KIND == 12
constexpr const char* kName = "Liar";
#elif TEST_PLUGIN_KIND == 13
constexpr const char* kName = "CrashInFill";
#elif TEST_PLUGIN_KIND == 14
constexpr const char* kName = "HangInFill";
#elif TEST_PLUGIN_KIND == 15
constexpr const char* kName = "NoEntries";
#else
constexpr const char* kName = "Spectral";
#endif

// One record per loaded library, shared by all its instances: counters add up over them, while
// dsp, host and instance keep the latest value. process also reads its block size from here.
ModuleTestRecord record;

// base has to stay the first member, because dispatcher, process and deleteInstance cast the
// TrunelPluginInstance pointer straight back to Plugin.
struct Plugin
{
    TrunelPluginInstance base;
    TrunelPluginHost* host;
    double gain = 1.0;
    // Biquad state per channel and its coefficients (a low-pass at 1 kHz).
    double z1[2] = {};
    double z2[2] = {};
    // All zero until kTrunelSetDSP arrives, so a Biquad processed before that gives silence.
    double b0 = 0, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    // Contains a zero byte, so its length has to travel as a count and can't be found as for a C
    // string.
    unsigned char state[10] = {1, 2, 3, 4, 5, 250, 251, 252, 0, 7};
};

// Logs a dispatcher call. Only the first kLogRoom calls are stored, but the counter runs on, so a
// reader of the log must cap its index at kLogRoom.
void counted(int32_t opcode, int32_t id)
{
    if (record.calls < ModuleTestRecord::kLogRoom)
    {
        record.opcodes[record.calls] = opcode;
        record.ids[record.calls] = id;
    }
    ++record.calls;
}

void setCount(void* second, int32_t value)
{
    *static_cast<int32_t*>(second) = value;
}

// Channel counts: audio in, audio out, MIDI in, MIDI out, then spectral 0.
void channelCounts(int32_t opcode, void* second)
{
    // Indexed by the distance from kTrunelAudioIns, so the eight channel opcodes must be
    // consecutive and in this order. Entries left at zero mean the kind has no such channels.
    int32_t counts[8] = {};
    switch (TEST_PLUGIN_KIND)
    {
    case KindGain:
    case KindState10:
    case KindState0:
    case KindAllTypes:
    case KindRefusesInit:
        counts[0] = 1;
        counts[1] = 1;
        break;
    case KindBiquad:
        counts[0] = 2;
        counts[1] = 2;
        break;
    case KindMIDIEcho:
        counts[2] = 1;
        counts[3] = 1;
        break;
    case KindTransportSource:
    case KindFollower:
        counts[1] = 1;
        break;
    case KindNoOutputs:
        counts[0] = 1;
        break;
    case KindLiar:
        counts[0] = 1;
        counts[1] = 1;
        counts[3] = 1;
        break;
    case KindSpectral:
        counts[4] = 1;
        counts[5] = 1;
        counts[6] = 1;
        counts[7] = 1;
        break;
    default:
        break;
    }
    setCount(second, counts[opcode - kTrunelAudioIns]);
}

void fillNumber(TrunelParameterDescriptor& d, int32_t id, const char* name, double def, double min,
                double max)
{
    d.id = id;
    std::strcpy(d.name, name);
    d.type = kTrunelNumber;
    d.displayKind = 1;
    d.automatable = 1;
    d.part.number.defaultValue = def;
    std::strcpy(d.part.number.unit, "x");
    d.part.number.decimals = 2;
    d.part.number.minimum = min;
    d.part.number.maximum = max;
    d.part.number.curve = 0;
}

int32_t parameterCount()
{
    switch (TEST_PLUGIN_KIND)
    {
    case KindGain:
    case KindRefusesInit:
    case KindState10:
    case KindState0:
        return 1;
    // Must match the entries d[0] to d[5] that describeParameters writes.
    case KindAllTypes:
        return 6;
    case KindLiar:
        return 1;
    default:
        return 0;
    }
}

// Second half of a two-step query: the host first asks with a null array and gets
// parameterCount(), then passes an array with room for at least that many entries.
void describeParameters(TrunelParameterDescriptor* d, int32_t* count)
{
    if (TEST_PLUGIN_KIND == KindAllTypes)
    {
        fillNumber(d[0], 0, "Number", 0.25, 0.0, 1.0);
        d[0].displayKind = 7;
        d[0].part.number.curve = 3;
        d[1].id = 1;
        std::strcpy(d[1].name, "Text");
        d[1].type = kTrunelText;
        d[1].displayKind = 4;
        std::strcpy(d[1].part.defaultText, "hello");
        d[2].id = 2;
        std::strcpy(d[2].name, "Switch");
        d[2].type = kTrunelSwitch;
        d[2].displayKind = 2;
        d[2].part.toggle.defaultOn = 1;
        d[2].part.toggle.strict = 1;
        d[3].id = 3;
        std::strcpy(d[3].name, "Choice");
        d[3].type = kTrunelChoice;
        d[3].part.choice.defaultIndex = 1;
        d[3].part.choice.count = 3;
        d[4].id = 4;
        std::strcpy(d[4].name, "Media");
        d[4].type = kTrunelMediaFile;
        d[5].id = 5;
        std::strcpy(d[5].name, "Unknown");
        d[5].type = 9;
        return;
    }
    if (TEST_PLUGIN_KIND == KindLiar)
    {
        fillNumber(d[0], 0, "Liar", 0.0, 0.0, 1.0);
        // Both texts are filled to their last byte with no terminating zero, so a reader has to
        // stop at the array size. The count then grows by 50: a host that passed 1 reads back 51,
        // though one entry was written.
        std::memset(d[0].name, 'N', sizeof d[0].name);
        std::memset(d[0].part.number.unit, 'U', sizeof d[0].part.number.unit);
        *count += 50;
        return;
    }
    fillNumber(d[0], 0, "Gain", 1.0, 0.0, 2.0);
}

// Control entry point for every opcode. What first and second point to depends on the opcode:
// counts go out through second, while the DSP settings come in through first.
void dispatcher(TrunelPluginInstance* instance, int32_t opcode, void* first, void* second)
{
    Plugin* plugin = reinterpret_cast<Plugin*>(instance);
    // Logged before the switch, so opcodes that no case handles are recorded too. Only
    // kTrunelParameterChanged carries a parameter id in second; the rest are logged with -100.
    counted(opcode, opcode == kTrunelParameterChanged ? *static_cast<int32_t*>(second) : -100);
    switch (opcode)
    {
    // Only RefusesInit writes an answer; for the other kinds the value the host put there stands.
    case kTrunelInit:
        if (TEST_PLUGIN_KIND == KindRefusesInit && first)
            *static_cast<int32_t*>(first) = 0;
        break;
    case kTrunelSetDSP:
    {
        // Copied, because process takes its block size and spectral sizes from the record. This
        // opcode therefore has to come before the first process call.
        record.dsp = *static_cast<TrunelDSP*>(first);
        // A 1 kHz low-pass, Q 0.707.
        const double w = 2.0 * 3.14159265358979323846 * 1000.0 / record.dsp.sampleRate;
        const double alpha = std::sin(w) / (2.0 * 0.707);
        const double a0 = 1.0 + alpha;
        // Dividing by a0 here spares process a division per sample. At 48000 Hz, w is about 0.1309
        // and alpha 0.0923, which gives b0 near 0.0039, a1 near -1.815 and a2 near 0.831.
        plugin->b0 = (1.0 - std::cos(w)) / 2.0 / a0;
        plugin->b1 = (1.0 - std::cos(w)) / a0;
        plugin->b2 = plugin->b0;
        plugin->a1 = -2.0 * std::cos(w) / a0;
        plugin->a2 = (1.0 - alpha) / a0;
        break;
    }
    case kTrunelAudioIns:
    case kTrunelAudioOuts:
    case kTrunelMIDIIns:
    case kTrunelMIDIOuts:
    case kTrunelFrequencyIns:
    case kTrunelFrequencyOuts:
    case kTrunelMagnitudeIns:
    case kTrunelMagnitudeOuts:
        channelCounts(opcode, second);
        break;
    case kTrunelInputNames:
    case kTrunelOutputNames:
    {
        int32_t* n = static_cast<int32_t*>(second);
        char* names = static_cast<char*>(first);
        if (TEST_PLUGIN_KIND == KindLiar)
        {
            // Fills each name slot completely, without a terminating zero, using the count the
            // host passed in. Only afterwards is that count raised by 100, so the loop stays
            // within the host's slots.
            for (int32_t i = 0; i < *n; ++i)
                std::memset(names + i * kTrunelNameSize, 'C', kTrunelNameSize);
            *n += 100;
        }
        else if (TEST_PLUGIN_KIND == KindSpectral)
        {
            const bool in = opcode == kTrunelInputNames;
            std::strcpy(names, in ? "F In" : "F Out");
            // Names lie in one buffer at a fixed stride of kTrunelNameSize, so the second name
            // starts one whole slot in, however short the first is.
            std::strcpy(names + kTrunelNameSize, in ? "M In" : "M Out");
        }
        else if (TEST_PLUGIN_KIND == KindGain)
        {
            std::strcpy(names, opcode == kTrunelInputNames ? "Signal In" : "");
        }
        break;
    }
    case kTrunelParameters:
        if (!first)
            setCount(second, parameterCount());
        else
            describeParameters(static_cast<TrunelParameterDescriptor*>(first), static_cast<int32_t*>(second));
        break;
    case kTrunelCanDo:
    {
        // The question comes in through second and the answer leaves through first.
        // TransportSource answers every code with 1 or 0, while Follower writes only for the one
        // it supports and otherwise leaves the host's value.
        const int32_t code = *static_cast<int32_t*>(second);
        int32_t* answer = static_cast<int32_t*>(first);
        if (TEST_PLUGIN_KIND == KindTransportSource)
            *answer = (code == kTrunelCanBeTransportSource || code == kTrunelCanFollowTransport) ? 1 : 0;
        if (TEST_PLUGIN_KIND == KindFollower && code == kTrunelCanFollowTransport)
            *answer = 1;
        break;
    }
    case kTrunelParameterChanged:
        // The notice carries just the id, so the value is fetched by calling back into the host,
        // which happens inside this dispatcher call. Ids other than 0 have no effect on the sound.
        if (parameterCount() > 0 && *static_cast<int32_t*>(second) == 0)
            plugin->host->callback(plugin->host, kTrunelGetNumber, 0, &plugin->gain);
        break;
    case kTrunelSetState:
    {
        const uint32_t count = *static_cast<uint32_t*>(second);
        // Keeps the full size offered, while the copy below stops at the size of stateIn. The
        // recorded count can thus be larger than the number of bytes stored.
        record.stateInCount = int32_t(count);
        std::memcpy(record.stateIn, first, count < sizeof record.stateIn ? count : sizeof record.stateIn);
        break;
    }
    case kTrunelGetState:
        // Hands out a pointer into the instance, not a copy, so the bytes are valid only until
        // deleteInstance. Kinds other than State10, State0 among them, write neither pointer nor
        // count.
        if (TEST_PLUGIN_KIND == KindState10)
        {
            *static_cast<void**>(first) = plugin->state;
            setCount(second, 10);
        }
        break;
    case kTrunelChoiceNames:
    {
        // Three names, to match the choice count of 3 that describeParameters gives for AllTypes.
        char* names = static_cast<char*>(first);
        std::strcpy(names, "Red");
        std::strcpy(names + kTrunelNameSize, "Green");
        std::strcpy(names + 2 * kTrunelNameSize, "Blue");
        break;
    }
    case kTrunelColumns:
        setCount(second, 3);
        break;
    default:
        break;
    }
}

// Renders one block. Audio buffers are indexed by channel and frame, spectral ones by channel,
// frame and bin.
void process(TrunelPluginInstance* instance, float** audioIn, float** audioOut, TrunelMIDIBlock* midiIn,
             TrunelMIDIBlock* midiOut, float*** frequencyIn, float*** frequencyOut, float*** magnitudeIn,
             float*** magnitudeOut, TrunelTime* time, TrunelTime* transport)
{
    Plugin* plugin = reinterpret_cast<Plugin*>(instance);
    ++record.processCalls;
    const int32_t frames = record.dsp.blockSize;
    switch (TEST_PLUGIN_KIND)
    {
    case KindGain:
    case KindState10:
    case KindState0:
    case KindAllTypes:
        // Has to finish before the Gain kind clears audioIn[0] below, since each pass reads
        // through that pointer.
        for (int32_t f = 0; f < frames; ++f)
            audioOut[0][f] = float(audioIn[0][f] * plugin->gain);
        // A careless plug-in writes into the pointer tables it is given: the
        // host's own must not change.
        if (TEST_PLUGIN_KIND == KindGain)
            audioIn[0] = nullptr;
        break;
    case KindBiquad:
        for (int c = 0; c < 2; ++c)
        {
            // The filter memory is worked on in locals and stored back after the loop, so the next
            // block continues without a break in the signal.
            double z1 = plugin->z1[c];
            double z2 = plugin->z2[c];
            const float* in = audioIn[c];
            float* out = audioOut[c];
            for (int32_t f = 0; f < frames; ++f)
            {
                const double x = in[f];
                const double y = plugin->b0 * x + z1;
                // z1 needs the old z2, so it must be updated first. With the 48000 Hz values, an
                // input of 1 from rest gives y near 0.0039 and leaves z1 near 0.0149, the next
                // output if silence follows.
                z1 = plugin->b1 * x - plugin->a1 * y + z2;
                z2 = plugin->b2 * x - plugin->a2 * y;
                out[f] = float(y);
            }
            plugin->z1[c] = z1;
            plugin->z2[c] = z2;
        }
        break;
    case KindMIDIEcho:
    {
        // Echoes the events in reverse order, so the host's sort shows.
        record.midiInCount = midiIn[0].count;
        // With three events, output 0 takes input 2 and output 2 takes input 0. With none, the
        // loop never runs, so count - 1 is not evaluated.
        const uint32_t count = midiIn[0].count;
        for (uint32_t e = 0; e < count; ++e)
            midiOut[0].events[e] = midiIn[0].events[count - 1 - e];
        midiOut[0].count = count;
        break;
    }
    case KindTransportSource:
        transport->tempo = 133.0;
        // Adds to what the host's structure already holds, so the position advances by one block
        // per call only if the host keeps that structure between calls.
        transport->samplePosition += frames;
        transport->playing = 1;
        if (time)
        {
            record.seenTime = *time;
            // Stays 1 once a time has been seen, whereas the Follower case rewrites the flag on
            // every call and so reflects the latest block.
            record.sawTime = 1;
        }
        break;
    case KindFollower:
        record.sawTime = time ? 1 : 0;
        if (time)
            record.seenTime = *time;
        break;
    case KindSpectral:
        // Frequencies plus 1, magnitudes doubled, frame by frame.
        for (int32_t f = 0; f < record.dsp.spectralFrames; ++f)
            for (int32_t b = 0; b < record.dsp.fftBins; ++b)
            {
                frequencyOut[0][f][b] = frequencyIn[0][f][b] + 1.0f;
                magnitudeOut[0][f][b] = magnitudeIn[0][f][b] * 2.0f;
            }
        break;
    case KindLiar:
        // The reported count comes from the record, which a test can set through testRecord. The
        // loop fills all kTrunelMaxEvents slots whatever that count says.
        midiOut[0].count = uint32_t(record.liarEvents);
        for (int32_t e = 0; e < kTrunelMaxEvents; ++e)
        {
            // A MIDI note-on for the first channel; the note number wraps after 127 and the
            // velocity is 100.
            midiOut[0].events[e].bytes[0] = 0x90;
            midiOut[0].events[e].bytes[1] = uint8_t(e & 0x7F);
            midiOut[0].events[e].bytes[2] = 100;
            // Keeps the position inside the block: with 64 frames, event 70 lands on frame 6.
            midiOut[0].events[e].frame = e % frames;
        }
        break;
    default:
        break;
    }
}

} // namespace

// Gives out the live record, not a copy, so a test can both read results and set inputs such as
// liarEvents. The pointer holds only while the library is loaded.
extern "C" __attribute__((visibility("default"))) ModuleTestRecord* testRecord()
{
    return &record;
}

#if TEST_PLUGIN_KIND != 15 // KindNoEntries
// The NoEntries kind leaves out this function and fillTrunelInfo, but still exports the instance
// functions and testRecord.
extern "C" __attribute__((visibility("default"))) uint32_t getNumTrunels()
{
    return 1;
}

extern "C" __attribute__((visibility("default"))) int32_t fillTrunelInfo(uint32_t index, TrunelInfo* info)
{
    // Both misbehaving kinds act before index and info are looked at, so any call sets them off.
    // The endless loop around pause is needed because pause returns after a handled signal.
    if (TEST_PLUGIN_KIND == KindCrashInFill)
        std::raise(SIGSEGV);
    if (TEST_PLUGIN_KIND == KindHangInFill)
        for (;;)
            ::pause();
    // Zero means success, and index 0 is the only valid one, in line with getNumTrunels. On
    // failure info is left untouched.
    if (index != 0)
        return 1;
    // For the Gain kind this gives "com.test.module.Gain". The copy must come first, as strcat
    // needs a terminated string to append to.
    std::strcpy(info->identifier, "com.test.module.");
    std::strcat(info->identifier, kName);
    std::strcpy(info->displayName, kName);
    std::strcpy(info->menuPath, "Test Plugins\t");
    std::strcat(info->menuPath, kName);
    return 0;
}
#endif

extern "C" __attribute__((visibility("default"))) TrunelPluginInstance* newInstance(const char*,
                                                                                    TrunelPluginHost* host)
{
    // Returns before anything is recorded, so the instance counter and the host pointer stay as
    // they were.
    if (TEST_PLUGIN_KIND == KindNullInstance)
        return nullptr;
    // The parentheses matter: they zero the members that have no initialiser of their own, such as
    // the fields of base not set below.
    Plugin* plugin = new Plugin();
    plugin->base.user = plugin;
    plugin->base.dispatcher = &dispatcher;
    plugin->base.process = &process;
    plugin->host = host;
    record.host = host;
    record.instance = &plugin->base;
    ++record.instances;
    return &plugin->base;
}

// Takes only pointers from newInstance, because it deletes the object as a Plugin. Once every
// instance is released, the deleted and instances counters are equal.
extern "C" __attribute__((visibility("default"))) void deleteInstance(TrunelPluginInstance* instance)
{
    ++record.deleted;
    delete reinterpret_cast<Plugin*>(instance);
}
