#pragma once
// The processing module: the base of every module type.
//
// A module owns a unique id that names it across the patch (and in the
// process-wide registry of live modules), the built-in parameters every
// module answers, its channels of four kinds with their buffers, its presets
// and custom data, its editor container and its processing mode (process,
// mute, bypass) with short fades between modes. A module class overrides the
// virtual operations below and implements process(). What a module class
// writes and calls comes first; the engine's part (the pull and what the
// cycle, the workers and groups call) follows the protected declarations,
// and the pull's state is a member of its own (TrunelPullState.h).
//
// Processing is pulled: asking a module for an output (fetchOutput) brings it
// up to date for the cycle stamp first, at most once per stamp, which asks
// its sources for their outputs in turn. The claim of a stamp is one
// compare-and-swap of the holder word (the claiming thread; plain loads and
// stores where no other thread can reach the module: claimsAlone), so two
// threads asking at once never run a module twice; the thread that did not
// win waits for the outputs unless the module is busy on its own thread (a
// cable loop), where it takes the previous block's outputs instead. So a loop
// costs one block of delay. The sources are visited without recursion: each
// module being brought up to date keeps its place in its cable list and the
// module that waits for it, so a chain of any length needs no stack. A pull
// from outside replays the order of its last pull, as a flat array of steps,
// while the graph is unchanged and that order held no loop
// (TrunelPull.cpp).
//
// Threads. The editor, preset, custom-data, naming, command and graph
// operations run on the GUI thread (graph changes under the instance's graph
// lock). fetchOutput, fetchParallelOutput, gatherInputs, pullValue, process,
// computeValues, preProcess and postProcess run on the processing thread or
// a DSP worker during a cycle; they neither allocate (a MIDI input list
// full to its fixed room drops further events), lock nor do I/O. setMode may
// run on any thread; the processing thread reads the mode fields once per
// block. Requests that need the GUI thread are posted to the engine context
// as instance events.
//
// The virtual operations are declared in the order of the module's virtual
// table: the primary table continues the ParameterSource operations with
// preSave (34) ... sendParametersOSC (102).

#include "model/midi/MIDIEventBuffer.h"
#include "model/module/ChannelEntry.h"
#include "model/module/Geometry.h"
#include "model/module/ModuleDeclaration.h"
#include "model/module/ParallelRunner.h"
#include "model/module/ProcessingMode.h"
#include "model/module/TrunelLink.h"
#include "model/module/TrunelPresets.h"
#include "model/module/TrunelStorage.h"
#include "model/parameters/ParameterSource.h"
#include "model/parameters/Preset.h"
#include "model/pull/TrunelPullSchedule.h"
#include "model/pull/TrunelPullState.h"
#include "model/services/OSCCallback.h"
#include "model/sync/SyncSource.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <memory_resource>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class wxWindow;

namespace zentor
{

class ContainedGUI;
class DSPInfo;
class GUIContainer;
class TrunelContext;
class TrunelGroup;
class TrunelGUI;
class ParameterChangeMarks;
struct InstanceEvent;
struct MidiActivityFlags;
class PeakMeterState;

enum EditorKind : int32_t
{
    // A panel inside the module's editor container.
    EditorKindContainer = 0,
    // The module opens a window of its own.
    EditorKindOwnWindow = 1,
    EditorKindNone = 2
};

// Capability bits tested by hasFlags.
namespace TrunelFlags
{
constexpr uint32_t SyncSource = 0x01;      // the canvas labels it with the source number
constexpr uint32_t FollowsSync = 0x02;     // can follow a sync source
constexpr uint32_t MidiLearn = 0x04;       // the editor offers MIDI learning
constexpr uint32_t ProcessingMode = 0x08;  // "Mode" and "Use fades"
constexpr uint32_t RandomizeMutate = 0x10; // "Randomize" and "Mutate"
constexpr uint32_t Presets = 0x20;         // "Preset Number", preset commands, presets saved
constexpr uint32_t Offline = 0x40;         // usable while processing runs offline
constexpr uint32_t OneSampleBlock = 0x80;  // can run with a block of one sample
constexpr uint32_t Default = MidiLearn | ProcessingMode | RandomizeMutate | Presets | Offline;
} // namespace TrunelFlags

// Ids of the built-in parameters.
namespace BuiltinParameter
{
// Not a parameter: parameterUpdate(-1, null) is the call init makes once the
// channels exist.
constexpr int32_t ChannelsCreated = -1;
constexpr int32_t Mode = -2;
constexpr int32_t Randomize = -3;
constexpr int32_t Mutate = -4;
constexpr int32_t PresetNumber = -5;
constexpr int32_t SyncSource = -6;
constexpr int32_t UseFades = -7;
constexpr int32_t OpenUI = -8;
constexpr int32_t NumColumns = -9;
} // namespace BuiltinParameter

class Trunel : public ParameterSource, public OSCCallback, public SyncListener
{
public:
    using Registry = std::pmr::unordered_map<std::string, Trunel*>;
    using GeometryList = std::vector<Geometry>;
    using PresetList = TrunelPresets::PresetList;
    using CustomDataMap = TrunelPresets::CustomDataMap;
    // A module's own lists sit packed beside it (the pull reads its output
    // entries every block).
    using ChannelList = std::vector<ChannelEntry, TrunelStorageAllocator<ChannelEntry>>;

    struct Colour
    {
        float r = 0.0f;
        float g = 0.0f;
        float b = 0.0f;
        float a = 0.0f;
    };

    // The custom-data key of the body colour.
    static constexpr char kCustomBodyColourKey[] = "CustomBodyColour";
    // The last stamp of a module that never ran.
    static constexpr CycleStamp kNeverRan = TrunelPullState::kNeverRan;
    // The events each MIDI input list holds in a block (32 KiB a list),
    // reserved when the channels are built; the cables' events that a full
    // list has no room for are dropped (MIDIEventBuffer::takeDroppedCount).
    static constexpr size_t kMIDIInputRoom = 1024;
    // The events each MIDI output list holds in a block, reserved with the
    // channels: a module's process adds to it and a full list drops the
    // rest of the block and counts it, as an input does. A module that makes
    // more events of one input (a chord of each note) reserves more when its
    // channels are built.
    static constexpr size_t kMIDIOutputRoom = kMIDIInputRoom;

    // Gives the module a fresh unique id, registers it and creates the
    // built-in parameters. GUI thread.
    Trunel();
    // Closes the editor, drops the input links, frees the channels of an
    // active module, leaves the parameter pool and the registry.
    ~Trunel() override;
    Trunel(const Trunel&) = delete;
    Trunel& operator=(const Trunel&) = delete;
    // Module objects live packed in TrunelStorage. GUI thread.
    static void* operator new(size_t bytes);
    static void* operator new(size_t bytes, std::align_val_t alignment);
    // Unsized, so that a constructor that throws also gives the room back
    // (the compiler calls no sized form then); the storage knows the size.
    static void operator delete(void* object);
    static void operator delete(void* object, std::align_val_t alignment);

    // --- Primary table: the ParameterSource slots this class overrides ---

    const std::string& getUID() const override; // 1
    // Built-in ids; module classes handle their own ids and call this for the rest.
    void parameterUpdate(int32_t id, Parameter* parameter) override; // 2
    Trunel* asTrunel() override { return this; }
    // The setters call the base and, when it took the value and an editor is
    // open, tell the editor which parameter changed.
    bool setParameterFrom(Parameter* parameter, Parameter* source) override;                    // 4
    bool setParameterBool(Parameter* parameter, bool value) override;                           // 5
    bool setParameterText(Parameter* parameter, const std::string& value) override;             // 6
    bool setParameterDouble(Parameter* parameter, double value) override;                       // 7
    bool setParameterInt(Parameter* parameter, int32_t value) override;                         // 8
    bool setParameterFloat(Parameter* parameter, float value) override;                         // 9
    bool setParameter(int32_t id, const std::string& text) override;                            // 10
    bool setParameterDoubleNotify(Parameter* parameter, double value, int32_t steps) override;  // 11
    bool setParameterDoubleNotify2(Parameter* parameter, double value, int32_t steps) override; // 12
    void setParameterState(Parameter* parameter, bool enabled) override;                        // 13
    // The base, then a command event "UI_CONTAINED_choice_reset" for the editor.
    // Any thread: only posts.
    void resetChoices(Parameter* parameter) override; // 14
    // First delete the built-in parameters that the capability flags (and the
    // editor kind) do not enable, then list through the base.
    void collectExposedParameters(ParameterList& list) override; // 29
    void collectVisibleParameters(ParameterList& list) override; // 30

    // --- Primary table: operations of the module ---

    // Before the module is written to a patch and after it was read. The
    // base postLoad makes the fade start from the requested mode, so no fade
    // runs after loading.
    virtual void preSave();  // 34
    virtual void postLoad(); // 35
    // Module classes encode state kept outside parameters into every preset's
    // custom data before presets are written, and decode it after reading.
    virtual void preSavePresets();  // 36
    virtual void postLoadPresets(); // 37
    // Stores the current state into the current preset unless it is read-only.
    virtual void storePreset(); // 38
    // Recalls a preset, first storing the preset being left.
    virtual void setPreset(int32_t index); // 39
    virtual void postDSPInfoChanged();     // 40
    // Hook at the end of createChannels; module classes name their channels.
    virtual void nameChannels(); // 41
    // Brings the module up to date for the stamp if needed, then hands over
    // the output channel `out`: audio writes the buffer address into *audio,
    // MIDI appends the events to *midi, magnitude and frequency write the
    // frame addresses into the given arrays (framesPerBlock entries). Null
    // pointers are skipped. Processing thread.
    virtual void fetchOutput(const ChannelEntry& out, CycleStamp stamp, float** audio, MIDIEventBuffer* midi,
                             float** magnitude, float** frequency); // 42
    virtual void process() = 0;                                     // 43
    virtual void setParent(TrunelGroup* parent);                    // 44
    // The panel inside the editor container; the base makes the generic
    // parameter panel (null when no GUI library is installed).
    virtual ContainedGUI* createGUI(wxWindow* window); // 45
    // Renames at once (with the rename broadcast) and retitles the editor.
    virtual void applyName(const std::string& name); // 46
    // Replaces the unique id. When another module holds the new id already,
    // its entry stays and this module is not registered under it.
    virtual void setUID(const std::string& uid); // 47
    virtual Geometry& getGeometry(size_t index); // 48
    // Appends unset records until the index exists.
    virtual void setGeometry(const Geometry& geometry, size_t index); // 49
    virtual void addGeometry(const Geometry& geometry);               // 50
    virtual GeometryList& getGeometries();                            // 51
    virtual void setGeometries(const GeometryList& list);             // 52
    virtual int32_t getGUIType() const;                               // 53
    // A rectangle still unset makes no room for it.
    virtual void setWindowRect(const Geometry& rect); // 54
    virtual const Geometry& getWindowRect();          // 55
    // Around the patch writer and reader: the colour to and from custom data,
    // preSave / postLoad and the preset hooks.
    virtual void saveCustomColour(); // 56
    virtual void loadCustomColour(); // 57
    // Device modules claim and give back their device.
    virtual void acquire(); // 58
    virtual void release(); // 59
    virtual void start();   // 60
    // Clears every output buffer.
    virtual void stop();                 // 61
    virtual bool isActive() const;       // 62
    virtual void setActive(bool active); // 63
    // Requests a mode; the next processed block applies it (with a fade when
    // "Use fades" is on). Any thread.
    virtual void setMode(int32_t mode, bool notify); // 64
    // The one-sample pull used inside a DSP adapter: every audio channel
    // carries one value.
    virtual void pullValue(const ChannelEntry& out, CycleStamp stamp, float* value,
                           MIDIEventBuffer* midi); // 65
    virtual void preProcess();                     // 66
    virtual void computeValues();                  // 67
    virtual void postProcess();                    // 68
    // Stores the context and the DSP settings, creates the channels, then
    // initialize() and parameterUpdate(-1, null). False when the channels
    // could not be made (the module counts as not created).
    virtual bool init(TrunelContext* context, DSPInfo* dspInfo); // 69
    // The new state is in DSPInfo::offline.
    virtual void offlineChanged();    // 70
    virtual void preDSPInfoChanged(); // 71
    // Rebuilds the channels for new settings, keeping every entry's link
    // count, then postDSPInfoChanged.
    virtual bool resetDSPInfo(DSPInfo* dspInfo); // 72
    virtual void initialize();                   // 73
    // The editor container's window, or null.
    virtual TrunelGUI* getGUI(); // 74
    // A window of the module's own (no editor container) that is shown now:
    // true, with its outer rectangle in screen pixels. The base has none.
    // GUI thread.
    virtual bool ownEditorShown(Geometry& rect);
    // Creates the editor container when the editor kind is 0 and none
    // exists, then shows it.
    virtual void showGUI(wxWindow* parent); // 75
    virtual void hideGUI();                 // 76
    // Sets "Open UI" to false (linked parameters and OSC hear of it, the
    // module itself does not) and deletes the editor container.
    virtual void closeGUI(); // 77
    // True when every bit of the mask is set.
    virtual bool hasFlags(uint32_t mask) const;                                   // 78
    virtual void setCustomData(const std::string& key, const std::string& value); // 79
    // Inserts an empty value when the key is absent.
    virtual std::string& getCustomData(const std::string& key); // 80
    virtual bool hasCustomData(const std::string& key) const;   // 81
    virtual std::vector<std::string> getCustomDataKeys() const; // 82
    // Every eligible parameter (id 0 or more, not a text, not locked) to a
    // random position, or moved by its mutation factor; each is fired.
    virtual void randomizeParameters(); // 83
    virtual void mutateParameters();    // 84
    // A channel got its first link (disconnected false) or lost its last.
    virtual void channelConnectionChange(int32_t direction, int32_t index, bool disconnected); // 85
    virtual void getPresetNames(std::vector<std::string>& names);                              // 86
    // storePreset, then preSavePresets; before presets are written.
    virtual void prepareSavePresets(); // 87
    // postLoadPresets; after presets were read.
    virtual void finishLoadPresets(); // 88
    // Appends a preset of the current state named "Preset <n>"; returns the
    // number of presets.
    virtual int32_t addPreset(bool readOnly, bool withColour); // 89
    // Every entry back to its parameter's defaults; the custom data emptied.
    virtual void resetPreset(int32_t index);           // 90
    virtual void copyPreset(int32_t from, int32_t to); // 91
    // Returns the number of presets. The current index keeps naming the same
    // preset; removing the current one recalls its successor.
    virtual int32_t removePreset(int32_t index);                       // 92
    virtual void renamePreset(int32_t index, const std::string& name); // 93
    // order holds every old index once, in the new order; readOnly gives the
    // new read-only flag by old index. Recalls the preset now at the current
    // number without storing. An order that is no permutation changes nothing.
    virtual void reorderPresets(const std::vector<int32_t>& order,
                                const std::map<int32_t, bool>& readOnly); // 94
    virtual PresetList& getPresets();                                     // 95
    // For the preset reader: one entry of a preset that holds the id.
    virtual void setPresetEntry(int32_t index, int32_t id, Parameter* parameter, const std::string& value,
                                double userMin, double userMax, double mutationFactor, bool locked); // 96
    // For the parameter properties dialog: the entry of the id in every preset.
    virtual void setPresetEntrySettings(int32_t id, double userMin, double userMax, double mutationFactor,
                                        bool locked);                                                  // 97
    virtual void setPresetCustomData(int32_t index, const std::string& key, const std::string& value); // 98
    virtual void clearPresets();                                                                       // 99
    // String commands, GUI thread: "UI_..." goes to an open editor container
    // (its answer is returned); "TRU_..." runs the base's preset, monitor,
    // sync and OSC commands and answers false, as does any other command.
    virtual bool handleCommand(const std::string& command, const std::string& argument); // 100
    virtual void configChanged(const std::string& key, const std::string& value);        // 101
    // Every parameter, by ascending id, to the OSC client.
    virtual void sendParametersOSC(); // 102

    // --- OSCCallback part ---
    // The five methods of every module, then the four preset methods of a
    // module with presets.
    void getOSCMethods(std::vector<std::string>& methods) override;
    bool getOSCMethodDescription(const std::string& method, std::string& help) override;
    // OSC server thread. Everything but the user-range methods is posted as a
    // command event for the GUI thread. A presets file path from a message
    // must name a file inside the presets folders (no absolute path, no "..")
    // unless the setting "OSC.allowAnyPresetPath" reads 1.
    void oscCallback(const std::string& address, const OSCArgumentList& arguments) override;

    // --- NamedObject part ---
    // Does not rename at once: posts a rename request (event kind 9), which
    // the instance carries out on GUI idle with applyName. Without an engine
    // context (a module outside a running instance) it renames at once.
    void setName(const std::string& name) override;

    // --- Identity and the registry (GUI thread) ---

    // "UID_" and the next counter value that no live module holds.
    static void generateUniqueId(std::string& out);
    static Trunel* findTrunelById(const std::string& uid);
    static Registry& getTrunelRegistry();

    const std::string& getTypeId() const { return typeId.str(); }
    void setTypeId(const std::string& id) { typeId = id; }
    const std::string& getTypeName() const { return typeName.str(); }
    void setTypeName(const std::string& name) { typeName = name; }
    TrunelGroup* getParentGroup() const { return parentGroup; }
    DSPInfo* getDSPInfo() const { return pull.dspInfo; }
    // The requested mode.
    int32_t getProcessingMode() const { return pull.requestedMode.load(std::memory_order_relaxed); }
    // The field alone; the "Use fades" parameter is not touched.
    bool getUseFades() const { return pull.useFades.load(std::memory_order_relaxed); }
    void setUseFades(bool on) { pull.useFades.store(on, std::memory_order_relaxed); }
    int32_t getWorkerNumber() const { return workerNumber; }
    void setWorkerNumber(int32_t number) { workerNumber = number; }

    // --- Editor ---

    // Forgets the container without deleting it (the container calls it
    // when it is destroyed).
    void detachEditor();
    // The changed-parameter marks an open editor drains, made for the ids
    // lowest to highest and published to the setters; the module keeps every
    // table it made until it is destroyed, so a setter on another thread
    // never marks freed memory. GUI thread.
    ParameterChangeMarks* openEditorMarks(int32_t lowest, int32_t highest);
    // The setters stop marking. GUI thread.
    void closeEditorMarks();
    GUIContainer* getEditorContainer() const { return editorContainer.load(std::memory_order_acquire); }

    // --- Presets, custom data and colour (GUI thread) ---

    int32_t getCurrentPreset() const { return rarely ? rarely->presets.current() : -1; }
    // After its presets were loaded with a patch: the preset that "Preset
    // Number" holds becomes current without being recalled, so the values
    // and custom data the module was saved with stay its state. What is
    // bound to the number is told.
    void selectLoadedPreset();
    const CustomDataMap& getCustomDataMap() const;
    void removeCustomData(const std::string& key)
    {
        if (rarely)
            rarely->presets.customData().erase(key);
    }
    void clearCustomData()
    {
        if (rarely)
            rarely->presets.customData().clear();
    }
    bool hasCustomColour() const { return rarely && rarely->customColourSet; }
    const Colour& getCustomColour() const;
    void setCustomColour(float r, float g, float b, float a);
    void clearCustomColour()
    {
        if (rarely)
            rarely->customColourSet = false;
    }

    // --- Channels (GUI thread, under the graph lock) ---

    // Builds both entry lists and every buffer from the channel counts; false
    // (after logging) when an allocation failed.
    bool createChannels();
    void destroyChannels();
    // 1 outputs, any other value inputs.
    const ChannelList& getChannelList(int32_t direction) const;
    // The position of the n-th entry (from 0) of the kind at or after list
    // index start, or -1.
    int32_t findChannelOfKind(int32_t kind, int32_t n, bool isInput, int32_t start) const;
    // 0 inputs, 1 outputs: the entry at that list index exists and has a link.
    bool isChannelConnected(int32_t direction, int32_t index) const;
    void getChannelsOfKind(int32_t direction, int32_t kind, ChannelList& out) const;
    void setChannelName(int32_t direction, int32_t index, const std::string& name);
    // op 0 counts a new link on the channel, op 1 removes one.
    void channelConnectionOperation(int32_t direction, int32_t index, int32_t op);
    // Links arriving at this module; called by the group.
    void addInputLink(Trunel* source, const TrunelLink& link);
    // Matches the source by the id recorded when linking; never touches the
    // source module itself.
    void removeInputLink(const TrunelLink& link);
    const std::vector<std::unique_ptr<InputLink>>& getInputLinks() const { return inputLinks; }

    // Channel counts per kind; module classes set them before createChannels.
    int32_t getChannelCount(int32_t direction, int32_t kind) const;
    void setChannelCount(int32_t direction, int32_t kind, int32_t count);
    // The pass-through pairs of a kind: the smaller of its two counts.
    int32_t getPassThroughPairs(int32_t kind) const;

    // --- What process() works with (processing thread) ---

    // Buffer operations: direction 0 inputs, 1 outputs; kind 0..3 or 4 for all.
    void clearBuffers(int32_t direction, int32_t kind);
    void passThrough(int32_t kind);
    void fadeOutputs(int32_t kind, bool fadeOut);
    void addFadedPassThrough(int32_t kind, bool fadeOut);

    // Buffers for process(). Audio inputs read through their pointers (the
    // silent block, the source's buffer, or the own summing buffer).
    float* getSampleIn(int32_t index) const { return pull.sampleInPointers[index]; }
    float* getSampleOut(int32_t index) const { return pull.sampleOut + size_t(index) * pull.audioStride; }
    MIDIEventBuffer& getMIDIIn(int32_t index) { return midiIn[index]; }
    // The events of MIDI input `index` as process reads them: the input's
    // own list or, in a class that reads its inputs in place, the list of
    // the one source cabled to the input when it ran before this module.
    const MIDIEventBuffer& readMIDIIn(int32_t index) const
    {
        const MIDIEventBuffer* shared =
            size_t(index) < TrunelPullState::kSharedMIDIInputs ? pull.sharedMIDIIn[index] : nullptr;
        return shared ? *shared : midiIn[index];
    }
    MIDIEventBuffer& getMIDIOut(int32_t index) { return midiOut[index]; }
    // framesPerBlock pointers to `bins` floats each.
    float* const* getMagnitudeIn(int32_t index) const { return magnitudeInData() + size_t(index) * frames; }
    float* const* getFrequencyIn(int32_t index) const { return frequencyInData() + size_t(index) * frames; }
    float* getMagnitudeOut(int32_t index, int32_t frame) const
    {
        return magnitudeOutFrames.get() + (size_t(index) * frames + size_t(frame)) * binStride;
    }
    float* getFrequencyOut(int32_t index, int32_t frame) const
    {
        return frequencyOutFrames.get() + (size_t(index) * frames + size_t(frame)) * binStride;
    }
    // The one-sample pull's values of the audio channels.
    float getInputValue(int32_t index) const { return channelValues[size_t(index)]; }
    float& outputValue(int32_t index) { return channelValues[size_t(audioInputCount() + index)]; }
    // Whole input arrays, for a group handing its inputs inward without
    // copying: one pointer per audio input; one MIDI list per MIDI input;
    // framesPerBlock frame pointers per spectral input, channel after
    // channel; one value per audio input. Null when there are none.
    float* const* getSampleInputs() const
    {
        return pull.sampleInCount == 0 ? nullptr : pull.sampleInPointers;
    }
    MIDIEventBuffer* getMIDIInputs() { return midiIn.empty() ? nullptr : midiIn.data(); }
    float* const* getMagnitudeInputs() const
    {
        return builtCounts[ChannelKindMagnitude].inputs > 0 ? magnitudeInData() : nullptr;
    }
    float* const* getFrequencyInputs() const
    {
        return builtCounts[ChannelKindFrequency].inputs > 0 ? frequencyInData() : nullptr;
    }
    const float* getInputValues() const { return audioInputCount() > 0 ? channelValues.get() : nullptr; }

    // --- Monitoring ---

    void setMonitoring(bool on) { pull.monitoring.store(on, std::memory_order_relaxed); }
    bool isMonitoring() const { return pull.monitoring.load(std::memory_order_relaxed); }
    // 0 inputs, 1 outputs; null when out of range.
    PeakMeterState* getAudioMeter(int32_t direction, int32_t index) const;
    MidiActivityFlags* getMIDIActivity(int32_t direction, int32_t index) const;

protected:
    // Module classes set these in their constructors.
    void setCapabilityFlags(uint32_t flags) { capabilityFlags = flags; }
    uint32_t getCapabilityFlags() const { return capabilityFlags; }
    void setEditorKind(int32_t kind) { editorKind = kind; }
    // Keeps "Open UI" although the editor kind is 2.
    void setKeepOpenUIParameter(bool keep) { keepOpenUIParameter = keep; }
    // For an init override that makes no channels.
    void storeDSPInfo(DSPInfo* settings) { pull.dspInfo = settings; }
    // No preset is current any more (nothing is stored or recalled).
    void clearCurrentPreset()
    {
        if (rarely)
            rarely->presets.clearCurrent();
    }
    // While set, a recall does not first store the current preset.
    void setSuspendPresetStore(bool suspend) { ownRarely().presets.setSuspendStore(suspend); }

    // Post an instance event to the engine context; nothing without a
    // context. Any thread (no allocation).
    void postEvent(int32_t kind);
    void postEvent(int32_t kind, InstanceEvent& event);
    // A module-command event (kind 12) for this module.
    void postCommand(std::string_view command, std::string_view argument);
    // For a class whose fetchOutput override hands over its outputs without
    // the pull of the base: its consumers call the override.
    void setOwnFetch(bool own) { pull.ownFetch = own; }
    // For a class whose process reads its MIDI inputs only through
    // readMIDIIn and changes nothing there: a single cable from a source
    // that ran and is free is then read in the source's list, not copied.
    void setReadsMIDIInPlace(bool inPlace) { pull.readsMIDIInPlace = inPlace; }
    // For a class whose process, in the process mode, writes whole every
    // block each audio output that a cable or the meters read (all of them,
    // or those while hasPooledOutputs), reads none of them back, and whose
    // outputs nothing reads outside the pull (no panel, view or OSC reply):
    // its outputs may then lie in a block that modules of its chain reuse.
    void setWritesOutputsEveryBlock() { outputsEveryBlock = true; }

    // --- Declarations (ModuleDeclaration.h), in constructors ---

    NumberDeclaration addNumber(int32_t id, const std::string& name);
    NumberDeclaration addChoice(int32_t id, const std::string& name, const std::vector<std::string>& choices);
    // The list's texts as they are, marked shared under its name.
    NumberDeclaration addChoice(int32_t id, const std::string& name, const SharedChoiceList& list);
    IntegerDeclaration addInteger(int32_t id, const std::string& name);
    ToggleDeclaration addToggle(int32_t id, const std::string& name);
    TextDeclaration addText(int32_t id, const std::string& name);
    // Channels of a kind after those declared before.
    void addAudioInputs(int32_t count);
    void addAudioOutputs(int32_t count);
    void addMIDIInputs(int32_t count);
    void addMIDIOutputs(int32_t count);
    // In nameChannels: the catalog's text as the name of the channel at that
    // index of the direction's list.
    void nameInput(int32_t index, const std::string& text);
    void nameOutput(int32_t index, const std::string& text);

public:
    // --- The engine's part: what the cycle, the DSP workers and the groups
    // call, on the processing thread unless said; the pull's state is a
    // TrunelPullState (TrunelPullState.h) ---

    // Hands over a channel of a module that a DSP worker runs; never runs it.
    void fetchParallelOutput(const ChannelEntry& out, CycleStamp stamp, float** audio, MIDIEventBuffer* midi,
                             float** magnitude, float** frequency);
    // Gathers the inputs only, for modules that run themselves.
    void gatherInputs(CycleStamp stamp, bool reset);
    // Marks the module as run by a DSP worker thread.
    void setParallelProcessing(bool parallel);
    bool isParallelProcessing() const { return pull.parallel.load(std::memory_order_acquire); }
    // The audio outputs lie in a block that other modules write too, as the
    // outputs were last placed (TrunelOutputPool.cpp): a module in a chain
    // of single cables from a module without inputs, each of whose modules
    // but the last has one reader, writes the block of the chain's module
    // two places before it. The first two modules of such a chain lend
    // theirs. A module's process then finds its outputs as it left them
    // only within the cycle.
    bool hasPooledOutputs() const { return outputsPooled; }
    // The worker that runs the module while it is parallel (null: none).
    // Set by the worker before it marks the module parallel.
    void setParallelRunner(ParallelRunner* runner)
    {
        pull.parallelRunner.store(runner, std::memory_order_release);
    }
    ParallelRunner* getParallelRunner() const { return pull.parallelRunner.load(std::memory_order_acquire); }
    // Wakes the threads sleeping until this module's outputs are ready; the
    // worker calls it at the end of a pass for the modules it did not run.
    void notifyOutputWaiters();
    CycleStamp getLastStamp() const { return pull.lastStamp.load(std::memory_order_acquire); }
    // The stamp the module was last claimed for (the cycle it runs in).
    CycleStamp getCurrentStamp() const { return pull.currentStamp.load(std::memory_order_relaxed); }
    // The calling thread tells the pull that it alone pulls modules for the
    // stamp (no DSP worker has a pass of it): its claims of that stamp then
    // take plain loads and stores instead of locked operations. The driving
    // thread of a cycle, before its first pull; a later call with another
    // stamp (ParallelRunner::kNoPass: none) replaces it.
    static void setOnlyPullerFor(CycleStamp stamp);
    static bool isOnlyPullerFor(CycleStamp stamp);
    // The calling thread tells the pull whether the threads woken for the
    // cycle leave it a core to spare: without one, a wait for a module that
    // another thread holds sleeps at once instead of spinning. Until the
    // first call a thread has one.
    static void setCoreToSpare(bool spare);
    // Claimed by a pull in progress.
    bool isBusy() const { return pull.holder.load(std::memory_order_acquire) != nullptr; }
    // Some inputs came from modules a DSP worker runs, so a consumer asks
    // for this module's outputs after those of modules it can run itself.
    bool hasWorkerInputs() const { return pull.deferred.load(std::memory_order_relaxed); }
    void setWorkerInputs(bool on) { pull.deferred.store(on, std::memory_order_relaxed); }

    // Value-rate gathering for modules that collect their inputs one frame
    // at a time (a group's output connector). pullInputValues asks every
    // linked source for its value at the stamp; sample inputs with two or
    // more links add up (resetGatheredValues sets them to 0 again), MIDI
    // events are appended, spectral inputs are skipped. Nothing when the
    // module is inactive, busy or already at the stamp.
    void pullInputValues(CycleStamp stamp);
    // Frames first .. first + frames - 1: sample input k of frame i goes to
    // buffers[k][i] (added when the input has two or more links; the caller
    // clears the buffers), MIDI events get frame offset i. Returns the last
    // stamp handled (first + block size - 1), or `frames` when it did nothing.
    CycleStamp pullInputValueBlock(CycleStamp first, uint32_t frames, float** buffers);
    // After a group run: forget which summed inputs had data this cycle and
    // empty the MIDI inputs; the value form zeroes the summed input values.
    void resetGatheredInputs();
    void resetGatheredValues();

private:
    struct ChannelCounts
    {
        int32_t inputs = 0;
        int32_t outputs = 0;
        int32_t pairs = 0;
    };

    struct AlignedDeleter
    {
        void operator()(float* block) const;
    };
    using FloatBlock = std::unique_ptr<float[], AlignedDeleter>;

    using PullLink = TrunelPullState::Link;
    using PullLinks = TrunelPullState::Links;
    // Input pointers packed beside the module (audio beyond the inline ones,
    // spectral frames).
    using InputPointers = TrunelPullState::InputPointers;

    // Pull path pieces (TrunelPull.cpp).
    void runForStamp(CycleStamp stamp);
    // The run of a module that fetchOutput claimed: its sources first in
    // the order recorded by the last pull from it, when that is still
    // valid, else as the gathering finds them, recording the order.
    void runFromOutside(CycleStamp stamp);
    // The same for this module's run (gatherOnly false) or, for a module
    // that runs itself, its gathering alone (gatherInputs, with reset).
    void pullFromOutside(CycleStamp stamp, bool gatherOnly, bool reset);
    // Either when every source is up to date (false, having done nothing,
    // when not), or through the gathering.
    bool completeWithSourcesDone(CycleStamp stamp, bool gatherOnly, bool reset);
    void complete(CycleStamp stamp, bool gatherOnly, bool reset);
    // The end of a gathering alone: meters, MIDI lists, the stamp; releases
    // the claim.
    void endGathering(CycleStamp stamp);
    // False when the order stopped matching (another pull ran one of its
    // modules since); the gathering then brings up to date what is left.
    bool replayRunOrder(CycleStamp stamp);
    // The flat run order: valid while the arena's regions and the graph
    // are those it was written for.
    bool hasValidSchedule(uint32_t layout) const;
    // Runs the modules of the flat order that are not up to date; the
    // steps set the inputs of a module with single audio cables while
    // every module before it ran on this thread or was found up to date.
    void replaySchedule(CycleStamp stamp);
    // Writes the order of a regular recording (through nextInOrder from
    // first) into this module's region of its arena; nothing when the arena
    // has no room.
    void storeSchedule(Trunel* first, uint32_t layout);
    // A flat order sets the inputs of the module (its cables are single
    // audio cables, as resolved for the layout, from modules of the order
    // just recorded); the steps it takes there.
    bool setsInputsInSchedule(uint32_t layout) const;
    size_t scheduleSpan(uint32_t layout) const;
    PullScheduleArena& pullScheduleArena() const;
    static void prefetchScheduleLines(const Trunel* module);
    // The run of a claimed module whose every link is a single audio cable
    // from a source that ran for the stamp and is free; false, having done
    // nothing, when that does not hold.
    bool runWithSourcesDone(CycleStamp stamp);
    // The gathering of that case alone; false when it does not hold. With
    // shareMIDI, a module that reads its MIDI inputs in place also takes
    // single MIDI cables from such sources, reading their lists.
    bool gatherFromDoneSources(CycleStamp stamp, bool shareMIDI);
    // Points MIDI input `index` at the list of its one cable's source when
    // a copy would hold the same events in the same order; false when not.
    bool shareMIDIList(const PullLink& link, CycleStamp stamp);
    // Whether the source's list of a MIDI link, done for the stamp, is
    // sorted by frame: checked by the first reader of the stamp and kept
    // in the source's midiOutOrder for the others.
    static bool sortedForReaders(const PullLink& link, CycleStamp stamp);
    // A midiOutOrder that matches no stamp.
    static constexpr uint64_t kOrderUnknown = ~uint64_t(0);
    // Every MIDI input back to its own list.
    void unshareMIDIInputs();
    // Empties the own lists of the MIDI inputs that read their own.
    void clearUnsharedMIDIInputs();
    // How far ahead a replay asks for the memory of the modules of the order.
    static constexpr uint32_t kOrderLookAhead = 16;
    static void prefetchPullLines(const Trunel* module);
    static void prefetchPullArrays(const Trunel* module);
    // Points every module of a recorded order at the one kOrderLookAhead
    // places later.
    static void linkLookAhead(Trunel* first);
    // Marks the recorded orders stale: links, channels, activity or
    // workers changed. GUI thread.
    static void pullGraphChanged();
    // Gathers every input of this claimed module for the stamp, bringing
    // the sources up to date first, one module after the other without
    // recursion.
    void gatherLinks(CycleStamp stamp);
    // Starts the gathering of this claimed module: the link cursor to the
    // first link.
    void beginGathering();
    // Goes on with the gathering: returns a source that it claimed and that
    // must run before this module can go on, or null once every input is
    // gathered.
    Trunel* continueGathering(CycleStamp stamp);
    // The rest of a run once the inputs are there; releases the claim.
    void finishRun(CycleStamp stamp);
    // Claims the source of a link for the stamp when fetchOutput would run
    // it; false when fetchOutput only hands over.
    bool claimSourceToRun(const PullLink& link, CycleStamp stamp);
    // Ran for the stamp and nobody holds it: fetchOutput would only hand
    // over. Processing thread.
    bool isDoneFor(CycleStamp stamp) const
    {
        return !pull.ownFetch && pull.lastStamp.load(std::memory_order_acquire) == stamp &&
               pull.holder.load(std::memory_order_acquire) == nullptr &&
               !pull.parallel.load(std::memory_order_acquire);
    }
    // Done for the stamp and not deferred: its outputs can be read where
    // they lie. Processing thread.
    bool isReadyFor(CycleStamp stamp) const
    {
        return isDoneFor(stamp) && !pull.deferred.load(std::memory_order_relaxed);
    }
    // Every one of the (at most two) direct sources ready for the stamp;
    // only where directSourceCount is not -1.
    bool directSourcesReady(CycleStamp stamp) const;
    // Runs the direct sources that are not up to date and have no links of
    // their own (a constant, a noise source), each claimed as a gathering
    // claims it; false, leaving the rest to the gathering, when a source is
    // not ready and cannot run so.
    bool runLeafSources(CycleStamp stamp);
    // The gathering of a module whose links are all audio cables, some into
    // inputs that sum them, from sources that ran for the stamp and are
    // free: the single cables read in place, each sum made once in cable
    // order; false, having changed nothing, when a source is not ready.
    bool gatherSummedFromDoneSources(CycleStamp stamp);
    // gatherInputs with a claim, when its short way does not hold.
    void gatherClaimed(CycleStamp stamp, bool reset);
    void rebuildPullLinks();
    // Places the audio outputs for the current layout (in the chain's
    // blocks or the module's own), and those of the chain before it; a
    // reader calls it for its sources before it takes their buffers.
    // Processing thread or GUI thread, under the graph lock.
    void placeOutputs();
    // Whether the module may take part in a chain, and its source in one.
    bool mayPoolOutputs() const;
    Trunel* chainSource() const;
    void setOutputPlace(uint32_t layout, int32_t depth, Trunel* const bases[2]);
    // Stops borrowing, and gives every borrower its own block back (the
    // module's channels go). GUI thread, under the graph lock.
    void leaveOutputPool();
    // Out of the borrower list of the module whose block it writes.
    void leaveLender();
    float* ownSampleOut();
    // Floats the module's outputs take, and the room of its own block.
    size_t outputFloats() const { return size_t(audioOutputCount()) * pull.audioStride; }
    size_t ownOutputRoom() const
    {
        return heapSampleOut ? outputFloats() : size_t(TrunelPullState::kInlineOutputFloats);
    }
    // Keeps the count of modules a DSP worker runs (none: outputs may be
    // pooled).
    static void countParallel(bool before, bool after);
    // count input pointers, each set to block: inside the module when they
    // fit. GUI thread.
    void assignInputPointers(size_t count, float* block);
    // Resolves the links again when channels changed since they were.
    void resolvePullLinks();
    void gatherLink(const PullLink& link, CycleStamp stamp, bool parallelSource);
    void gatherLinkedValues(CycleStamp stamp);
    // The one-sample pull of this claimed module: its sources first, one
    // module after the other without recursion, as gatherLinks does.
    void runValueForStamp(CycleStamp stamp);
    void beginValueGathering();
    // Returns a source that it claimed and that must run before this module
    // can go on, or null once every input value is gathered.
    Trunel* continueValueGathering(CycleStamp stamp);
    // The values for the mode once the inputs are there; releases the claim.
    void finishValueRun(CycleStamp stamp);
    // The input and the source output a link joins; false when the link has
    // no source, a position is out of range or the kinds differ.
    bool linkedChannels(const PullLink& link, ChannelEntry*& input, const ChannelEntry*& output);
    // One link's value at the stamp. Audio: a sample input with one link
    // takes the value into sample, one with more adds it (null sample: the
    // link is passed over). MIDI: the events are appended to the input; with
    // stampFrames set each takes the frame given.
    void pullLinkedValue(Trunel& source, const ChannelEntry& input, const ChannelEntry& output,
                         CycleStamp stamp, float* sample, bool stampFrames, int32_t frame);
    void runBlockForMode();
    void updateMeters(bool inputs, bool outputs);
    void handOver(const ChannelEntry& out, float** audio, MIDIEventBuffer* midi, float** magnitude,
                  float** frequency);
    void handOverFirstOutputs(float** audio, float** magnitude, float** frequency);
    // Whether no other thread can claim the module for the stamp (see claim).
    bool claimsAlone(CycleStamp stamp) const;
    bool claim(CycleStamp stamp);
    void releaseClaim();
    // Returns once the outputs of the stamp are there, or when waiting any
    // longer would close a circle of threads waiting on each other.
    void waitForOutputs(CycleStamp stamp);
    // The pulling thread whose work this module's outputs of the stamp still
    // wait for; null when there is nothing to wait for.
    const void* pendingHolder(CycleStamp stamp) const;
    // True when the waits from here lead back to self; breaker is then the
    // thread of the circle that goes on.
    bool findWaitCircle(const void* self, CycleStamp stamp, const void*& breaker) const;
    // The lists of the MIDI channels of a direction, their headers packed
    // beside the module.
    using MIDILists = std::vector<MIDIEventBuffer, TrunelStorageAllocator<MIDIEventBuffer>>;
    void sortMIDIInputs();
    void clearMIDI(MIDILists& lists);
    void fadeAudio(bool fadeOut, uint32_t count);
    void fadeMIDI(bool fadeOut);
    void fadeSpectral(int32_t kind, bool fadeOut);
    void freeChannelStorage();
    Parameter* builtin(int32_t id) const { return getParameter(id); }
    void createBuiltinParameters();
    void pruneBuiltinParameters();
    void tellEditor(Parameter* parameter);
    // Tells the editor of the parameter when the setter took the value; returns taken.
    bool tellEditorWhen(bool taken, Parameter* parameter);
    void eraseRegistryEntry();

    // Identity and life.
    std::string uniqueId;
    // Alike in every module of a type: kept once.
    SharedName typeId;
    SharedName typeName;
    uint32_t capabilityFlags = TrunelFlags::Default;
    int32_t workerNumber = -1;
    TrunelGroup* parentGroup = nullptr;
    // Channel counts per kind as the module class sets them, which
    // createChannels builds from (the pull reads the counts built, in
    // the channel lines).
    ChannelCounts counts[4];

    // Editor: with the fields above, the lines before the pull's. The
    // editor's window, and what the setters mark while it is open.
    GeometryList geometries;
    std::atomic<GUIContainer*> editorContainer{nullptr};
    std::atomic<ParameterChangeMarks*> editorMarks{nullptr};
    int32_t editorKind = EditorKindContainer;
    bool keepOpenUIParameter = false;
    // Of the output pool (below), here in the word's last bytes.
    bool outputsEveryBlock = false;
    // Another module writes the block too (hasPooledOutputs).
    bool outputsPooled = false;

    // The pull's state, on cache lines of its own: what bringing a module
    // up to date touches every block fills the first of them.
    TrunelPullState pull;

    // Presets and custom data read the parameters of the module.
    friend class TrunelPresets;

    // Channels. What the pull of spectral channels reads every block (the
    // counts per kind as the buffers were last built, the frame layout, the
    // output entries, the input frame pointers and the output frames) fills
    // two lines.
    alignas(64) ChannelCounts builtCounts[4];
    uint32_t binStride = 0; // floats between two spectral frames
    uint32_t frames = 0;    // spectral frames per block
    ChannelList outputEntries;
    // The magnitude inputs' frame pointers, then the frequency inputs'.
    InputPointers spectralInPointers;
    FloatBlock magnitudeOutFrames;
    FloatBlock frequencyOutFrames;
    ChannelList inputEntries;
    FloatBlock sampleInBuffers;
    FloatBlock heapSampleOut;
    MIDILists midiIn;
    MIDILists midiOut;
    FloatBlock magnitudeInFrames;
    FloatBlock frequencyInFrames;
    // The audio inputs' values, then the outputs' (builtCounts).
    std::unique_ptr<float[]> channelValues;
    float** magnitudeInData() const { return const_cast<float**>(spectralInPointers.data()); }
    float** frequencyInData() const
    {
        return magnitudeInData() +
               size_t(std::max<int32_t>(0, builtCounts[ChannelKindMagnitude].inputs)) * frames;
    }
    int32_t audioInputCount() const { return std::max<int32_t>(0, builtCounts[ChannelKindAudio].inputs); }
    int32_t audioOutputCount() const { return std::max<int32_t>(0, builtCounts[ChannelKindAudio].outputs); }
    // The outputs' values held (none before the channels are made).
    int32_t heldOutputValues() const { return channelValues ? audioOutputCount() : 0; }
    float* outputValueSlots() { return channelValues.get() + audioInputCount(); }
    std::unique_ptr<PeakMeterState[]> inputMeters;
    std::unique_ptr<PeakMeterState[]> outputMeters;
    std::unique_ptr<MidiActivityFlags[]> midiInActivity;
    std::unique_ptr<MidiActivityFlags[]> midiOutActivity;
    // Per MIDI output: the stamp shifted left once, its lowest bit whether
    // the list was sorted by frame then (see sortedForReaders).
    std::unique_ptr<std::atomic<uint64_t>[]> midiOutOrder;
    std::vector<std::unique_ptr<InputLink>> inputLinks;
    // Where the audio outputs lie (TrunelOutputPool.cpp), as placed for the
    // layout: the depth in a chain (-1: none), the chain's first two
    // modules, the module whose block this one writes and the list of those
    // that write this one's. Last, beside the first fields of the class.
    struct OutputPool
    {
        uint32_t layout = 0;
        int32_t depth = -1;
        Trunel* bases[2] = {};
        Trunel* lender = nullptr;
        Trunel* borrowers = nullptr;
        Trunel* nextBorrower = nullptr;
        Trunel* previousBorrower = nullptr;
    };
    OutputPool outputPool;
    // What few modules use, made at the first use that needs it: the presets
    // and custom data, the editor window's rectangle, the body colour and
    // every table of change marks made (editorMarks). GUI thread.
    struct Rarely
    {
        explicit Rarely(Trunel& module);
        ~Rarely();
        Rarely(const Rarely&) = delete;
        Rarely& operator=(const Rarely&) = delete;
        TrunelPresets presets;
        Geometry windowRect;
        Colour customColour;
        // Whether customColour holds the body colour.
        bool customColourSet = false;
        std::vector<std::unique_ptr<ParameterChangeMarks>> markTables;
    };
    std::unique_ptr<Rarely> rarely;
    Rarely& ownRarely();
    // Given at construction, never given again in this run (TrunelSerial.h);
    // in the room the alignment leaves at the end.
    friend uint64_t serialOf(const Trunel& module);
    const uint64_t serial;
};

} // namespace zentor
