// The writing side of XMLSerializer: patch documents and group files.

#include "serialization/XMLSerializer.h"

#include "engine_records/DSPInfo.h"
#include "foundation/Log.h"
#include "foundation/ReplacingFile.h"
#include "foundation/TextConversions.h"
#include "model/editors/EditorHost.h"
#include "model/groups/TrunelGroup.h"
#include "model/midi/MIDIFeedbackModule.h"
#include "model/module/PlaceholderModule.h"
#include "model/module/Trunel.h"
#include "model/parameters/Parameter.h"
#include "model/parameters/ParameterPool.h"
#include "model/parameters/VirtualParameter.h"
#include "model/polyphony/DSPAdapterModule.h"
#include "model/polyphony/PolyphonicModule.h"
#include "model/sync/SyncSource.h"
#include "serialization/LoadPrompt.h"
#include "serialization/PatchServices.h"

#include <cmath>
#include <functional>
#include <locale>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace zentor
{

namespace
{

// writePlainTrunel compares a module's type id with this one to find modules that stand in for a
// type, and then writes the type the placeholder remembers instead.
const char kUnknownTrunelType[] = "com.zentor.UnknownTrunel";
const char kSaveFailedMessage[] = "Major error occurred while trying to save file";
// Key under which a placeholder keeps its feedback links, as a comma-separated list of source and
// destination ids. writeMIDIFeedback reads it back.
const char kMIDIFeedbackKey[] = "MIDIFeedback";

const char* boolWord(bool value)
{
    return value ? "true" : "false";
}

// One attribute: a blank, the name, and the value in double quotes.
void writeText(std::ostream& stream, const char* name, const std::string& value)
{
    stream << ' ' << name << "=\"";
    // Names and ids may hold quotes or markup characters, which would end the attribute early if
    // they went out unescaped.
    SerializerBase::writeEscaped(stream, value);
    stream << '"';
}

// The value goes out as it is, without escaping, so pass fixed words here and send text that comes
// from the patch through writeText.
void writeWord(std::ostream& stream, const char* name, const char* value)
{
    stream << ' ' << name << "=\"" << value << '"';
}

// std::to_string ignores the stream's locale and format flags, so an integer comes out as plain
// digits whatever was set on the stream before.
template <class Integer> void writeNumber(std::ostream& stream, const char* name, Integer value)
{
    stream << ' ' << name << "=\"" << std::to_string(value) << '"';
}

// Takes the value as given. Callers with a number that may not be finite pass it through
// writableNumber first.
void writeReal(std::ostream& stream, const char* name, double value)
{
    stream << ' ' << name << "=\"" << XMLSerializer::realText(value) << '"';
}

// An unknown kind gives an empty word, not null, so the caller can still stream it and the
// attribute appears with an empty value.
const char* channelKindWord(int32_t kind)
{
    switch (kind)
    {
    case ChannelKindAudio:
        return "samples";
    case ChannelKindMIDI:
        return "midi";
    case ChannelKindMagnitude:
        return "magnitudes";
    case ChannelKindFrequency:
        return "frequencies";
    default:
        return "";
    }
}

// The mode is the index into the table, so the order of the words is part of the file format: 2
// gives "lowest", while -1 or 4 gives an empty word.
const char* noteProtectionWord(int32_t mode)
{
    static const char* const words[] = {"none", "all", "lowest", "highest"};
    return mode >= 0 && mode < 4 ? words[mode] : "";
}

// Indexed like the table above, but with five words: 1 gives "quietest" and 5 gives an empty word.
const char* stealingPriorityWord(int32_t mode)
{
    static const char* const words[] = {"arbitrary", "quietest", "closest", "oldest", "newest"};
    return mode >= 0 && mode < 5 ? words[mode] : "";
}

// The value text of a number parameter whose value is not finite, in the
// parameter's own form of the writable number; false for any other.
bool numberText(const Parameter& parameter, std::string& out)
{
    double number = 0.0;
    // The order of the tests matters: getValue fills number before isfinite looks at it. A finite
    // number returns false too, which sends writeParameters on to the parameter's ordinary
    // serialized value.
    if (parameter.getKind() != ParameterKind::Number || !parameter.getValue(number) || std::isfinite(number))
        return false;
    // Only the number is replaced. The parameter still formats it, so the text has the same form
    // as its other values.
    PresetValue finite;
    finite.doubleValue = writableNumber(number);
    return parameter.getSerializedValue(finite, out);
}

// Null is accepted and gives false, because dynamic_cast of a null pointer yields null.
bool isMIDIDevice(const Trunel* module)
{
    return dynamic_cast<const MIDIFeedbackModule*>(module) != nullptr;
}

} // namespace

// A level of zero or below writes no tabs.
void XMLSerializer::writeIndent(std::ostream& stream, int level)
{
    for (int tab = 0; tab < level; ++tab)
        stream << '\t';
}

// Leaves the start tag open so that attributes can follow. The caller must end it with "/>" for an
// empty element, or with ">" and a later closeElement at the same level.
void XMLSerializer::openElement(std::ostream& stream, int level, const char* name)
{
    writeIndent(stream, level);
    stream << '<' << name;
}

void XMLSerializer::closeElement(std::ostream& stream, int level, const char* name)
{
    writeIndent(stream, level);
    stream << "</" << name << ">\n";
}

const char* XMLSerializer::processingModeWord(int32_t mode)
{
    switch (mode)
    {
    case ProcessingModeProcess:
        return "process";
    case ProcessingModeMute:
        return "mute";
    case ProcessingModeBypass:
        return "passthrough";
    default:
        return "";
    }
}

std::string XMLSerializer::realText(double value)
{
    return numberToText(value);
}

// Writes the document through a ReplacingFile and commits it only if saveToStream reports success,
// so a document cut short by an exception is never committed. Returns true only when both the
// writing and the commit succeeded.
bool XMLSerializer::save(GroupHandle& root, const std::string& path, TrunelContext* context,
                         bool withMediaPool)
{
    logInfo("--Saving " + path);
    ReplacingFile file(path);
    if (!file.isOpen())
    {
        logError("XMLSerializer::save failed, filestream is not good: " + path);
        showError(kSaveFailedMessage);
        return false;
    }
    bool written = saveToStream(root, file.stream(), path, context, withMediaPool);
    // The commit can fail even after a good write, so its result decides the return value as well.
    if (written && !file.commit())
    {
        written = false;
        logError("XMLSerializer::save failed, filestream is not good (disk full?) " + path);
        showError(kSaveFailedMessage);
    }
    // Reached after success and failure alike, and always after the commit has been tried.
    file.discard();
    logInfo("--Saving " + path + " done");
    return written;
}

// Writes the whole document to any stream and returns whether it is complete. Exceptions from the
// sections end here: they are logged, shown to the user and turned into false. The name serves the
// log messages alone.
bool XMLSerializer::saveToStream(GroupHandle& root, std::ostream& stream, const std::string& name,
                                 TrunelContext* context, bool withMediaPool)
{
    // writeSyncLinks reads this member to decide which links lie inside the saved group, so it
    // must be set before the sections are written.
    saveRoot = root.get();
    // The classic locale keeps numbers sent with the stream operator free of digit grouping and of
    // a local decimal sign, so the file does not depend on the user's settings.
    stream.imbue(std::locale::classic());

    stream << "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n";
    bool offline = false;
    PatchInstance* running = getPatchServices().instance;
    // The state is asked for only with a context, a whole document and a running instance. The
    // attribute is written when true and left out otherwise.
    if (context != nullptr && wholeDocument && running != nullptr)
        offline = running->isOffline(*context);
    stream << "<BoardLayout xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
              "xsi:noNamespaceSchemaLocation='"
           << kPatchSchemaName << "'";
    if (offline)
        writeWord(stream, "offline", "true");
    writeReal(stream, "scaleFactor", -1.0);
    stream << ">\n";

    bool failed = false;
    try
    {
        // A missing root takes the same path as a failure inside a section: the catch block below
        // logs it and the result is false.
        if (saveRoot == nullptr)
            throw std::invalid_argument("no group to save");
        if (withMediaPool)
            writeMediaPool(stream, 1);
        // The modules come before the link sections, which refer to them by id and sit directly
        // under the document element.
        writeGroup(stream, *saveRoot, 1);
        writeAutomation(stream, 1);
        writeParameterLinks(stream, *saveRoot, 1, true);
        writeSyncLinks(stream, *saveRoot, 1);
        writeMIDIFeedback(stream, *saveRoot, 1);
        writeOSCServers(stream, *saveRoot, 1);
        // Worker assignments are taken from the pool without a test against the root, so they go
        // only into whole documents and not into group files.
        if (wholeDocument)
            writeWorkerAssignments(stream, 1);
    }
    catch (...)
    {
        logError("Major error occurred while trying to save file " + name);
        showError(kSaveFailedMessage);
        failed = true;
    }

    // The end tag is written after a failure too. The result is still false then, so save() does
    // not commit the file.
    stream << "</BoardLayout>\n";
    // Flushing first pushes out buffered text, so an error such as a full disk shows in the stream
    // state tested next.
    stream.flush();
    const bool written = stream.good();
    if (!written)
    {
        logError("XMLSerializer::save failed, filestream is not good (disk full?) " + name);
        showError(kSaveFailedMessage);
    }
    // Also reached after a caught exception, so no pointer to the group outlives the call. While
    // it is null, writeSyncLinks counts every end as inside.
    saveRoot = nullptr;
    return !failed && written;
}

void XMLSerializer::writeGeometry(std::ostream& stream, float x, float y, float w, float h, int level)
{
    openElement(stream, level, "Geometry");
    writeReal(stream, "x", writableNumber(x));
    writeReal(stream, "y", writableNumber(y));
    writeReal(stream, "w", writableNumber(w));
    writeReal(stream, "h", writableNumber(h));
    stream << "/>\n";
}

// Writes a group with all it contains, recursing through writeChild for nested groups. Type,
// author and display path are left out when empty, while id and name are always present.
void XMLSerializer::writeGroup(std::ostream& stream, TrunelGroup& group, int level)
{
    openElement(stream, level, "TrunelGroup");
    writeText(stream, "id", group.getUID());
    writeText(stream, "displayName", group.getName());
    writeReal(stream, "zoom", writableNumber(group.getZoom()));
    if (!group.getTypeId().empty())
        writeText(stream, "type", group.getTypeId());
    writeWord(stream, "processingMode", processingModeWord(group.getProcessingMode()));
    if (!group.getAuthor().empty())
        writeText(stream, "author", group.getAuthor());
    if (!group.getDisplayPath().empty())
        writeText(stream, "displayPath", group.getDisplayPath());
    uint16_t major = 0;
    uint16_t minor = 0;
    // The two parts are joined with a dot, so major 2 and minor 5 become version="2.5".
    group.getVersion(major, minor);
    stream << " version=\"" << std::to_string(major) << '.' << std::to_string(minor) << "\">\n";

    // A group stores only its first geometry, unlike a plain module, which writes all of its
    // boxes.
    const Geometry& box = group.getGeometry(0);
    writeGeometry(stream, box.x, box.y, box.w, box.h, level + 1);

    // Inputs come before outputs, and within a direction the channels keep the order of the
    // group's list.
    for (const int32_t direction : {ChannelDirectionInput, ChannelDirectionOutput})
        for (const ChannelEntry& channel : group.getChannelList(direction))
        {
            openElement(stream, level + 1, "Channel");
            writeNumber(stream, "index", static_cast<uint32_t>(channel.position));
            writeText(stream, "name", channel.name);
            writeWord(stream, "direction", direction == ChannelDirectionInput ? "input" : "output");
            writeWord(stream, "type", channelKindWord(channel.kind));
            stream << "/>\n";
        }

    writeGui(stream, group, level + 1);
    savePresetsToStreamCompressed(stream, group, level + 1);
    writeParameters(stream, group, level + 1);

    std::vector<std::string> ids;
    group.getTrunelIds(ids);
    // The ids are a copy taken beforehand and are looked up one by one. An id that no longer finds
    // a module is skipped.
    for (const std::string& id : ids)
        if (Trunel* child = group.findTrunel(id))
            writeChild(stream, *child, level + 1);

    // Links follow the children, so both ends have normally been written by the time a link names
    // them.
    for (const TrunelLink& link : group.getLinks())
        writeLink(stream, link, level + 1);

    ParameterList parameters;
    group.collectParameters(parameters);
    // Only parameters that the group exports from inside get an element here. Its own values were
    // written by writeParameters above, and a null entry fails the cast and is skipped.
    for (Parameter* parameter : parameters)
    {
        const auto* exported = dynamic_cast<VirtualParameter*>(parameter);
        if (exported == nullptr)
            continue;
        const Parameter* target = exported->getTarget();
        openElement(stream, level + 1, "VirtualParameter");
        writeNumber(stream, "id", exported->getId());
        // An exported parameter without a target still gets its element, with an empty source and
        // param 0, so its id and name are kept.
        const Trunel* owner = target != nullptr ? target->getTrunel() : nullptr;
        writeText(stream, "source", owner != nullptr ? owner->getUID() : std::string());
        writeNumber(stream, "param", target != nullptr ? target->getId() : 0);
        writeText(stream, "displayName", exported->getName());
        // The widget type is stored only where it differs from the target's own. A type without a
        // name is logged and its attribute left out, and the element is still closed properly.
        if (target != nullptr && exported->getGuiType() != target->getGuiType())
        {
            if (const char* word = guiTypeName(exported->getGuiType()))
                writeWord(stream, "GUI", word);
            else
                logError("UNSUPPORTED GUI TYPE");
        }
        stream << "/>\n";
    }

    closeElement(stream, level, "TrunelGroup");
}

// Picks the element by the module's class. The adapter tests come first, so a module that is both
// an adapter and a group would be written as an adapter. Anything unmatched becomes a plain Trunel
// element.
void XMLSerializer::writeChild(std::ostream& stream, Trunel& module, int level)
{
    if (dynamic_cast<PolyphonicModule*>(&module) != nullptr)
        writePolyphonyAdapter(stream, module, level);
    else if (dynamic_cast<DSPAdapterModule*>(&module) != nullptr)
        writeDSPAdapter(stream, module, level);
    else if (auto* group = dynamic_cast<TrunelGroup*>(&module))
        writeGroup(stream, *group, level);
    else
        writePlainTrunel(stream, module, level);
}

// Like writeChild but without the group case: a group passed here would lose its contents.
// writePolyphonyAdapter therefore tests for a group first and calls this for other voices.
void XMLSerializer::writeTrunel(std::ostream& stream, Trunel& module, int level)
{
    if (dynamic_cast<PolyphonicModule*>(&module) != nullptr)
        writePolyphonyAdapter(stream, module, level);
    else if (dynamic_cast<DSPAdapterModule*>(&module) != nullptr)
        writeDSPAdapter(stream, module, level);
    else
        writePlainTrunel(stream, module, level);
}

void XMLSerializer::writePlainTrunel(std::ostream& stream, Trunel& module, int level)
{
    std::string type = module.getTypeId();
    if (type == kUnknownTrunelType)
    {
        // The placeholder's remembered type goes into the file, so saving a patch with an
        // unavailable module does not replace that module's type with the placeholder's.
        if (const auto* placeholder = dynamic_cast<const PlaceholderModule*>(&module))
            type = placeholder->getOriginalTypeId();
        else
            logError("Smells like teen spirit. Simili unknown trunel.");
    }

    openElement(stream, level, "Trunel");
    writeText(stream, "id", module.getUID());
    writeText(stream, "type", type);
    writeText(stream, "displayName", module.getName());
    writeWord(stream, "processingMode", processingModeWord(module.getProcessingMode()));
    stream << ">\n";

    for (const Geometry& box : module.getGeometries())
        writeGeometry(stream, box.x, box.y, box.w, box.h, level + 1);
    writeChannelConfig(stream, module, level + 1);
    writeGui(stream, module, level + 1);
    // A plain module must declare that it has presets, whereas writeGroup saves them without
    // asking.
    if (module.hasFlags(TrunelFlags::Presets))
        savePresetsToStreamCompressed(stream, module, level + 1);
    writeParameters(stream, module, level + 1);

    closeElement(stream, level, "Trunel");
}

// Writes the editor's state and rectangle, or nothing for a module without an editor. Sources are
// tried in turn: a live editor in a host window, an editor the module shows by itself, then what a
// placeholder remembers. If none applies, the editor counts as hidden at the module's own window
// rectangle.
void XMLSerializer::writeGui(std::ostream& stream, Trunel& module, int level)
{
    const int32_t editorKind = module.getGUIType();
    if (editorKind == EditorKindNone)
        return;

    bool hidden = true;
    Geometry rect = module.getWindowRect();
    GUIContainer* container = module.getEditorContainer();
    EditorHost* host = getEditorHost();
    // The host can answer only for an editor that exists and has a container, so all three
    // pointers are tested before it is asked.
    if (module.getGUI() != nullptr && container != nullptr && host != nullptr)
    {
        hidden = !host->isShown(container);
        rect = host->windowRectOf(container);
    }
    else if (Geometry shown; module.ownEditorShown(shown))
    {
        hidden = false;
        rect = shown;
    }
    else if (const auto* placeholder = dynamic_cast<const PlaceholderModule*>(&module))
    {
        // Only the visibility comes from the placeholder. The rectangle stays the one read from
        // the module above.
        hidden = !placeholder->editorWasOpen();
    }
    // Overrides whatever was found above, but leaves the rectangle alone, so the position is saved
    // even when the open state is not.
    if (!recordEditorStates)
        hidden = true;

    openElement(stream, level, "Gui");
    writeWord(stream, "state", "normal");
    writeWord(stream, "hidden", boolWord(hidden));
    writeWord(stream, "generic", boolWord(editorKind == EditorKindContainer));
    stream << ">\n";
    writeGeometry(stream, rect.x, rect.y, rect.w, rect.h, level + 1);
    closeElement(stream, level, "Gui");
}

// Writes the adapter around the group it wraps. A module of another class writes nothing at all.
void XMLSerializer::writeDSPAdapter(std::ostream& stream, Trunel& adapter, int level)
{
    auto* wrapper = dynamic_cast<DSPAdapterModule*>(&adapter);
    if (wrapper == nullptr)
        return;
    // Block size, sample rate and FFT settings are those inside the adapter, not those of the
    // surrounding patch.
    const DSPInfo& inner = wrapper->getInnerDSPInfo();

    openElement(stream, level, "DSPAdapter");
    writeText(stream, "id", adapter.getUID());
    writeWord(stream, "processingMode", processingModeWord(adapter.getProcessingMode()));
    writeText(stream, "displayName", adapter.getName());
    writeNumber(stream, "bufferSize", inner.blockSize);
    writeNumber(stream, "sampleRate", inner.sampleRateInt);
    // The multiplier is present only when the adapter works with a factor, so a missing attribute
    // tells the two cases apart.
    if (wrapper->usesSampleRateFactor())
        writeReal(stream, "sampleRateMultiplier", writableNumber(wrapper->getSampleRateFactor()));
    writeNumber(stream, "fftWindowSize", inner.fftSize);
    writeNumber(stream, "fftOverlap", inner.overlap);
    writeWord(stream, "resamplingAlgorithm", "default");
    stream << ">\n";
    // Without a wrapped group the element is still written, with no child.
    if (TrunelGroup* group = wrapper->getWrappedGroup())
        writeGroup(stream, *group, level + 1);
    closeElement(stream, level, "DSPAdapter");
}

// Writes the voice settings and one voice as the pattern for the rest. With eight voices the
// element has polyphony="8" and a single child, not eight.
void XMLSerializer::writePolyphonyAdapter(std::ostream& stream, Trunel& module, int level)
{
    auto* polyphonic = dynamic_cast<PolyphonicModule*>(&module);
    if (polyphonic == nullptr)
        return;

    openElement(stream, level, "PolyphonyAdapter");
    writeText(stream, "id", module.getUID());
    writeText(stream, "displayName", module.getName());
    writeWord(stream, "processingMode", processingModeWord(module.getProcessingMode()));
    writeWord(stream, "retrigger", boolWord(polyphonic->getRetrigger()));
    writeWord(stream, "noteProtection", noteProtectionWord(polyphonic->getVoiceAllocationMode()));
    writeWord(stream, "stealingPriority", stealingPriorityWord(polyphonic->getVoiceStealingMode()));
    writeNumber(stream, "polyphony", polyphonic->getVoiceCount());
    stream << ">\n";

    std::vector<Trunel*> voices;
    polyphonic->getVoices(voices);
    // Voices after the first are not written. With no voices, or a null first one, the element
    // stays empty.
    if (!voices.empty() && voices.front() != nullptr)
    {
        if (auto* group = dynamic_cast<TrunelGroup*>(voices.front()))
            writeGroup(stream, *group, level + 1);
        else
            writeTrunel(stream, *voices.front(), level + 1);
    }
    closeElement(stream, level, "PolyphonyAdapter");
}

// Sums up a plain module's channels as eight counters, while a group lists each channel in an
// element of its own.
void XMLSerializer::writeChannelConfig(std::ostream& stream, Trunel& module, int level)
{
    // counts[direction][kind]
    int32_t counts[2][4] = {};
    // The direction is used as the first index, so it must be 0 for inputs and 1 for outputs, as
    // the reads below expect. Kinds outside 0 to 3 are not counted. Two audio inputs raise
    // counts[0][ChannelKindAudio] to 2, which gives numSampleIn="2".
    for (const int32_t direction : {ChannelDirectionInput, ChannelDirectionOutput})
        for (const ChannelEntry& channel : module.getChannelList(direction))
            if (channel.kind >= 0 && channel.kind < 4)
                ++counts[direction][channel.kind];

    openElement(stream, level, "ChannelConfig");
    writeNumber(stream, "numSampleIn", counts[0][ChannelKindAudio]);
    writeNumber(stream, "numSampleOut", counts[1][ChannelKindAudio]);
    writeNumber(stream, "numMidiIn", counts[0][ChannelKindMIDI]);
    writeNumber(stream, "numMidiOut", counts[1][ChannelKindMIDI]);
    writeNumber(stream, "numFreqIn", counts[0][ChannelKindFrequency]);
    writeNumber(stream, "numFreqOut", counts[1][ChannelKindFrequency]);
    writeNumber(stream, "numMagIn", counts[0][ChannelKindMagnitude]);
    writeNumber(stream, "numMagOut", counts[1][ChannelKindMagnitude]);
    stream << "/>\n";
}

void XMLSerializer::writeParameters(std::ostream& stream, Trunel& module, int level)
{
    ParameterList parameters;
    module.collectParameters(parameters);
    for (const Parameter* parameter : parameters)
    {
        if (parameter == nullptr || !parameter->isSaved())
            continue;
        std::string value;
        // numberText goes first because it catches values that are not finite. All others use the
        // parameter's own text, and if that fails as well the element is written with empty
        // content.
        if (!numberText(*parameter, value) && !parameter->getSerializedValue(value))
            value.clear();
        openElement(stream, level, "Parameter");
        writeNumber(stream, "id", parameter->getId());
        writeReal(stream, "userMin", writableNumber(parameter->getUserMin()));
        writeReal(stream, "userMax", writableNumber(parameter->getUserMax()));
        writeWord(stream, "lockedForRandom", boolWord(parameter->isLockedForRandom()));
        writeReal(stream, "mutationFactor", writableNumber(parameter->getMutationFactor()));
        stream << '>';
        writeEscaped(stream, value);
        stream << "</Parameter>\n";
    }

    // An entry with an empty value is skipped, so the file does not distinguish it from a key that
    // was never set.
    for (const std::string& key : module.getCustomDataKeys())
    {
        const std::string& value = module.getCustomData(key);
        if (value.empty())
            continue;
        openElement(stream, level, "CustomData");
        writeText(stream, "name", key);
        stream << '>';
        writeEscaped(stream, value);
        stream << "</CustomData>\n";
    }
}

void XMLSerializer::writeLink(std::ostream& stream, const TrunelLink& link, int level)
{
    openElement(stream, level, "Link");
    writeText(stream, "producerId", link.sourceId);
    writeNumber(stream, "producerChannel", link.sourceChannel);
    writeText(stream, "listenerId", link.destinationId);
    writeNumber(stream, "listenerChannel", link.destinationChannel);
    stream << "/>\n";
}

// Tells whether a module belongs to the saved group: the root itself, or anything found in it at
// any depth. Null is outside.
bool XMLSerializer::isInside(TrunelGroup& root, Trunel* module, bool voiceRule) const
{
    if (module == nullptr)
        return false;
    if (module == &root || root.containsTrunel(module->getUID(), true))
        return true;
    // A voice group that the containment test did not find counts as inside when the polyphonic
    // module that owns it is the root or lies in it. Otherwise parameter links to and from voices
    // would be lost.
    if (voiceRule)
        if (const auto* group = dynamic_cast<const TrunelGroup*>(module);
            group != nullptr && group->isVoice())
        {
            const std::string& owner = group->getVoiceOwnerId();
            return owner == root.getUID() || root.containsTrunel(owner, true);
        }
    return false;
}

// Decides whether one parameter link goes into the document. It checks the listener's module only,
// since writeParameterLinks has already checked the producer's.
bool XMLSerializer::isWrittenLink(TrunelGroup& root, Parameter* producer, Parameter* listener,
                                  bool voiceRule) const
{
    if (producer == nullptr || listener == nullptr)
        return false;
    Trunel* listenerOwner = listener->getTrunel();
    if (!isInside(root, listenerOwner, voiceRule))
        return false;
    // Links to a MIDI device's parameters are left out for ids from 0 upwards. A listener with id
    // -1 passes this test, one with id 0 does not.
    if (isMIDIDevice(listenerOwner) && listener->getId() >= 0)
        return false;
    // A link between an exported parameter and its own target is not written, since the
    // VirtualParameter element already records that pair. The next test covers the opposite
    // direction.
    if (const auto* exported = dynamic_cast<const VirtualParameter*>(producer);
        exported != nullptr && exported->getTarget() == listener)
        return false;
    if (const auto* exported = dynamic_cast<const VirtualParameter*>(listener);
        exported != nullptr && exported->getTarget() == producer)
        return false;
    return true;
}

void XMLSerializer::writeParameterLinks(std::ostream& stream, TrunelGroup& root, int level, bool voiceRule)
{
    // The producers' modules, in byte order of their unique ids, so the
    // document does not depend on where the modules lie in memory.
    std::map<std::pair<std::string, Trunel*>, Trunel*> producers;
    // Several links from one module collapse into one entry. The pointer in the key keeps two
    // modules apart should they share an id.
    for (const ParameterLinkPair& pair : ParameterPool::instance().getLinks())
        if (pair.producer != nullptr)
            if (Trunel* owner = pair.producer->getTrunel())
                producers.emplace(std::make_pair(owner->getUID(), owner), owner);

    for (const auto& entry : producers)
    {
        Trunel* module = entry.second;
        if (!isInside(root, module, voiceRule))
            continue;
        ParameterLinkList links;
        module->getParameterLinks(links);
        for (const ParameterLinkPair& link : links)
        {
            if (!isWrittenLink(root, link.producer, link.listener, voiceRule))
                continue;
            openElement(stream, level, "ParameterLink");
            writeText(stream, "producerId", module->getUID());
            writeNumber(stream, "producerParamId", link.producer->getId());
            // The owner cannot be null here: isWrittenLink rejects a listener without a module.
            writeText(stream, "listenerId", link.listener->getTrunel()->getUID());
            writeNumber(stream, "listenerParamId", link.listener->getId());
            stream << "/>\n";
        }
    }
}

// Walks the groups recursively but passes the same level down, so all SyncLink elements lie side
// by side however deep their modules are.
void XMLSerializer::writeSyncLinks(std::ostream& stream, TrunelGroup& group, int level)
{
    std::vector<std::string> ids;
    group.getTrunelIds(ids);
    for (const std::string& id : ids)
    {
        Trunel* child = group.findTrunel(id);
        if (child == nullptr)
            continue;
        // A missing source, or one that is not a module, fails the cast and gives no element.
        if (auto* source = dynamic_cast<Trunel*>(child->getSource()))
        {
            // A source outside the saved group would leave the file with an id it does not
            // contain, so such a link is dropped.
            const bool counts =
                saveRoot == nullptr || saveRoot == source || saveRoot->containsTrunel(source->getUID(), true);
            if (counts)
            {
                openElement(stream, level, "SyncLink");
                writeText(stream, "source", source->getUID());
                writeText(stream, "destination", child->getUID());
                stream << "/>\n";
            }
        }
        // Links kept by a placeholder name both ends by id, and either may lie outside the saved
        // group. Both are tested, whereas above the destination is the child itself.
        const auto inside = [&](const Trunel& end)
        { return saveRoot == nullptr || saveRoot == &end || saveRoot->containsTrunel(end.getUID(), true); };
        for (const auto& [source, destination] : keptSyncLinks(*child))
            if (inside(*source) && inside(*destination))
            {
                openElement(stream, level, "SyncLink");
                writeText(stream, "source", source->getUID());
                writeText(stream, "destination", destination->getUID());
                stream << "/>\n";
            }
        if (auto* inner = dynamic_cast<TrunelGroup*>(child))
            writeSyncLinks(stream, *inner, level);
    }
}

// Returns the sync links a placeholder carries for the module it replaces, and an empty list for
// any other module. Both pointers of each returned pair are non-null.
std::vector<std::pair<Trunel*, Trunel*>> XMLSerializer::keptSyncLinks(const Trunel& module)
{
    std::vector<std::pair<Trunel*, Trunel*>> links;
    const auto* placeholder = dynamic_cast<const PlaceholderModule*>(&module);
    std::string stored;
    if (placeholder == nullptr || !placeholder->getStoredValue(kStoredSyncLinksKey, stored))
        return links;
    std::vector<std::string> pieces;
    splitString(stored, ",", pieces);
    // Ids are read in pairs: "a,b,c,d" gives a to b and c to d, and in "a,b,c" the odd c is
    // ignored. Adding to the index instead of subtracting from the size also keeps an empty list
    // from wrapping around.
    for (size_t piece = 0; piece + 1 < pieces.size(); piece += 2)
    {
        // An end that was deleted since takes its link with it.
        Trunel* source = Trunel::findTrunelById(pieces[piece]);
        Trunel* destination = Trunel::findTrunelById(pieces[piece + 1]);
        if (source != nullptr && destination != nullptr)
            links.emplace_back(source, destination);
    }
    return links;
}

// Collects feedback links from live devices and from placeholders, and descends into nested groups
// at the same level, so the elements form one flat list.
void XMLSerializer::writeMIDIFeedback(std::ostream& stream, TrunelGroup& group, int level)
{
    const auto writeFeedback = [&](const std::string& source, const std::string& destination)
    {
        openElement(stream, level, "MIDIFeedback");
        writeText(stream, "source", source);
        writeText(stream, "destination", destination);
        stream << "/>\n";
    };

    std::vector<std::string> ids;
    group.getTrunelIds(ids);
    for (const std::string& id : ids)
    {
        Trunel* child = group.findTrunel(id);
        if (child == nullptr)
            continue;
        if (auto* device = dynamic_cast<MIDIFeedbackModule*>(child))
        {
            std::vector<Trunel*> destinations;
            device->getFeedbackDestinations(destinations);
            for (const Trunel* destination : destinations)
                if (destination != nullptr)
                    writeFeedback(child->getUID(), destination->getUID());
        }
        else if (const auto* placeholder = dynamic_cast<const PlaceholderModule*>(child))
        {
            std::string stored;
            if (placeholder->getStoredValue(kMIDIFeedbackKey, stored))
            {
                std::vector<std::string> pieces;
                splitString(stored, ",", pieces);
                // The stored ids are written back as they were kept, without looking up the
                // modules, in contrast to keptSyncLinks.
                for (size_t piece = 0; piece + 1 < pieces.size(); piece += 2)
                    writeFeedback(pieces[piece], pieces[piece + 1]);
            }
        }
        else if (auto* inner = dynamic_cast<TrunelGroup*>(child))
        {
            writeMIDIFeedback(stream, *inner, level);
        }
    }
}

void XMLSerializer::writeOSCServers(std::ostream& stream, TrunelGroup& root, int level)
{
    // The lambda holds root by reference, which works because the call uses it before returning
    // and does not store it.
    writeOSCServersWhere(stream, level, [&](const std::string& id) { return root.containsTrunel(id, true); });
}

// Writes each OSC target with the modules exported to it, where the caller's test decides which
// ids belong in the document. Without an OSC client nothing is written.
void XMLSerializer::writeOSCServersWhere(std::ostream& stream, int level,
                                         const std::function<bool(const std::string&)>& written)
{
    PatchOSCClient* client = getPatchServices().oscClient;
    if (client == nullptr)
        return;
    std::vector<int32_t> targets;
    client->getTargetIds(targets);
    for (const int32_t target : targets)
    {
        std::vector<std::string> exported;
        client->getModulesOfTarget(exported, target);
        std::vector<std::string> inside;
        for (const std::string& id : exported)
            if (written(id))
                inside.push_back(id);
        // A server that exports nothing from the saved group is left out altogether.
        if (inside.empty())
            continue;
        std::string name;
        std::string host;
        uint32_t port = 0;
        // Asked before the element is opened, so a target that gives no data leaves no unfinished
        // tag behind.
        if (!client->getTarget(target, name, host, port))
            continue;

        openElement(stream, level, "OSCServer");
        writeText(stream, "name", name);
        writeText(stream, "ipAddress", host);
        writeNumber(stream, "portNumber", port);
        stream << ">\n";
        for (const std::string& id : inside)
        {
            openElement(stream, level + 1, "OSCExport");
            writeText(stream, "trunelID", id);
            stream << "/>\n";
        }
        closeElement(stream, level, "OSCServer");
    }
}

void XMLSerializer::writeMediaPool(std::ostream& stream, int level)
{
    std::vector<std::string> paths;
    if (PatchMediaPool* pool = getPatchServices().mediaPool)
        pool->getAllPaths(paths);
    // The element is written even when there is no pool or it is empty.
    writeIndent(stream, level);
    stream << "<MediaPool>\n";
    for (const std::string& path : paths)
    {
        writeIndent(stream, level + 1);
        // XML allows the blank before the equals sign, so this reads as an ordinary attribute.
        stream << "<MediaEntry filename =\"";
        writeEscaped(stream, path);
        stream << "\" />\n";
    }
    closeElement(stream, level, "MediaPool");
}

void XMLSerializer::writeWorkerAssignments(std::ostream& stream, int level)
{
    std::map<std::string, int32_t> assignments;
    if (PatchWorkerPool* pool = getPatchServices().workerPool)
        pool->getAssignments(assignments);
    // The map iterates in id order, so the same assignments always give the same sequence of
    // elements.
    for (const auto& [id, worker] : assignments)
    {
        openElement(stream, level, "MPAssign");
        writeText(stream, "trunelId", id);
        // The cast makes a negative worker number wrap: -1 would appear as 4294967295.
        writeNumber(stream, "workerNum", static_cast<uint32_t>(worker));
        stream << "/>\n";
    }
}

// Writes a constant empty element, independent of the patch.
void XMLSerializer::writeAutomation(std::ostream& stream, int level)
{
    writeIndent(stream, level);
    stream << "<Automation id=\"Automation\"/>\n";
}

} // namespace zentor
