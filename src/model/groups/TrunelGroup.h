#pragma once
// A module that holds a sub-graph: its child modules, keyed by unique id,
// and the links between their channels.
//
// Every patch is a group (the root group, without parent), and a group may
// hold further groups. A group has channels of its own but computes nothing
// itself: its inputs reach the modules inside through its input connector
// and its outputs are collected through its output connector (see
// GroupConnector). The group's links name the connectors through the
// group's own unique id. A group is also a sync source that relays whatever
// transport the group follows to the modules inside that follow it.
//
// A group shows the user exported parameters: VirtualParameter objects,
// owned by the group, that stand for parameters of modules inside it.
//
// Threads. Children, links, listeners and exported parameters change on the
// GUI thread only. Changes that processing could see (the children map, the
// input links and channel counts of modules, the connectors) are made under
// the instance's graph lock (GraphLockOwner) when the group has one; the
// drivers only try that lock. process, computeValues, preProcess,
// postProcess, runForConnector and isActive run on processing threads and
// neither lock nor allocate.

#include "model/groups/GroupConnector.h"
#include "model/groups/TrunelGroupListener.h"
#include "model/module/Trunel.h"
#include "model/module/TrunelLink.h"
#include "model/parameters/PresetValue.h"
#include "model/sync/SyncSource.h"

#include <atomic>
#include <cstdint>
#include <list>
#include <map>
#include <memory_resource>
#include <string>
#include <unordered_map>
#include <vector>

namespace zentor
{

class GraphLockOwner;
class VirtualParameter;

// Ids of a group's own built-in parameters.
namespace GroupParameter
{
// Bool: true shows this group in the patch window, false the root group.
constexpr int32_t SetAsCurrent = -10;
// Bool, saved: "Set As Current" does not open the group.
constexpr int32_t ReadOnly = -11;
} // namespace GroupParameter

class TrunelGroup : public Trunel, public SyncSource
{
public:
    using ChildMap = std::map<std::string, Trunel*>;
    // In the order the links were made.
    using LinkList = std::list<TrunelLink>;
    using PresetValues = std::map<int32_t, PresetValue>;

    // A parameter pushed out of the parameter map by a replacement, with
    // its entry of every preset by preset index; deleted by
    // deleteExportedParameters.
    struct DisplacedParameter
    {
        Parameter* parameter = nullptr;
        PresetValues presetValues;
    };
    using DisplacedMap = std::map<int32_t, DisplacedParameter>;

    // Sets the parent (a nested group registers its sync source when it
    // needs one) and creates "Set As Current" and "Read Only".
    explicit TrunelGroup(TrunelGroup* parent = nullptr);
    // Removes the exported parameters, then the children (sinks and
    // sub-groups first, under the graph lock), deletes them, leaves the sync
    // manager and the parameter pool, and deletes the connectors.
    ~TrunelGroup() override;

    // Answers both the module's and the sync source's unique id.
    const std::string& getUID() const override { return Trunel::getUID(); }

    // --- Children (GUI thread) ---

    // Takes ownership of the module, makes this group its parent and tells
    // the listeners. Refused (false, the caller keeps the module) for null or
    // for an id that a child already has.
    bool addTrunel(Trunel* module);
    // Unlinks the module, hands it back to the caller (who deletes it or
    // puts it elsewhere) and tells the listeners; null when no child has the
    // id. With dropExports, the exported parameters whose target belongs to
    // the module go too.
    Trunel* removeTrunel(const std::string& id, bool lock, bool dropExports);
    Trunel* findTrunel(const std::string& id) const;
    bool containsTrunel(const std::string& id, bool recursive) const;
    // Appends the direct children's ids in id order.
    void getTrunelIds(std::vector<std::string>& out) const;
    // Whether the text occurs in the group's name or in the name of any
    // module inside, at any depth.
    bool containsText(const std::string& text) const;
    const ChildMap& getChildren() const { return children; }
    // The room of the flat run orders of the children's pulls.
    PullScheduleArena& getPullSchedule() { return pullSchedule; }

    // --- Links (GUI thread) ---

    // Makes the link, or refuses it (false) with the log lines of its case.
    bool linkTrunels(const TrunelLink& link, bool lock);
    void unlinkTrunels(const TrunelLink& link, bool lock);
    // Every link with the id at either end.
    void unlinkAllOf(const std::string& id, bool lock);
    bool hasLink(const TrunelLink& link) const;
    const LinkList& getLinks() const { return links; }
    // Appends, in link order, every link with the id at either end.
    void getLinksOf(const std::string& id, LinkList& out) const;

    // --- Listeners (GUI thread) ---

    using SyncSource::addListener;
    using SyncSource::removeListener;
    // Appends unless present; not owned.
    void addListener(TrunelGroupListener* listener);
    // Removes the first occurrence.
    void removeListener(TrunelGroupListener* listener);
    const std::vector<TrunelGroupListener*>& getGroupListeners() const { return groupListeners; }

    // --- Sync-following children (GUI thread) ---

    // Counts one more direct child that follows a sync source; the first
    // one makes the group follow too and registers its sync source (unless
    // it is the root group), up the tree.
    void addSyncChild();
    // Counts one fewer; the last one undoes what the first one did.
    void removeSyncChild();
    // The count of sync-following children, 0 when none was ever counted.
    int32_t getSyncChildCount() const;

    // Walks the children (sub-groups first, recursively): a child whose
    // editor is shown keeps its window's rectangle and is appended; every
    // child's editor is closed. Before the document replaces its patch.
    void refreshEditors(std::vector<Trunel*>& out);

    // --- Properties ---

    double getZoom() const { return zoom; }
    void setZoom(double value) { zoom = value; }
    void getVersion(uint16_t& major, uint16_t& minor) const
    {
        major = versionMajor;
        minor = versionMinor;
    }
    void setVersion(uint16_t major, uint16_t minor)
    {
        versionMajor = major;
        versionMinor = minor;
    }
    const std::string& getAuthor() const { return author; }
    void setAuthor(const std::string& text) { author = text; }
    // Folders of the module browser, separated by a tab.
    const std::string& getDisplayPath() const { return displayPath; }
    void setDisplayPath(const std::string& text) { displayPath = text; }
    // Sets the module's type identifier.
    void setDisplayName(const std::string& text) { setTypeId(text); }
    bool isVoice() const { return voice; }
    const std::string& getVoiceOwnerId() const { return voiceOwnerId; }
    void setVoice(bool on, const std::string& ownerId)
    {
        voice = on;
        voiceOwnerId = ownerId;
    }
    bool isWrapped() const { return wrapped; }
    const std::string& getWrapperId() const { return wrapperId; }
    void setWrapped(bool on, const std::string& id)
    {
        wrapped = on;
        wrapperId = id;
    }
    bool areChannelsConfigured() const { return channelsConfigured; }

    // --- Channels and connectors ---

    // Eight counts: sample inputs, sample outputs, MIDI inputs, MIDI
    // outputs, frequency inputs, frequency outputs, magnitude inputs,
    // magnitude outputs. GUI thread: waits until no processing is inside the
    // group (under the graph lock when there is one, and for at most a few
    // seconds for a busy flag that stays set), removes the links that run
    // through the old connectors (callers re-make those that still fit),
    // rebuilds the channels, telling the listeners before (kind 2) and after
    // (kind 3), and makes new connectors for the new counts.
    void setChannels(int32_t sampleInputs, int32_t sampleOutputs, int32_t midiInputs, int32_t midiOutputs,
                     int32_t frequencyInputs, int32_t frequencyOutputs, int32_t magnitudeInputs,
                     int32_t magnitudeOutputs);
    GroupConnector* getInputConnector() const { return inputConnector; }
    GroupConnector* getOutputConnector() const { return outputConnector; }
    // An inner module pulled the input connector before the group ran in
    // this cycle: gathers the group's inputs for the stamp, hands them to the
    // input connector and runs the group. Processing thread.
    void runForConnector(CycleStamp stamp);
    // True while the group's block or value run is under way.
    bool isGroupBusy() const { return groupBusy.load(std::memory_order_acquire); }

    // --- Exported parameters (GUI thread) ---

    // Stores the parameter under its id (the caller registered it with the
    // parameter pool) and its current value in every preset.
    void addExportedParameter(Parameter* parameter);
    void removeExportedParameter(int32_t id);
    // Whether a VirtualParameter of this group has the parameter as its
    // direct target.
    bool hasExportedTarget(Parameter* target) const;
    // Removes the first (in id order) such VirtualParameter.
    void removeExportOf(Parameter* target);
    void removeAllExportedParameters();
    // Empties the displaced-parameter maps of this group and the groups
    // above it without deleting the parameters.
    void clearExportedParameterMaps();
    // Deletes the displaced parameters of this group and the groups above
    // it, then empties those maps.
    void deleteExportedParameters();
    // Replaces the exported parameter with that id by the new one, keeping
    // its preset values when both have the same innermost target, and
    // replaces the parent's re-exports of it in turn. When neither map holds
    // the id nothing is installed and the caller still owns the new one.
    void rebuildExportedParameters(int32_t id, VirtualParameter* replacement);
    const DisplacedMap& getDisplacedParameters() const { return displaced; }
    bool getExportedParametersChanged() const { return exportedChanged; }

    // Sinks (no outputs, at least one input) at any depth to mode 0 or 2,
    // without notification; for the polyphonic module.
    void setSinksProcessing();
    void setSinksBypassed();

    // --- Module operations ---

    // "Set As Current" posts event 14 (this group) or 15 (the root group).
    void parameterUpdate(int32_t id, Parameter* parameter) override;
    // An exported parameter is shown as its target's module shows it.
    void getDisplayValue(Parameter* parameter, std::string& out) override;
    // Restores the channel names saved by resetDSPInfo.
    void nameChannels() override;
    // The block run: hands the inputs to the input connector, gathers the
    // output connector and copies its inputs to the group's outputs.
    void process() override;
    void setParent(TrunelGroup* parent) override;
    // Index 0 answers the first stored geometry; anything else the default.
    Geometry& getGeometry(size_t index) override;
    void saveCustomColour() override;
    void loadCustomColour() override;
    void acquire() override;
    void release() override;
    void start() override;
    void stop() override;
    // True when every child is active (the group's own flag is not asked).
    bool isActive() const override;
    void setActive(bool active) override;
    // Sub-groups and sinks follow the group's mode.
    void setMode(int32_t mode, bool notify) override;
    void preProcess() override;
    // The value run, one frame at a time.
    void computeValues() override;
    void postProcess() override;
    // Stores the context, the instance and the settings and joins the sync
    // parts; makes no channels (setChannels does).
    bool init(TrunelContext* context, DSPInfo* dspInfo) override;
    void offlineChanged() override;
    void preDSPInfoChanged() override;
    // Keeps the channel names, then resets the children and the connectors
    // in turn, stopping at the first failure.
    bool resetDSPInfo(DSPInfo* dspInfo) override;
    // Chooses the editor kind from the exported parameters first.
    void showGUI(wxWindow* parent) override;
    // 0x40 and 0x80 hold when every child has them.
    bool hasFlags(uint32_t mask) const override;
    void configChanged(const std::string& key, const std::string& value) override;
    void sendParametersOSC() override;

    // --- Sync source part ---

    // Relays the followed source's position, or no position when the group
    // follows none. Processing thread.
    void connectListeners() override;

private:
    struct EditorState
    {
        bool shown = false;
        wxWindow* window = nullptr;
    };

    // The instance's graph lock, taken for a scope when asked and present.
    class GraphEdit;

    GraphLockOwner* findInstance() const;
    EditorState noteEditor();
    void reopenEditor(const EditorState& state);
    void tellListeners(int32_t kind, Trunel* module);
    bool holdsAsChild(const TrunelGroup* group) const;
    void registerSyncSource();
    void unregisterSyncSource();
    static bool isSink(const Trunel* module);
    void setSinksMode(int32_t mode);
    void eraseFromPresets(int32_t id);
    void removeParentReExport(Parameter* parameter);
    std::vector<TrunelGroup*> groupChain();
    // Deletes an exported parameter that another one of this group replaced
    // and keeps the replacement attached to its target.
    void deleteReplaced(Parameter* parameter);
    void feedInputConnector();
    void deleteConnectors();

    // The link index: each link under the hash of its ends, and the links
    // at each id in link order, so that making, finding and removing a link
    // does not look through all of them.
    using LinkIndex = std::pmr::unordered_multimap<size_t, LinkList::iterator>;
    // The room every group's indexes share, so that their nodes lie
    // together rather than between the modules' own memory. Never freed.
    static std::pmr::memory_resource* indexRoom();
    static size_t linkHash(const TrunelLink& link);
    LinkIndex::const_iterator indexedLink(const TrunelLink& link, size_t hash) const;
    void indexLink(LinkList::iterator link, size_t hash);
    void forgetLink(LinkIndex::const_iterator entry);

    GroupConnector* inputConnector = nullptr;
    GroupConnector* outputConnector = nullptr;
    std::atomic<bool> groupBusy{false};
    Geometry defaultGeometry;
    ChildMap children;
    // Each child's entry by id, so that finding or removing one does not
    // walk the ordered map; the module is kept beside its entry, so that
    // finding it does not read the map's node.
    struct IndexedChild
    {
        ChildMap::iterator entry;
        Trunel* module;
    };
    std::pmr::unordered_map<std::string, IndexedChild> childIndex{indexRoom()};
    LinkList links;
    LinkIndex linkIndex{indexRoom()};
    std::pmr::unordered_map<std::string, std::pmr::vector<LinkList::iterator>> linksAtId{indexRoom()};
    std::vector<TrunelGroupListener*> groupListeners;
    double zoom = 1.0;
    uint16_t versionMajor = 1;
    uint16_t versionMinor = 0;
    std::string author;
    std::string displayPath;
    std::map<int32_t, int32_t> syncFollowing;
    bool channelsConfigured = false;
    DisplacedMap displaced;
    bool voice = false;
    std::string voiceOwnerId;
    bool wrapped = false;
    std::string wrapperId;
    std::map<int32_t, std::string> savedInputNames;
    std::map<int32_t, std::string> savedOutputNames;
    GraphLockOwner* instance = nullptr;
    PullScheduleArena pullSchedule;
    bool exportedChanged = false;
    // Set while setMode tells the listeners, before it reaches the children.
    bool settingMode = false;
};

// Follows both parameters' targets to their innermost parameters: true when
// both exist and belong to the same module with the same id.
bool sameInnermostTarget(Parameter* a, Parameter* b);

// An owning holder of one group (the document keeps its root group in one).
class GroupHandle
{
public:
    GroupHandle() = default;
    explicit GroupHandle(TrunelGroup* group) : held(group) {}
    ~GroupHandle() { reset(); }
    GroupHandle(GroupHandle&& other) noexcept : held(other.held) { other.held = nullptr; }
    GroupHandle& operator=(GroupHandle&& other) noexcept;
    GroupHandle(const GroupHandle&) = delete;
    GroupHandle& operator=(const GroupHandle&) = delete;

    TrunelGroup* get() const { return held; }
    // Deletes the group held.
    void reset();
    // Stores the new group, deleting the old one unless asked not to.
    void assign(TrunelGroup* group, bool deleteOld = true);

private:
    TrunelGroup* held = nullptr;
};

GroupHandle makeGroupHandle(TrunelGroup* group);
// A group without parent, stored in the handle.
void createRootGroup(GroupHandle& out);

} // namespace zentor
