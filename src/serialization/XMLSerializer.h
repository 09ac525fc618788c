#pragma once
// The writer and reader of patch documents (".trunel"), group files
// (".tgrp") and selection documents.
//
// A patch document:
//
//   <?xml version="1.0" encoding="ISO-8859-1"?>
//   <BoardLayout xmlns:xsi="..." xsi:noNamespaceSchemaLocation='Trunel.xsd' offline="true" scaleFactor="-1">
//   	<MediaPool>
//   		<MediaEntry filename ="/media/loop.wav" />
//   	</MediaPool>
//   	<TrunelGroup id="UID_1" displayName="Patch" zoom="1" processingMode="process" version="1.0">
//   		<Geometry x="-1" y="-1" w="0" h="0"/>
//   		<Channel index="0" name="In" direction="input" type="samples"/>
//   		<Parameter id="-2" userMin="0" userMax="2" lockedForRandom="false" ...>0.0</Parameter>
//   		<Trunel id="UID_2" type="com.zentor.X" displayName="X_0" ...>...</Trunel>
//   		<Link producerId="UID_1" producerChannel="0" listenerId="UID_2" .../>
//   		<VirtualParameter id="0" source="UID_2" param="1" displayName="Gain" GUI="knob"/>
//   	</TrunelGroup>
//   	<Automation id="Automation"/>
//   	<ParameterLink .../> <SyncLink .../> <MIDIFeedback .../> <OSCServer ...>...</OSCServer>
//   	<MPAssign trunelId="UID_2" workerNum="1"/>
//   </BoardLayout>
//
// One element per line, one tab per level, line feeds. Every text attribute
// and text content is escaped (the four XML special characters), unique ids
// and host names included, since they come from documents and from the
// user. Numbers are written the same under every locale. A group's children
// come in byte order of their unique ids, so "UID_10" before "UID_2".
//
// A group file is the same document with the whole-document flag cleared:
// no "offline" attribute and no MPAssign elements.
//
// Saving writes a file beside the destination and moves it into place only
// when the whole document was written, so a failed save leaves the old file
// as it was. The writer reaches the media pool, the OSC client, the DSP
// worker pool and the running instance through PatchServices; wrappers,
// placeholders and MIDI devices through the module-role interfaces of the
// module model (DSPAdapterModule, PolyphonicModule, PlaceholderModule,
// MIDIFeedbackModule).
//
// An XMLSerializer lives on the stack for one save, load or selection. GUI
// thread only; no lock of its own.

#include "foundation/NodePool.h"
#include "model/module/TrunelLink.h"
#include "model/parameters/ParameterSource.h"
#include "serialization/CanvasObjects.h"
#include "serialization/PresetSerializer.h"

#include <xercesc/util/XercesDefs.hpp>

#include <array>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <memory_resource>
#include <ostream>
#include <set>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

XERCES_CPP_NAMESPACE_BEGIN
class DOMElement;
class DOMNode;
XERCES_CPP_NAMESPACE_END

namespace zentor
{

class DSPInfo;
class DocumentParser;
class GroupHandle;
class Parameter;
class Trunel;
class TrunelContext;
class TrunelGroup;
class UnknownTrunel;
struct TrunelLink;

inline constexpr char kPatchSchemaName[] = "Trunel.xsd";

class XMLSerializer : public PresetSerializer
{
public:
    // The element and attribute names the readers compare with, in the
    // order of the name table.
    enum Name
    {
        NameId,
        NameName,
        NameDisplayName,
        NameProcessingMode,
        NameUserMin,
        NameUserMax,
        NameLockedForRandom,
        NameMutationFactor,
        NameType,
        NameTrunel,
        NameGeometry,
        NameFalse,
        NamePolyphonyAdapter,
        NameTrunelGroup,
        NameDSPAdapter,
        NameLink,
        NameVirtualParameter,
        NamePresets,
        NameGui,
        NameMediaEntry,
        NameChannelConfig,
        NameChannel,
        NameOSCExport,
        NameMediaPool,
        NameParameterLink,
        NameSyncLink,
        NameMIDIFeedback,
        NameOSCServer,
        NameMPAssign,
        NameX,
        NameY,
        NameW,
        NameH,
        NameProducerId,
        NameListenerId,
        NameProducerChannel,
        NameListenerChannel,
        NameIndex,
        NameDirection,
        NameCount
    };

    XMLSerializer();
    ~XMLSerializer() override;
    XMLSerializer(const XMLSerializer&) = delete;
    XMLSerializer& operator=(const XMLSerializer&) = delete;

    // True for a patch document; false for a group file or a dropped or
    // imported file. Set before save; nothing resets it.
    void setWholeDocument(bool whole) { wholeDocument = whole; }
    bool isWholeDocument() const { return wholeDocument; }
    void setRecordEditorStates(bool record) { recordEditorStates = record; }
    bool getRecordEditorStates() const { return recordEditorStates; }

    // Writes the handle's group as a document to the path (created or
    // replaced). context is the running instance's, or null; withMediaPool
    // asks for the MediaPool element. True only when the whole document
    // reached the file; on false the file at the path is as it was, and the
    // user was told.
    bool save(GroupHandle& root, const std::string& path, TrunelContext* context, bool withMediaPool);
    // The same document into a stream the caller owns and commits; name
    // only labels the log lines. True when the whole document was written
    // and the stream is good (failures are logged and shown, as by save).
    bool saveToStream(GroupHandle& root, std::ostream& stream, const std::string& name,
                      TrunelContext* context, bool withMediaPool);

    // Element writers: complete lines, the element's own lines at `level`
    // tabs. Exceptions of the modules pass through.
    void writeGroup(std::ostream& stream, TrunelGroup& group, int level);
    // A module element; hands polyphonic modules and DSP adapters to their
    // writers.
    void writeTrunel(std::ostream& stream, Trunel& module, int level);
    // Nothing for a module that is no DSP adapter, or no polyphonic module.
    void writeDSPAdapter(std::ostream& stream, Trunel& adapter, int level);
    void writePolyphonyAdapter(std::ostream& stream, Trunel& module, int level);
    void writeChannelConfig(std::ostream& stream, Trunel& module, int level);
    void writeParameters(std::ostream& stream, Trunel& module, int level);
    void writeLink(std::ostream& stream, const TrunelLink& link, int level);
    // The parameter links whose both ends lie in root. With voiceRule a
    // voice group counts as inside when its polyphonic module is.
    void writeParameterLinks(std::ostream& stream, TrunelGroup& root, int level, bool voiceRule);
    void writeSyncLinks(std::ostream& stream, TrunelGroup& group, int level);
    // The sync links a placeholder module keeps (source, destination) whose
    // ends are both live modules; none for another module.
    static std::vector<std::pair<Trunel*, Trunel*>> keptSyncLinks(const Trunel& module);
    void writeMIDIFeedback(std::ostream& stream, TrunelGroup& group, int level);
    void writeOSCServers(std::ostream& stream, TrunelGroup& root, int level);
    // The OSCServer elements of the targets, each listing the exported
    // modules for which `written` holds; targets without one are left out.
    void writeOSCServersWhere(std::ostream& stream, int level,
                              const std::function<bool(const std::string&)>& written);
    void writeMediaPool(std::ostream& stream, int level);
    void writeWorkerAssignments(std::ostream& stream, int level);
    void writeAutomation(std::ostream& stream, int level);

    // Selection documents (root TrunelSelection) for the editing commands
    // and the polyphonic module. The caller opens, owns and closes the
    // stream. A failure inside is logged and shown; the closing tag is
    // still written, so the document stays well-formed.
    //
    // The selected modules (bodies) and cables of the canvas, in list order,
    // with the parameter links, sync links, MIDI feedback and OSC targets of
    // the modules.
    void saveSelection(const GLObjectList& objects, std::ostream& out);
    // One module with every cable of its parent group that touches it, its
    // outgoing parameter links and its sync links (the undo of adding it).
    void saveSingleSelection(Trunel& module, std::ostream& out);
    // One group, every editor recorded as hidden, its links a second time
    // and the parameter links inside it (a polyphonic module's voices).
    void saveSelection(TrunelGroup& group, std::ostream& out);

    // The ParameterLink elements of the module's outgoing links and, for a
    // group, of the modules inside it. With deduplicate the links of the
    // parameter pool that end on the module come too, and each written pair
    // is checked against and appended to written (owned by the caller).
    void writeParameterLinksOf(std::ostream& stream, Trunel& module, int level, bool deduplicate,
                               std::vector<ParameterLinkPair>* written);
    // The SyncLink of the module, and of every module inside a group.
    void writeSyncLinksOf(std::ostream& stream, Trunel& module, int level);
    // The MIDIFeedback elements of a MIDI device, and of the devices inside a group.
    void writeMIDIFeedbackOf(std::ostream& stream, Trunel& module, int level);
    // The OSCServer elements of the targets to which modules of ids are
    // exported, each listing only those modules.
    void writeOSCServersOf(std::ostream& stream, const std::vector<std::string>& ids, int level);

    // Builds a selection document (its text) into the target group: its
    // modules, groups and adapters with fresh ids where live modules hold
    // theirs, the cables between them (dropping those to the group the
    // selection was copied from when pasted elsewhere), and its parameter
    // links, sync links, MIDI feedback and OSC exports. openEditors (may be
    // null) receives the modules saved with their editor open, unless
    // cloning (a polyphonic module's new voice, which also reads no sync
    // links). single builds at most one module, group or adapter. On true,
    // lastModule (may be null) receives the last one built, when there is
    // one. False, after telling the user, when the text cannot be parsed.
    bool build(const std::string& text, TrunelGroup& target, TrunelContext* instance,
               std::vector<Trunel*>* openEditors, bool cloning, Trunel** lastModule, bool single);
    // The paste form of the parameter-link reader: a link that the pasted
    // module has already is passed over, and refusals are shown.
    void buildSelectionParameterLink(const xercesc::DOMElement* element);

    // --- Reading ---

    // Reads a patch or group file into a new root group: the handle owns it,
    // null after a failure (reported to the log and the user). instance is
    // the running instance's context that every module is initialised with;
    // openEditors (may be null) receives the modules saved with their editor
    // open. Empties the id map and the loaded ids first.
    std::unique_ptr<GroupHandle> load(const std::string& path, TrunelContext* instance,
                                      std::vector<Trunel*>* openEditors);
    // The document from its root element; null unless it is a BoardLayout.
    std::unique_ptr<GroupHandle> build(const xercesc::DOMElement* root);
    // Refuses (DocumentRefused) a document whose modules, each voice of a
    // polyphonic module and the content of each adapter counted, are more
    // than kMaxBuiltModules or hold more than kMaxBuiltBytes as their types
    // declare it; nothing else is built before. The modules a patch load
    // built during the parse count too: that build stops at the bounds.
    void checkModuleCount(const xercesc::DOMElement* root) const;
    // What the children of an element build: the modules, and the memory
    // they hold (kBuiltModuleBytes each and what its type reserves), each
    // counted up to just above its bound.
    struct BuiltSize
    {
        uint64_t modules = 0;
        uint64_t bytes = 0;
        // Element levels from the element to its deepest group built.
        uint64_t groupLevels = 0;
    };
    BuiltSize builtBy(const xercesc::DOMElement* element) const;
    // The refusal of a build whose resident memory grew past the watch's limit.
    static std::string builtTooMuch();
    std::unique_ptr<GroupHandle> buildBoardLayout(const xercesc::DOMElement* element);
    // The document-level attributes a build reads first.
    void readLayoutAttributes(const xercesc::DOMElement* element);
    // One document-level section element; any other element is passed over.
    void buildLayoutSection(const xercesc::DOMElement* element);
    // One group element and everything inside it. The caller adds the group
    // to the parent (used only for the DSP settings); null when the element
    // cannot be a group (no id).
    TrunelGroup* buildTrunelGroup(const xercesc::DOMElement* element, TrunelGroup* parent);
    // The group of a group element with the element's attributes, before
    // any child; null when the element has no id.
    std::unique_ptr<TrunelGroup> makeGroup(const xercesc::DOMElement* element, TrunelGroup* parent);
    // The Channel elements of a group element, in document order.
    void buildGroupChannels(TrunelGroup& group, const std::vector<const xercesc::DOMElement*>& channels);
    // The id a module of the document got in this load: the id map's entry,
    // else the id unchanged.
    std::string translateId(const std::string& id) const;
    // A Link element into a link record, both ids translated.
    void readLink(const xercesc::DOMElement* element, TrunelLink& link);
    // The same with the ids as the document names them.
    void readLinkEnds(const xercesc::DOMElement* element, TrunelLink& link) const;
    // What the build of a group takes from its child elements, each kind
    // in document order: the contents (module, cable, group, adapter,
    // exported parameter) with a cable's ends and a module's attributes, and
    // the channel, setting, presets and editor elements. The parse reads
    // them while each element is in the caches (in a large document it has
    // left them by the time its group is built); a walk over the children
    // reads them when the parse did not.
    struct ModuleAttributes
    {
        bool hasType = false;
        bool hasId = false;
        bool hasMode = false;
        std::string type;
        std::string id;
        std::string mode;
        std::string displayName;
    };
    struct GroupContent
    {
        const xercesc::DOMElement* element;
        Name kind;
        // The cable's or the module's place in its list.
        uint32_t index;
    };
    struct GroupChildren
    {
        std::vector<GroupContent> contents;
        std::vector<TrunelLink> cables;
        std::vector<ModuleAttributes> modules;
        std::vector<const xercesc::DOMElement*> channels;
        std::vector<const xercesc::DOMElement*> settings;
        std::vector<const xercesc::DOMElement*> presets;
        std::vector<const xercesc::DOMElement*> editors;
    };
    void readModuleAttributes(const xercesc::DOMElement* element, ModuleAttributes& attributes) const;
    // Adds one child of a group element; elements of no kind are left out.
    void addGroupChild(GroupChildren& into, const xercesc::DOMElement& child) const;
    // The parse's call for each element it built.
    void readChildAhead(const xercesc::DOMElement& element);
    // The parse's call for each element it completed: true when the element
    // is used up and leaves the document. A patch load builds the modules at
    // the head of its root group here, each as its element ends, and lets
    // go of their elements and of every cable's, so the document is never
    // held whole.
    bool readChildEnded(const xercesc::DOMElement& element);
    // A group element's children, as the parse read them or by a walk.
    GroupChildren takeGroupChildren(const xercesc::DOMElement* group);
    void forgetChildrenAhead();
    // Which of the group contents other than a module or a cable an element
    // name is; NameCount for none.
    Name contentKind(const XMLCh* name) const;

    // A module element: the module (not yet in a group), or null when none
    // could be made. parent only chooses the DSP settings.
    // `attributes`, when given, are the element's as read before.
    Trunel* buildTrunel(const xercesc::DOMElement* element, TrunelGroup* parent,
                        const ModuleAttributes* attributes = nullptr);
    // The adapters add themselves to the parent group; null when no wrapped
    // group could be built.
    Trunel* buildDSPAdapter(const xercesc::DOMElement* element, TrunelGroup& parent);
    Trunel* buildPolyphonyAdapter(const xercesc::DOMElement* element, TrunelGroup& parent);
    // A Gui element: the editor window's rectangle, and the module joins
    // openEditors when the editor was shown.
    void buildGUIForTrunel(Trunel& module, const xercesc::DOMElement* element);
    void buildChannelConfig(UnknownTrunel& module, const xercesc::DOMElement* element);
    // "process" 0, "mute" 1, "passthrough" and "bypass" 2; any other word 0.
    static int32_t readProcessingMode(const std::string& word);
    // The Parameter, CustomData and Geometry children of a module or group.
    void setParams(Trunel& module, const xercesc::DOMElement* element);

    // Section readers: the document-level sections and their children.
    // Each acts on the live objects at once and reports its own failures.
    void buildMediaPool(const xercesc::DOMElement* element);
    void buildParameterLink(const xercesc::DOMElement* element);
    void buildSyncLink(const xercesc::DOMElement* element);
    void buildSelectionSyncLink(const xercesc::DOMElement* element);
    void buildMIDIFeedback(const xercesc::DOMElement* element);
    void buildOSCServer(const xercesc::DOMElement* element);
    void buildMPAssign(const xercesc::DOMElement* element);
    // End of section readers.

    // The reading state of the last load.
    const std::map<std::string, std::string>& getIdMap() const { return idMap; }
    const std::pmr::unordered_set<std::string>& getLoadedIds() const { return loadedIds; }
    double getScaleFactor() const { return scaleFactor; }
    // Records a document id that had to change in this load.
    void mapId(const std::string& documentId, const std::string& newId) { idMap[documentId] = newId; }

    static void writeIndent(std::ostream& stream, int level);
    // The indent and "<name", for the attributes to follow.
    static void openElement(std::ostream& stream, int level, const char* name);
    // The indent, "</name>" and the line's end.
    static void closeElement(std::ostream& stream, int level, const char* name);
    // "process", "mute", "passthrough"; empty for any other mode.
    static const char* processingModeWord(int32_t mode);
    // The "real" form: "%g" with six significant digits, always with a point.
    static std::string realText(double value);

    const ParserString& nameOf(Name name) const { return names[name]; }

    // The most voices, and the most channels of one kind and direction, that
    // a document may ask for; larger counts are cut to these.
    static constexpr uint32_t kMaxVoices = 256;
    static constexpr uint32_t kMaxChannels = 1024;
    // The sample-rate multipliers a DSP adapter accepts.
    static constexpr double kMinSampleRateMultiplier = 1.0 / 64.0;
    static constexpr double kMaxSampleRateMultiplier = 64.0;

protected:
    // Whether the module counts as inside root for the section filter.
    bool isInside(TrunelGroup& root, Trunel* module, bool voiceRule) const;
    // Whether a parameter link is written.
    bool isWrittenLink(TrunelGroup& root, Parameter* producer, Parameter* listener, bool voiceRule) const;
    void writeGui(std::ostream& stream, Trunel& module, int level);
    void writeGeometry(std::ostream& stream, float x, float y, float w, float h, int level);
    void writePlainTrunel(std::ostream& stream, Trunel& module, int level);
    // A child of a group, by its kind.
    void writeChild(std::ostream& stream, Trunel& module, int level);

    // The module a section reader binds to: a module this load built, or,
    // while a selection is pasted, any live module. Null when there is none.
    Trunel* findSectionModule(const std::string& id) const;
    // The "source" and "destination" attributes of a section element and
    // the modules they name (null where there is none); false, and logged,
    // when an attribute is missing.
    struct SectionEnds
    {
        std::string sourceId;
        std::string destinationId;
        Trunel* source = nullptr;
        Trunel* destination = nullptr;
    };
    bool readSectionEnds(const xercesc::DOMElement* element, SectionEnds& ends) const;

    // Names only the readers compare with.
    enum ReadName
    {
        ReadBoardLayout,
        ReadOffline,
        ReadScaleFactor,
        ReadZoom,
        ReadAuthor,
        ReadDisplayPath,
        ReadVersion,
        ReadSource,
        ReadParam,
        ReadGUI,
        ReadCustomData,
        ReadParameter,
        ReadPolyphony,
        ReadRetrigger,
        ReadNoteProtection,
        ReadStealingPriority,
        ReadSampleRateMultiplier,
        ReadHidden,
        ReadGeneric,
        ReadNumSampleIn,
        ReadNumSampleOut,
        ReadNumMidiIn,
        ReadNumMidiOut,
        ReadNumFreqIn,
        ReadNumFreqOut,
        ReadNumMagIn,
        ReadNumMagOut,
        ReadNameCount
    };

    // Reading helpers.
    bool hasAttribute(const xercesc::DOMElement* element, const ParserString& name) const;
    std::string attributeText(const xercesc::DOMElement* element, const ParserString& name) const;
    bool hasAttribute(const xercesc::DOMElement* element, Name name) const
    {
        return hasAttribute(element, names[name]);
    }
    std::string attributeText(const xercesc::DOMElement* element, Name name) const
    {
        return attributeText(element, names[name]);
    }
    bool hasAttribute(const xercesc::DOMElement* element, ReadName name) const
    {
        return hasAttribute(element, readNames[name]);
    }
    std::string attributeText(const xercesc::DOMElement* element, ReadName name) const
    {
        return attributeText(element, readNames[name]);
    }
    // A cable of a group element as readLinkEnds read it (the ids are
    // translated here), and an exported parameter of a group element.
    void buildGroupLink(TrunelGroup& group, TrunelLink link);
    void buildVirtualParameter(TrunelGroup& group, const xercesc::DOMElement* element);
    // One Parameter child. With `deferred`, an element whose id the module
    // does not have yet is kept there instead of being applied.
    void applyParameter(Trunel& module, const xercesc::DOMElement* element,
                        std::vector<const xercesc::DOMElement*>* deferred);
    void applyGeometry(Trunel& module, const xercesc::DOMElement* element);
    void applyParams(Trunel& module, const xercesc::DOMElement* element,
                     std::vector<const xercesc::DOMElement*>* deferred);
    // One Parameter, CustomData or Geometry child; any other element is passed over.
    void applySetting(Trunel& module, const xercesc::DOMElement* element,
                      std::vector<const xercesc::DOMElement*>* deferred);
    // An unsigned count of a ChannelConfig element, cut to kMaxChannels.
    uint32_t readChannelCount(const xercesc::DOMElement* element, ReadName name) const;
    // The last TrunelGroup child of an adapter element, built without parent.
    TrunelGroup* buildWrappedGroup(const xercesc::DOMElement* element);
    // The DSP settings for a module of the parent group.
    DSPInfo* settingsFor(TrunelGroup* parent) const;

    std::array<ParserString, ReadNameCount> readNames;
    bool recordEditorStates = true;
    // Set while a selection document is built.
    bool pastingSelection = false;
    // The unique ids of the modules the current load built, their nodes
    // kept together.
    NodePool loadedIdRoom;
    std::pmr::unordered_set<std::string> loadedIds{&loadedIdRoom};
    // The children of group elements read during the parse, until their
    // group is built; the last parent is kept at hand (null children: not a
    // group).
    std::unordered_map<const xercesc::DOMNode*, GroupChildren> childrenAhead;
    const xercesc::DOMNode* lastParent = nullptr;
    GroupChildren* lastChildren = nullptr;
    // The root group while a patch load builds its head during the parse:
    // its element, the group once begun, how many of its channels and
    // settings are applied, and the values that wait for exported
    // parameters; the contents built leave its children's lists. The
    // sections before the group are built when it begins.
    struct StreamedGroup
    {
        const xercesc::DOMElement* element = nullptr;
        std::unique_ptr<TrunelGroup> group;
        // The group's id as the document names it.
        std::string documentId;
        size_t appliedChannels = 0;
        size_t appliedSettings = 0;
        std::vector<const xercesc::DOMElement*> deferred;
        // A content other than a module or cable came first, or a bound was
        // reached: the rest is built from the document after the parse.
        bool stopped = false;
        // Builds one content; what it throws is kept for the load to throw
        // again, and the parse ends.
        template <typename Build> void run(const Build& build, std::exception_ptr& failure)
        {
            try
            {
                build();
            }
            catch (...)
            {
                failure = std::current_exception();
                stopped = true;
                throw std::runtime_error("A module failed while the document was read.");
            }
        }
    };
    bool streamsModules = false;
    StreamedGroup streamed;
    // What the modules built during the parse count towards the bounds.
    BuiltSize streamedSize;
    // The exception a module threw during the parse, thrown again after it.
    std::exception_ptr streamFailure;
    // The parse of the running load, while it runs.
    DocumentParser* activeParser = nullptr;
    // The node an element began in: its parent, or for a module built
    // apart, the group element.
    const xercesc::DOMNode* parentOf(const xercesc::DOMElement& element) const;
    // Whether an element about to begin in parent is built apart: a cable
    // of a group read ahead, or the root group's next content while its
    // head is built during the parse.
    bool separatesElement(const xercesc::DOMElement& parent, const XMLCh* name);
    // Begins the streamed group and builds the module of the element.
    void streamModule(const xercesc::DOMElement& element, GroupChildren& children);
    void forgetStreamed();
    // The group being saved, between the start and the end of save.
    TrunelGroup* saveRoot = nullptr;
    // Id in the document to the new unique id of a module that got one while loading.
    std::map<std::string, std::string> idMap;
    // The caller's list of modules whose editors a load opens.
    std::vector<Trunel*>* openEditors = nullptr;
    TrunelContext* instance = nullptr;
    double scaleFactor = -1.0;
    std::array<ParserString, NameCount> names;
    bool wholeDocument = true;
    // Scratch text of the reader.
    std::string customDataText;
};

} // namespace zentor
