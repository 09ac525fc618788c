// The patch reader: file load, root check, document dispatch, the recursive
// group builder with channels, cables and exported parameters, and the id
// translation that every reader of one load shares.
//
// A load builds a root group that nothing else sees until the caller takes
// it, so a failure part-way (an exception out of a module or a nested
// document, a fault the parse finds after modules were built) deletes
// everything built so far; the sections that act on live objects (parameter
// links, sync links, ...) are not undone.
//
// A patch load builds the head of its root group while the document is
// parsed: each module element is built apart from the document and freed
// once its module is made, each cable between two of its modules is made as
// it is read, and every cable leaves the document as it is read, so the
// document is never held whole. Once another content comes (a group, an
// adapter, a cable to the group's own channels, an exported parameter), the
// rest of the group is built after the parse, in document order, as any
// group is.

#include "serialization/XMLSerializer.h"

#include "engine_records/TrunelContext.h"
#include "factory/Factory.h"
#include "foundation/Log.h"
#include "foundation/ResidentGrowth.h"
#include "foundation/TextConversions.h"
#include "model/groups/TrunelGroup.h"
#include "model/module/TrunelLink.h"
#include "model/parameters/Parameter.h"
#include "model/parameters/ParameterPool.h"
#include "model/parameters/VirtualParameter.h"
#include "serialization/DOMElements.h"
#include "serialization/DocumentParser.h"
#include "serialization/LoadPrompt.h"
#include "serialization/PatchServices.h"
#include "serialization/ReadLimits.h"

#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMException.hpp>
#include <xercesc/dom/DOMNode.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <new>
#include <utility>

namespace zentor
{

namespace
{

// Shared by both out-of-memory handlers of load, the one for the Xerces exception and the one for
// the standard one.
const char kReadOutOfMemory[] = "There is not enough memory to build the document.";
// makeGroup clamps a stored zoom to this range: 0.1 becomes 0.25 and 250 becomes 100.
constexpr double kMinZoom = 0.25;
constexpr double kMaxZoom = 100.0;

// The control kinds of an exported parameter by their words, exact case.
struct GuiWord
{
    const char* word;
    int32_t kind;
};

// guiKindOfWord takes the first entry whose word matches, so each word must stay unique here.
constexpr GuiWord kGuiWords[] = {
    {"nogui", GuiType::NoGui},
    {"slider", GuiType::Slider},
    {"checkbox", GuiType::Checkbox},
    {"choice", GuiType::Choice},
    {"textbox", GuiType::Textbox},
    {"textarea", GuiType::Textarea},
    {"button", GuiType::Button},
    {"label", GuiType::Label},
    {"led", GuiType::Led},
    {"largelabel", GuiType::LargeLabel},
    {"knob", GuiType::Knob},
    {"verticalslider", GuiType::VerticalSlider},
    {"gateled", GuiType::GateLed},
    {"switchbutton", GuiType::SwitchButton},
    {"mediumlabel", GuiType::MediumLabel},
    {"slidernotext", GuiType::SliderNoText},
};

// Any word outside the table, "Slider" with a capital included, gives NoGui and is not reported.
int32_t guiKindOfWord(const std::string& word)
{
    for (const GuiWord& entry : kGuiWords)
        if (word == entry.word)
            return entry.kind;
    return GuiType::NoGui;
}

// Reads the leading digits and stops at the first other character, so "3.1" gives 3 and a text
// without digits gives 0.
uint16_t versionPart(const std::string& text)
{
    return static_cast<uint16_t>(std::strtoul(text.c_str(), nullptr, 10));
}

} // namespace

bool XMLSerializer::hasAttribute(const xercesc::DOMElement* element, const ParserString& name) const
{
    return element->hasAttribute(name.c_str());
}

// An absent attribute reads as an empty string, the same as one present but empty. Callers that
// must tell the two apart ask hasAttribute first.
std::string XMLSerializer::attributeText(const xercesc::DOMElement* element, const ParserString& name) const
{
    return fromParserString(element->getAttribute(name.c_str()));
}

// An id without an entry comes back unchanged, so callers may pass any id of the document. An
// entry exists only once the renamed holder was made, so the answer for one id can change as the
// load goes on.
std::string XMLSerializer::translateId(const std::string& id) const
{
    const auto found = idMap.find(id);
    return found == idMap.end() ? id : found->second;
}

// Runs the parse with the three hooks below, then build for whatever the hooks left over. A
// refused document or a lack of memory is shown to the user and gives null; any other exception
// reaches the caller after the load's state is dropped.
std::unique_ptr<GroupHandle> XMLSerializer::load(const std::string& path, TrunelContext* context,
                                                 std::vector<Trunel*>* editors)
{
    instance = context;
    openEditors = editors;
    logInfo("--Loading " + path);
    // Both belong to one load. An entry left from an earlier one would send this document's ids to
    // modules of another patch.
    idMap.clear();
    loadedIds.clear();
    forgetChildrenAhead();

    std::unique_ptr<GroupHandle> result;
    forgetStreamed();
    // Has to follow forgetStreamed, which switches it off. While it is off, readChildEnded and
    // separatesElement refuse at once, so nothing is built during a parse.
    streamsModules = true;
    try
    {
        DocumentParser parser(kPatchSchemaName);
        // The hooks work as a set: separatesElement decides from parent and name alone,
        // readChildAhead lists a child under its group, and readChildEnded builds it if it can and
        // tells whether the element is done with.
        parser.watchElements([this](const xercesc::DOMElement& element) { readChildAhead(element); });
        parser.watchEnds([this](const xercesc::DOMElement& element) { return readChildEnded(element); });
        parser.separateElements([this](const xercesc::DOMElement& parent, const XMLCh* name)
                                { return separatesElement(parent, name); });
        // Points at a local of this block, so it must not outlive it. The ways out below run
        // forgetStreamed, which clears it.
        activeParser = &parser;
        droppedPresets.clear();
        // The modules built during the parse count as built.
        ResidentGrowthWatch watch(kMaxBuiltBytes);
        parser.parseFile(path);
        logInfo("XMLSerializer::load Building DOC in");
        result = build(parser.getDocumentElement());
        // Past the limit buildTrunelGroup returns null instead of building, so the result may lack
        // groups. It is deleted and the document refused rather than handed out incomplete.
        if (ResidentGrowthWatch::over())
        {
            result.reset();
            throw DocumentRefused(builtTooMuch());
        }
        logInfo("XMLSerializer::load Building DOC out");
        tellDroppedPresets();
    }
    catch (const DocumentRefused& refusal)
    {
        result.reset();
        // Set when streamed.run met an exception while building a module or a cable during the
        // parse. It takes precedence over the refusal, which would otherwise be reported as a
        // fault of the document.
        if (streamFailure)
        {
            // A module's own exception leaves as it would from the build.
            const std::exception_ptr failure = streamFailure;
            // The local copy above keeps the exception alive, since forgetStreamed clears
            // streamFailure.
            forgetStreamed();
            forgetChildrenAhead();
            std::rethrow_exception(failure);
        }
        showError(loadFailureReport(path, refusal.what()));
    }
    catch (const xercesc::OutOfMemoryException&)
    {
        result.reset();
        showError(loadFailureReport(path, kReadOutOfMemory));
    }
    catch (const std::bad_alloc&)
    {
        result.reset();
        showError(loadFailureReport(path, kReadOutOfMemory));
    }
    catch (...)
    {
        forgetStreamed();
        forgetChildrenAhead();
        throw;
    }
    // Reached after a reported failure too. If the parse stopped half-way, the root group begun by
    // streamModule is still held in streamed and is deleted here.
    forgetStreamed();
    forgetChildrenAhead();
    logInfo("--Loading " + path + " done!");
    return result;
}

// Counts what the children of an element would build, without the element itself; the caller adds
// that. A group with two modules and an inner group of three gives 2 + 1 + 3 = 6 modules and one
// group level.
XMLSerializer::BuiltSize XMLSerializer::builtBy(const xercesc::DOMElement* element) const
{
    // Sums saturate just above the bounds; the depth is the parser's bound.
    constexpr uint64_t kModulesAbove = kMaxBuiltModules + 1;
    constexpr uint64_t kBytesAbove = kMaxBuiltBytes + 1;
    const auto add = [&](BuiltSize& total, const BuiltSize& more, uint64_t times)
    {
        // Clamping the product and then the sum keeps a total at one above its bound at most,
        // which is enough for checkModuleCount to see it as exceeded.
        total.modules =
            std::min(kModulesAbove, total.modules + std::min(kModulesAbove, more.modules * times));
        total.bytes = std::min(kBytesAbove, total.bytes + std::min(kBytesAbove, more.bytes * times));
    };
    // Without a factory a module counts with the flat kBuiltModuleBytes alone.
    const Factory* factory = Singleton<Factory>::exists() ? &Factory::instance() : nullptr;
    const BuiltSize one{1, kBuiltModuleBytes};
    BuiltSize total;
    // Stops as soon as a total is past its bound. The group levels may then be incomplete, but the
    // document is refused for its modules or bytes anyway.
    for (const xercesc::DOMNode* node = element->getFirstChild();
         node != nullptr && total.modules < kModulesAbove && total.bytes < kBytesAbove;
         node = node->getNextSibling())
    {
        const xercesc::DOMElement* child = asElement(node);
        if (child == nullptr)
            continue;
        if (named(child, names[NameTrunel]))
        {
            BuiltSize module = one;
            if (factory != nullptr)
                module.bytes +=
                    std::min(kBytesAbove, factory->reservedBytesOf(attributeText(child, NameType)));
            add(total, module, 1);
        }
        else if (named(child, names[NameTrunelGroup]))
        {
            // The inner group counts as one module itself, and its contents are added on top.
            const BuiltSize inner = builtBy(child);
            add(total, one, 1);
            add(total, inner, 1);
            total.groupLevels = std::max(total.groupLevels, 1 + inner.groupLevels);
        }
        else if (named(child, names[NameDSPAdapter]) || named(child, names[NamePolyphonyAdapter]))
        {
            // The adapter builds its last group; a polyphonic module one
            // copy of it per voice besides the first.
            const xercesc::DOMElement* last = nullptr;
            for (const xercesc::DOMNode* inner = child->getFirstChild(); inner != nullptr;
                 inner = inner->getNextSibling())
                if (const xercesc::DOMElement* group = asElement(inner); named(group, names[NameTrunelGroup]))
                    last = group;
            // Stays empty for an adapter without a group, which then counts as a single module.
            BuiltSize voice;
            if (last != nullptr)
            {
                const BuiltSize inner = builtBy(last);
                voice = one;
                add(voice, inner, 1);
                // An adapter adds two levels, one for itself and one for the group inside it.
                total.groupLevels = std::max(total.groupLevels, 2 + inner.groupLevels);
            }
            uint64_t copies = 1;
            if (named(child, names[NamePolyphonyAdapter]))
            {
                // A missing or unreadable polyphony reads as 0 and is clamped to 1. With polyphony
                // 4 and a group of three modules there are 5 copies of 1 + 3, so with the adapter
                // itself 1 + 5 * 4 = 21 modules; a DSP adapter around the same group counts 1 + 4
                // = 5.
                const long polyphony = std::strtol(attributeText(child, ReadPolyphony).c_str(), nullptr, 10);
                copies = 1 + uint64_t(std::clamp<long>(polyphony, 1, long(kMaxVoices)));
            }
            add(total, one, 1);
            add(total, voice, copies);
        }
    }
    return total;
}

// The shift by 20 turns bytes into MiB.
std::string XMLSerializer::builtTooMuch()
{
    return "The document's modules took more than " + std::to_string(ResidentGrowthWatch::limit() >> 20) +
           " MiB of memory while they were built, the most a patch may hold.";
}

// Refuses a document by throwing DocumentRefused, before build makes anything from what is left of
// it.
void XMLSerializer::checkModuleCount(const xercesc::DOMElement* root) const
{
    if (root == nullptr)
        return;
    BuiltSize size = builtBy(root);
    // Modules built during the parse have left the document, so builtBy can't find them. Without
    // this a patch could pass the bound by the number already built.
    size.modules += streamedSize.modules;
    size.bytes += streamedSize.bytes;
    // builtBy starts at the document element, so the root group is a level already and one more is
    // added: a root group holding one nested group counts as 3.
    if (1 + size.groupLevels > kMaxGroupDepth)
        throw DocumentRefused("The document nests groups deeper than " + std::to_string(kMaxGroupDepth) +
                              " levels.");
    if (size.modules > kMaxBuiltModules)
        throw DocumentRefused(
            "The document would build more than " + std::to_string(kMaxBuiltModules) +
            " modules (each voice of a polyphonic module counted), the most a patch may have.");
    if (size.bytes > kMaxBuiltBytes)
        throw DocumentRefused("The document would build modules that hold more than " +
                              std::to_string(kMaxBuiltBytes >> 20) +
                              " MiB of memory (each voice of a polyphonic module counted), the most a "
                              "patch may hold.");
}

// The check has to come first, because it is what keeps an oversized document from being built. A
// document element other than the board layout is only logged and gives null.
std::unique_ptr<GroupHandle> XMLSerializer::build(const xercesc::DOMElement* root)
{
    logInfo("XMLSerializer::build in");
    checkModuleCount(root);
    std::unique_ptr<GroupHandle> result;
    if (named(root, readNames[ReadBoardLayout]))
        result = buildBoardLayout(root);
    else
        logError("ERROR: no boardLayout??");
    logInfo("XMLSerializer::build out");
    return result;
}

// An absent or unreadable factor leaves scaleFactor as it was.
void XMLSerializer::readLayoutAttributes(const xercesc::DOMElement* element)
{
    if (hasAttribute(element, ReadScaleFactor))
    {
        double value = 0.0;
        if (ZStringToDouble(attributeText(element, ReadScaleFactor), &value))
            scaleFactor = value;
    }
    logInfoLine() << "read ScaleFactor " << scaleFactor;
}

// Sections with other names are passed over. Each section must come here once per load:
// streamModule sends those before the root group if it began that group, and buildBoardLayout
// sends the rest.
void XMLSerializer::buildLayoutSection(const xercesc::DOMElement* child)
{
    if (named(child, names[NameMediaPool]))
        buildMediaPool(child);
    else if (named(child, names[NameParameterLink]))
        buildParameterLink(child);
    else if (named(child, names[NameSyncLink]))
        buildSyncLink(child);
    else if (named(child, names[NameMIDIFeedback]))
        buildMIDIFeedback(child);
    else if (named(child, names[NameOSCServer]))
        buildOSCServer(child);
    else if (named(child, names[NameMPAssign]))
        buildMPAssign(child);
}

std::unique_ptr<GroupHandle> XMLSerializer::buildBoardLayout(const xercesc::DOMElement* element)
{
    const bool offline = attributeText(element, ReadOffline) == "true";
    // A group begun during the parse read the attributes and built the
    // sections before it then.
    const bool begun = streamed.group != nullptr;
    // The flag is taken before the loop because buildTrunelGroup moves streamed.group out. Testing
    // the pointer later would make a begun load look like a fresh one.
    if (!begun)
        readLayoutAttributes(element);

    std::unique_ptr<GroupHandle> result;
    // Matters only for a begun group: sections before the root group were built by streamModule
    // and are skipped, those after it are built here.
    bool passedRoot = false;
    for (const xercesc::DOMNode* node = element->getFirstChild(); node != nullptr;
         node = node->getNextSibling())
    {
        const xercesc::DOMElement* child = asElement(node);
        if (child == nullptr)
            continue;
        if (named(child, names[NameTrunelGroup]))
        {
            passedRoot = true;
            // A second root group would have no owner; only the first is read.
            if (result)
            {
                logError(
                    "XMLSerializer: more than one TrunelGroup in the document, only the first one is read");
                continue;
            }
            if (TrunelGroup* group = buildTrunelGroup(child, nullptr))
                result = std::make_unique<GroupHandle>(group);
        }
        else if (!begun || passedRoot)
            buildLayoutSection(child);
    }

    // Comes after the sections and groups, and only for a whole document loaded into a context; a
    // partial read leaves the offline state alone.
    PatchInstance* services = getPatchServices().instance;
    if (instance != nullptr && wholeDocument && services != nullptr)
        services->setOffline(*instance, offline);
    return result;
}

// The nearest settings win: those of the parent group, then those of the context, else null.
DSPInfo* XMLSerializer::settingsFor(TrunelGroup* parent) const
{
    if (parent != nullptr && parent->getDSPInfo() != nullptr)
        return parent->getDSPInfo();
    return instance != nullptr ? instance->getDSPInfo() : nullptr;
}

// Makes the group with its own attributes but without channels, settings or contents. It gives
// null only for a group without an id, a case readChildEnded rules out before it lets streamModule
// call this.
std::unique_ptr<TrunelGroup> XMLSerializer::makeGroup(const xercesc::DOMElement* element, TrunelGroup* parent)
{
    if (!hasAttribute(element, NameId))
    {
        logError("buildTrunelGroup - a group without id is passed over");
        return nullptr;
    }
    // Kept beside the id the group ends up with, because cables and exported parameters in the
    // document go on naming this one.
    const std::string documentId = attributeText(element, NameId);

    auto group = std::make_unique<TrunelGroup>(parent);
    group->init(instance, settingsFor(parent));

    std::string id = documentId;
    // The id can be held by a live module, for example when the same patch is loaded twice. The
    // new group gives way and the holder keeps its id.
    const Trunel* holder = Trunel::findTrunelById(id);
    if (holder != nullptr && holder != group.get())
    {
        Trunel::generateUniqueId(id);
        // If "g1" is taken, the group gets a fresh id and translateId("g1") returns that one from
        // here on. Without the entry, cables to "g1" would be sought under the id of the other
        // holder.
        idMap[documentId] = id;
    }
    group->setUID(id);
    // buildVirtualParameter and buildGroupLink accept an id found here as one of this load.
    loadedIds.insert(id);

    // A group without a stated mode is read as "process".
    const std::string mode =
        hasAttribute(element, NameProcessingMode) ? attributeText(element, NameProcessingMode) : "process";
    group->setMode(readProcessingMode(mode), false);
    if (hasAttribute(element, NameDisplayName))
        group->setName(attributeText(element, NameDisplayName));
    if (hasAttribute(element, ReadZoom))
    {
        // An unreadable zoom falls back to 1.0, while an absent one leaves the group's own value.
        double zoom = 0.0;
        if (ZStringToDouble(attributeText(element, ReadZoom), &zoom))
        {
            // Zooming out stops at the smallest zoom; a larger zoom than any
            // view can use is damage.
            const double bounded = std::clamp(zoom, kMinZoom, kMaxZoom);
            if (bounded != zoom)
                logErrorLine() << "XML zoom " << zoom << " is out of range, using " << bounded;
            group->setZoom(bounded);
        }
        else
        {
            logError("XML zoom decoding error");
            group->setZoom(1.0);
        }
    }
    if (hasAttribute(element, NameType))
        group->setTypeId(attributeText(element, NameType));
    if (hasAttribute(element, ReadAuthor))
        group->setAuthor(attributeText(element, ReadAuthor));
    if (hasAttribute(element, ReadDisplayPath))
        group->setDisplayPath(attributeText(element, ReadDisplayPath));
    if (hasAttribute(element, ReadVersion))
    {
        const std::string version = attributeText(element, ReadVersion);
        // "2.15" gives the parts 2 and 15, and "2.3.1" gives 2 and 3. A version without a point is
        // passed over and the group keeps its own.
        const size_t point = version.find('.');
        if (point != std::string::npos)
            group->setVersion(versionPart(version.substr(0, point)), versionPart(version.substr(point + 1)));
    }
    return group;
}

// Builds in a fixed order: channels, settings, contents, held-back parameters, presets, editors.
// The caller owns the returned group. Null means a group without an id, or memory past the limit.
TrunelGroup* XMLSerializer::buildTrunelGroup(const xercesc::DOMElement* element, TrunelGroup* parent)
{
    // Ends the recursion early once memory runs over; load tests the same watch after the build
    // and refuses the document.
    if (ResidentGrowthWatch::over())
        return nullptr;
    // The root group whose head the parse built goes on where it stopped.
    const bool begun = streamed.group != nullptr && element == streamed.element;
    std::unique_ptr<TrunelGroup> group = begun ? std::move(streamed.group) : makeGroup(element, parent);
    if (!group)
        return nullptr;

    // The children by kind, in document order; the contents are built in
    // that order after the group's channels and settings.
    GroupChildren walked = takeGroupChildren(element);

    // setChannels takes totals, so a begun group that declared more channels later gets the whole
    // list again: with 2 applied and 3 read, all 3 are passed.
    if (!begun || walked.channels.size() > streamed.appliedChannels)
        buildGroupChannels(*group, walked.channels);
    // The group's values for its exported parameters wait until those exist.
    std::vector<const xercesc::DOMElement*> deferred;
    // Settings before this index were applied by streamModule. The parameters it held back are
    // taken over, so that they are applied below with the others.
    size_t firstSetting = 0;
    if (begun)
    {
        deferred = std::move(streamed.deferred);
        firstSetting = streamed.appliedSettings;
    }
    for (size_t i = firstSetting; i < walked.settings.size(); ++i)
        applySetting(*group, walked.settings[i], &deferred);

    // Document order matters: a cable is made only if both its ends exist by then, and one that
    // comes before its module is logged and left out.
    for (const GroupContent& content : walked.contents)
    {
        const xercesc::DOMElement* child = content.element;
        const Name kind = content.kind;
        if (kind == NameTrunel)
        {
            // The pointer keeps the module until addTrunel accepts it, so a module the group turns
            // down is deleted here. The attributes come from the record made when the element was
            // listed.
            std::unique_ptr<Trunel> module(buildTrunel(child, group.get(), &walked.modules[content.index]));
            if (module && group->addTrunel(module.get()))
                module.release();
        }
        else if (kind == NameLink)
            buildGroupLink(*group, std::move(walked.cables[content.index]));
        else if (kind == NameTrunelGroup)
        {
            std::unique_ptr<TrunelGroup> inner(buildTrunelGroup(child, group.get()));
            if (inner && group->addTrunel(inner.get()))
                inner.release();
        }
        else if (kind == NameDSPAdapter)
            buildDSPAdapter(child, *group);
        else if (kind == NamePolyphonyAdapter)
            buildPolyphonyAdapter(child, *group);
        else if (kind == NameVirtualParameter)
            buildVirtualParameter(*group, child);
    }

    // The contents, and with them the exported parameters, exist now. The null list means that
    // nothing is held back a second time.
    for (const xercesc::DOMElement* parameter : deferred)
        applyParameter(*group, parameter, nullptr);

    // Follows the parameters, so a selected preset is applied over the values read above, not
    // under them.
    for (const xercesc::DOMElement* child : walked.presets)
    {
        loadPresetsCompressed(child, *group);
        group->selectLoadedPreset();
    }

    // Editors come last, when the group's modules, parameters and presets are in place.
    for (const xercesc::DOMElement* child : walked.editors)
        buildGUIForTrunel(*group, child);

    // The id the group holds at the end of its build; adding one that is there already changes
    // nothing.
    loadedIds.insert(group->getUID());
    return group.release();
}

// Counts the channels and collects their names in one pass, then sets the totals and names the
// channels by position. Two "samples" inputs and one "midi" output end in setChannels(2, 0, 0, 1,
// 0, 0, 0, 0).
void XMLSerializer::buildGroupChannels(TrunelGroup& group,
                                       const std::vector<const xercesc::DOMElement*>& channels)
{
    // Counts by kind (samples, MIDI, frequencies, magnitudes), inputs then outputs.
    int32_t counts[2][4] = {};
    std::vector<std::string> inputNames;
    std::vector<std::string> outputNames;
    for (const xercesc::DOMElement* channel : channels)
    {
        if (!hasAttribute(channel, NameName) || !hasAttribute(channel, NameType) ||
            !hasAttribute(channel, NameDirection))
        {
            logError("buildGroupChannels - a channel without name, type or direction is passed over");
            continue;
        }
        const std::string type = attributeText(channel, NameType);
        // Any direction other than "input" counts as an output, and any type beyond the three
        // tested below as magnitudes.
        const int direction = attributeText(channel, NameDirection) == "input" ? 0 : 1;
        const int kind = type == "samples" ? 0 : type == "midi" ? 1 : type == "frequencies" ? 2 : 3;
        // Tested before counting, so a channel over the limit adds neither a count nor a name. The
        // limit holds for each kind in each direction separately.
        if (counts[direction][kind] >= static_cast<int32_t>(kMaxChannels))
        {
            logErrorLine() << "buildGroupChannels - more than " << kMaxChannels
                           << " channels of one kind, the rest is passed over";
            continue;
        }
        ++counts[direction][kind];
        (direction == 0 ? inputNames : outputNames).push_back(attributeText(channel, NameName));
    }

    group.setChannels(counts[0][0], counts[1][0], counts[0][1], counts[1][1], counts[0][2], counts[1][2],
                      counts[0][3], counts[1][3]);
    // The loops are bounded by the channels the group really has as well as by the names, so
    // neither list is read past its end.
    const size_t inputs = group.getChannelList(ChannelDirectionInput).size();
    for (size_t i = 0; i < inputs && i < inputNames.size(); ++i)
        group.setChannelName(ChannelDirectionInput, static_cast<int32_t>(i), inputNames[i]);
    const size_t outputs = group.getChannelList(ChannelDirectionOutput).size();
    for (size_t i = 0; i < outputs && i < outputNames.size(); ++i)
        group.setChannelName(ChannelDirectionOutput, static_cast<int32_t>(i), outputNames[i]);
}

// Leaves the ids as the document writes them. During the parse an id may not have its translation
// yet, and readChildEnded compares these ends with the document's id of the root group. A missing
// channel number reads as 0.
void XMLSerializer::readLinkEnds(const xercesc::DOMElement* element, TrunelLink& link) const
{
    link.sourceId = attributeText(element, NameProducerId);
    link.sourceChannel =
        static_cast<uint32_t>(std::strtol(attributeText(element, NameProducerChannel).c_str(), nullptr, 10));
    link.destinationId = attributeText(element, NameListenerId);
    link.destinationChannel =
        static_cast<uint32_t>(std::strtol(attributeText(element, NameListenerChannel).c_str(), nullptr, 10));
}

// Covers the contents that need no record of their own; addGroupChild tests cables and modules
// before it asks here. NameCount means that the name is not a content.
XMLSerializer::Name XMLSerializer::contentKind(const XMLCh* name) const
{
    for (const Name kind : {NameTrunelGroup, NameDSPAdapter, NamePolyphonyAdapter, NameVirtualParameter})
        if (names[kind] == name)
            return kind;
    return NameCount;
}

// The flags tell an absent attribute from an empty one. The display name has none, so there the
// two are the same.
void XMLSerializer::readModuleAttributes(const xercesc::DOMElement* element,
                                         ModuleAttributes& attributes) const
{
    attributes.hasType = hasAttribute(element, NameType);
    attributes.hasId = hasAttribute(element, NameId);
    attributes.hasMode = hasAttribute(element, NameProcessingMode);
    if (attributes.hasType)
        attributes.type = attributeText(element, NameType);
    if (attributes.hasId)
        attributes.id = attributeText(element, NameId);
    if (attributes.hasMode)
        attributes.mode = attributeText(element, NameProcessingMode);
    attributes.displayName = attributeText(element, NameDisplayName);
}

// Sorts one child into the lists of its group; a name that fits none is ignored. It serves both
// the parse and the walk in takeGroupChildren, so both give the same lists.
void XMLSerializer::addGroupChild(GroupChildren& into, const xercesc::DOMElement& child) const
{
    const XMLCh* name = child.getNodeName();
    if (names[NameLink] == name)
    {
        // The size is taken before the record is added, so it is the index of that record: the
        // first cable gets 0. The two lists must grow and shrink together.
        into.contents.push_back(GroupContent{&child, NameLink, uint32_t(into.cables.size())});
        readLinkEnds(&child, into.cables.emplace_back());
    }
    else if (names[NameTrunel] == name)
    {
        into.contents.push_back(GroupContent{&child, NameTrunel, uint32_t(into.modules.size())});
        readModuleAttributes(&child, into.modules.emplace_back());
    }
    else if (const Name kind = contentKind(name); kind != NameCount)
        into.contents.push_back(GroupContent{&child, kind, 0});
    else if (names[NameChannel] == name)
        into.channels.push_back(&child);
    else if (readNames[ReadParameter] == name || readNames[ReadCustomData] == name ||
             names[NameGeometry] == name)
        into.settings.push_back(&child);
    else if (names[NamePresets] == name)
        into.presets.push_back(&child);
    else if (names[NameGui] == name)
        into.editors.push_back(&child);
}

// During the parse an element built apart has no parent in the document, so the parser is asked.
const xercesc::DOMNode* XMLSerializer::parentOf(const xercesc::DOMElement& element) const
{
    return activeParser != nullptr ? activeParser->parentOf(element) : element.getParentNode();
}

// Must agree with readChildEnded. A module is separated only if it would be the sole unbuilt
// content of the root group, because a separated element is not there for the build after the
// parse.
bool XMLSerializer::separatesElement(const xercesc::DOMElement& parent, const XMLCh* name)
{
    if (!streamsModules)
        return false;
    const auto found = childrenAhead.find(&parent);
    // A cable of a group whose children are read ahead.
    if (names[NameLink] == name)
        return found != childrenAhead.end();
    if (streamed.stopped || &parent != streamed.element || !(names[NameTrunel] == name))
        return false;
    // The module itself is not listed yet, so an empty list here matches the size of 1 that
    // readChildEnded tests.
    return found == childrenAhead.end() || found->second.contents.empty();
}

void XMLSerializer::readChildAhead(const xercesc::DOMElement& element)
{
    const xercesc::DOMNode* parent = parentOf(element);
    // The first group of the document element is the root group.
    if (streamsModules && streamed.element == nullptr && !streamed.stopped && parent != nullptr &&
        parent->getParentNode() != nullptr &&
        parent->getParentNode()->getNodeType() == xercesc::DOMNode::DOCUMENT_NODE &&
        names[NameTrunelGroup] == element.getNodeName())
    {
        // Under any other document element build makes nothing, so nothing may be built during the
        // parse either.
        if (named(asElement(parent), readNames[ReadBoardLayout]))
            streamed.element = &element;
        else
            streamed.stopped = true;
    }
    // Children of one parent mostly come in a row, so the last lookup is kept. The pointer leads
    // into childrenAhead, and whoever removes entries there has to clear both fields.
    if (parent != lastParent)
    {
        lastParent = parent;
        const bool group = parent != nullptr && parent->getNodeType() == xercesc::DOMNode::ELEMENT_NODE &&
                           names[NameTrunelGroup] == parent->getNodeName();
        lastChildren = group ? &childrenAhead[parent] : nullptr;
    }
    if (lastChildren != nullptr)
        addGroupChild(*lastChildren, element);
}

// Returns true when the element is no longer needed, because it was built or its record holds all
// that is left to know. False leaves it to the build after the parse.
bool XMLSerializer::readChildEnded(const xercesc::DOMElement& element)
{
    if (!streamsModules)
        return false;
    const xercesc::DOMNode* parent = parentOf(element);
    // A nested element may have moved the remembered parent on, so the map is searched then,
    // without adding an entry.
    GroupChildren* found = parent == lastParent ? lastChildren : nullptr;
    if (found == nullptr)
    {
        const auto entry = childrenAhead.find(parent);
        if (entry == childrenAhead.end())
            return false;
        found = &entry->second;
    }
    GroupChildren& children = *found;
    // A content is the last one its group read as it ended; the name tells
    // it from another element at the address of one taken out before.
    if (children.contents.empty() || children.contents.back().element != &element)
        return false;
    const Name kind = children.contents.back().kind;
    if (!(names[kind] == element.getNodeName()))
        return false;
    // The root group's contents are built here while every one before them
    // was; a built content leaves the lists.
    const bool next = parent == streamed.element && !streamed.stopped && children.contents.size() == 1;
    // A cable was read into its record as it began; once its group is
    // begun, one between two of its modules is made at once (one to the
    // group's own channels waits for the channels the rest of the group
    // may declare).
    if (kind == NameLink)
    {
        const TrunelLink& cable = children.cables.back();
        // Both ids are compared as written in the document, where the group's own id as an end
        // means one of its own channels.
        const bool between = streamed.group && cable.sourceId != streamed.documentId &&
                             cable.destinationId != streamed.documentId;
        // If an earlier content still waits, this cable waits behind it, which keeps the document
        // order.
        if (next && between)
        {
            streamed.run([&] { buildGroupLink(*streamed.group, std::move(children.cables.back())); },
                         streamFailure);
            // Removed only after the cable was made from it, and from both lists, so that later
            // indices still match.
            children.cables.pop_back();
            children.contents.pop_back();
        }
        // Also for a cable that waits. Its element may be gone by the time the group is built, so
        // the element pointer in its content must not be followed; buildTrunelGroup uses the
        // record alone.
        return true;
    }
    if (kind != NameTrunel || parent != streamed.element || streamed.stopped)
        return false;
    // A content that waits ends the streaming here: after a cable to the group's own channels the
    // list holds two entries, so the next module and all contents after it are left to the build.
    // A root group without an id must stop too, since makeGroup would give streamModule no group.
    if (!next || !hasAttribute(streamed.element, NameId))
    {
        streamed.stopped = true;
        return false;
    }
    // Past a bound the rest waits for the check after the parse, which
    // refuses the document.
    const ModuleAttributes& attributes = children.modules[children.contents.back().index];
    const Factory* factory = Singleton<Factory>::exists() ? &Factory::instance() : nullptr;
    // The same sum that builtBy makes for a module, so the total doesn't depend on when a module
    // was built.
    const uint64_t bytes =
        kBuiltModuleBytes +
        (factory != nullptr && attributes.hasType ? factory->reservedBytesOf(attributes.type) : 0);
    if (streamedSize.modules + 1 > kMaxBuiltModules || streamedSize.bytes + bytes > kMaxBuiltBytes ||
        ResidentGrowthWatch::over())
    {
        streamed.stopped = true;
        return false;
    }
    // checkModuleCount adds these to what it finds in the document, so a module counted here must
    // also leave the document, as the true below tells the parser.
    streamedSize.modules += 1;
    streamedSize.bytes += bytes;
    streamed.run([&] { streamModule(element, children); }, streamFailure);
    // streamModule reads both entries, so they go only now. The content would otherwise point to
    // an element that is freed.
    children.modules.pop_back();
    children.contents.pop_back();
    return true;
}

// The first call begins the root group, and each call then catches up with the channels and
// settings read since the last one, so the module finds the group as far as the document has
// declared it.
void XMLSerializer::streamModule(const xercesc::DOMElement& element, GroupChildren& children)
{
    if (!streamed.group)
    {
        // What a build reads before the root group's contents.
        const xercesc::DOMElement* layout = asElement(streamed.element->getParentNode());
        // The same order as in buildBoardLayout: attributes, the sections before the root group,
        // then the group. buildBoardLayout skips these parts once it sees that the group is begun.
        readLayoutAttributes(layout);
        for (const xercesc::DOMNode* node = layout->getFirstChild();
             node != nullptr && node != streamed.element; node = node->getNextSibling())
            if (const xercesc::DOMElement* section = asElement(node))
                buildLayoutSection(section);
        streamed.group = makeGroup(streamed.element, nullptr);
        // The id as written, since the group itself may have been renamed by makeGroup.
        streamed.documentId = attributeText(streamed.element, NameId);
    }
    TrunelGroup& group = *streamed.group;
    if (children.channels.size() > streamed.appliedChannels)
    {
        buildGroupChannels(group, children.channels);
        streamed.appliedChannels = children.channels.size();
    }
    // The counter lives in streamed, so each setting is applied once, and buildTrunelGroup goes on
    // from the same place.
    for (; streamed.appliedSettings < children.settings.size(); ++streamed.appliedSettings)
        applySetting(group, children.settings[streamed.appliedSettings], &streamed.deferred);
    const GroupContent& content = children.contents.back();
    std::unique_ptr<Trunel> module(buildTrunel(&element, &group, &children.modules[content.index]));
    if (module && group.addTrunel(module.get()))
        module.release();
}

// Deletes a root group that was begun but not taken over; after a full build buildTrunelGroup has
// moved it out and nothing is left to delete.
void XMLSerializer::forgetStreamed()
{
    streamsModules = false;
    activeParser = nullptr;
    streamed = StreamedGroup();
    streamedSize = BuiltSize();
    streamFailure = nullptr;
}

// Hands over the lists made during the parse, or walks the children if there are none. The lists
// have to come first, because cables leave the document as they are read and a walk would miss
// them.
XMLSerializer::GroupChildren XMLSerializer::takeGroupChildren(const xercesc::DOMElement* group)
{
    GroupChildren children;
    if (const auto found = childrenAhead.find(group); found != childrenAhead.end())
    {
        children = std::move(found->second);
        childrenAhead.erase(found);
        // The erased entry may be the one remembered, and its lists are gone.
        lastParent = nullptr;
        lastChildren = nullptr;
        return children;
    }
    for (const xercesc::DOMNode* node = group->getFirstChild(); node != nullptr;
         node = node->getNextSibling())
        if (const xercesc::DOMElement* child = asElement(node))
            addGroupChild(children, *child);
    return children;
}

// The keys are addresses of elements that end with their document; another document may have an
// element at the same address.
void XMLSerializer::forgetChildrenAhead()
{
    childrenAhead.clear();
    lastParent = nullptr;
    lastChildren = nullptr;
}

// For callers that need the final ids. buildGroupLink starts from the ends as written and
// translates them itself.
void XMLSerializer::readLink(const xercesc::DOMElement* element, TrunelLink& link)
{
    readLinkEnds(element, link);
    link.destinationId = translateId(link.destinationId);
    link.sourceId = translateId(link.sourceId);
}

// A cable with a missing end is logged and left out, and the load goes on. The record is taken by
// value, so the translation stays in this copy.
void XMLSerializer::buildGroupLink(TrunelGroup& group, TrunelLink link)
{
    link.destinationId = translateId(link.destinationId);
    link.sourceId = translateId(link.sourceId);
    // Every child of the group being built was built by this load; the
    // child index is what linkTrunels reads next.
    const auto loaded = [&](const std::string& id)
    { return group.findTrunel(id) != nullptr || loadedIds.count(id) != 0; };
    // Both ends are looked up before the decision, so a cable that lacks both is reported for
    // both.
    const bool listenerFound = loaded(link.destinationId);
    const bool producerFound = loaded(link.sourceId);
    if (listenerFound && producerFound)
    {
        group.linkTrunels(link, true);
        return;
    }
    if (!listenerFound)
        logError("buildTrunelGroup - can't find link listener : " + link.destinationId);
    if (!producerFound)
        logError("buildTrunelGroup - can't find link producer : " + link.sourceId);
}

// Exports a parameter of an inner module as a parameter of the group. An element without source,
// id or param, or whose target can't be found, is passed over silently.
void XMLSerializer::buildVirtualParameter(TrunelGroup& group, const xercesc::DOMElement* element)
{
    if (!hasAttribute(element, ReadSource) || !hasAttribute(element, NameId) ||
        !hasAttribute(element, ReadParam))
        return;
    // The source is translated, as its group may have been renamed; the two numbers below are
    // parameter ids and stay as written.
    const std::string source = translateId(attributeText(element, ReadSource));
    const auto id = static_cast<int32_t>(std::strtol(attributeText(element, NameId).c_str(), nullptr, 10));
    const auto param =
        static_cast<int32_t>(std::strtol(attributeText(element, ReadParam).c_str(), nullptr, 10));

    // Only a module this load built: a live module of another patch or group
    // that happens to hold the id is never bound.
    Trunel* module = loadedIds.count(source) != 0 ? Trunel::findTrunelById(source) : nullptr;
    Parameter* target = module != nullptr ? module->getParameter(param) : nullptr;
    if (target == nullptr)
        return;

    // The first parameter with an id keeps it, and a later one is reported and dropped.
    if (group.getParameter(id) != nullptr)
    {
        logErrorLine() << "buildTrunelGroup - exported parameter " << id << " exists already";
        return;
    }
    const std::string name = attributeText(element, NameDisplayName);
    // Without a stated control the exported parameter takes that of its target; an unknown word
    // gives NoGui instead. An empty or absent display name likewise falls back to the target's
    // name.
    const int32_t kind = hasAttribute(element, ReadGUI) ? guiKindOfWord(attributeText(element, ReadGUI))
                                                        : target->getGuiType();
    auto* exported = new VirtualParameter(&group, id, target, name.empty() ? target->getName() : name, kind);
    ParameterPool::instance().addParameter(exported);
    group.addExportedParameter(exported);
}

} // namespace zentor
