// The module element readers: a Trunel element through the factory front
// (device modules by their device name, a placeholder for a type nobody
// makes), the DSP and polyphony adapters around a group built the same way,
// the editor-window element and a placeholder's channel counts.
//
// A module learns its data in a fixed order: id, mode, name, values,
// ReWire channel counts, initialisation (channels), presets, editor window,
// placeholder channel counts, device claim, start.

#include "serialization/XMLSerializer.h"

#include "engine_records/DSPInfo.h"
#include "engine_records/TrunelContext.h"
#include "factory/Factory.h"
#include "factory/InstantiationException.h"
#include "foundation/Log.h"
#include "foundation/Prefs.h"
#include "foundation/ResidentGrowth.h"
#include "foundation/SettingsKeys.h"
#include "foundation/TextConversions.h"
#include "foundation/Translation.h"
#include "model/groups/TrunelGroup.h"
#include "model/module/UnknownTrunel.h"
#include "model/polyphony/PolyphonicModule.h"
#include "model/services/ReWireChannelsModule.h"
#include "serialization/DOMElements.h"
#include "serialization/LoadPrompt.h"
#include "serialization/LoadedValues.h"
#include "serialization/PatchServices.h"

#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMNode.hpp>

#include <cmath>
#include <cstdlib>
#include <memory>

namespace zentor
{

namespace
{

// Searches for each marker anywhere in the text, not just at its start, so "MidiInput_" also
// matches inside a longer type name. An empty marker list gives false.
bool containsAny(const std::string& text, std::initializer_list<const char*> markers)
{
    for (const char* marker : markers)
        if (text.find(marker) != std::string::npos)
            return true;
    return false;
}

// The match is exact and case-sensitive. Any other word, an empty one included, gives 0, so an
// unreadable attribute never stops a polyphonic module from being built.
int32_t noteProtectionOfWord(const std::string& word)
{
    if (word == "all")
        return 1;
    if (word == "lowest")
        return 2;
    if (word == "highest")
        return 3;
    return 0;
}

// Same rule as for note protection: exact lower-case words, and 0 for everything else.
// buildPolyphonyAdapter hands the number straight to setVoiceStealingMode.
int32_t stealingPriorityOfWord(const std::string& word)
{
    if (word == "quietest")
        return 1;
    if (word == "closest")
        return 2;
    if (word == "oldest")
        return 3;
    if (word == "newest")
        return 4;
    return 0;
}

// False without a context or without patch services, so a module built in either case is acquired
// but not started.
bool isPlaying(TrunelContext* context)
{
    PatchInstance* services = getPatchServices().instance;
    return context != nullptr && services != nullptr && services->isPlaying(*context);
}

} // namespace

// Both "passthrough" and "bypass" are accepted for the same mode. Any other word, an empty one
// included, means processing, so a misspelt mode leaves the module running and not silent.
int32_t XMLSerializer::readProcessingMode(const std::string& word)
{
    if (word == "mute")
        return ProcessingModeMute;
    if (word == "passthrough" || word == "bypass")
        return ProcessingModeBypass;
    return ProcessingModeProcess;
}

// The result is always between 0 and kMaxChannels. "-1" gives 0, a count above the limit gives the
// limit, and both are logged; text that does not start with a number gives 0 without a log line.
uint32_t XMLSerializer::readChannelCount(const xercesc::DOMElement* element, ReadName name) const
{
    const std::string text = attributeText(element, name);
    // strtoul stops at the first character that is not a digit, so "12abc" reads as 12. A number
    // too long for the type comes back as its largest value, which the limit test below then
    // catches.
    const unsigned long count = std::strtoul(text.c_str(), nullptr, 10);
    // strtoul turns "-1" into the largest count; a sign means no count.
    if (text.find('-') != std::string::npos || count > kMaxChannels)
    {
        logErrorLine() << "XMLSerializer: channel count " << text << " is out of range, using "
                       << (text.find('-') != std::string::npos ? 0 : kMaxChannels);
        return text.find('-') != std::string::npos ? 0 : kMaxChannels;
    }
    return static_cast<uint32_t>(count);
}

// Returns a module the caller owns. The parent is used only to find the DSP settings; adding the
// module to a group is left to the caller, as keep does in the selection reader. The result is
// null when the memory watch is over its limit, when type or id is missing, or when the factory
// makes nothing.
Trunel* XMLSerializer::buildTrunel(const xercesc::DOMElement* element, TrunelGroup* parent,
                                   const ModuleAttributes* attributes)
{
    // Tested before anything is created, so once the limit is passed the remaining Trunel elements
    // cost almost nothing. The selection reader tests the same watch after its loop and takes back
    // what it added.
    if (ResidentGrowthWatch::over())
        return nullptr;
    ModuleAttributes read;
    // A caller that has already read the attributes passes them in. Otherwise they are read into
    // the local, which has to live as long as the function because type, savedId and displayName
    // below refer into it.
    if (attributes == nullptr)
    {
        readModuleAttributes(element, read);
        attributes = &read;
    }
    if (!attributes->hasType || !attributes->hasId)
    {
        logError("buildTrunel: a module without type or id is passed over");
        return nullptr;
    }
    const std::string& type = attributes->type;
    const std::string& savedId = attributes->id;
    const std::string mode = attributes->hasMode ? attributes->mode : "process";
    const std::string& displayName = attributes->displayName;
    logInfo("XMLSerializer::buildTrunel of type: " + type + " with ID: " + savedId);

    Factory& factory = Factory::instance();
    std::unique_ptr<Trunel> module;

    if (containsAny(type, {"MidiInput_", "MidiOutput_", "AudioOutput_", "AudioDuplex_", "SlaveDuplex_"}))
    {
        // The display name is only the fallback. A CustomData child named DeviceName with content
        // replaces it, and with several such children the last one wins.
        std::string deviceName = displayName;
        for (const xercesc::DOMNode* node = element->getFirstChild(); node != nullptr;
             node = node->getNextSibling())
        {
            const xercesc::DOMElement* child = asElement(node);
            if (named(child, readNames[ReadCustomData]) && attributeText(child, NameName) == "DeviceName" &&
                child->getFirstChild() != nullptr)
                deviceName = fromParserString(child->getFirstChild()->getNodeValue());
        }
        // A SlaveDuplex_ module is not looked up by device name; it goes on to the general
        // createTrunel call below.
        if (type.find("SlaveDuplex_") == std::string::npos)
        {
            try
            {
                module.reset(factory.createDeviceTrunel(instance, deviceName, type, savedId));
            }
            catch (const InstantiationException& exception)
            {
                logError("buildTrunel: cannot create trunel " + type + " " + exception.what());
                showError(translate("Cannot create trunel") + "\n" + exception.what());
            }
            int32_t neverSubstitute = 0;
            Prefs::readInt(SettingsKeys::MIDI_neverSubstituteDevice, &neverSubstitute);
            // With the setting at 1 a missing device becomes a placeholder that carries the device
            // name as its type name. With any other value module stays null, and the general
            // factory call below gets a chance to make the type.
            if (!module && neverSubstitute == 1)
            {
                logInfo("Never substitute is on, creating an unknown for: " + displayName);
                module.reset(factory.createUnknownTrunel(instance, type, savedId));
                if (module)
                    module->setTypeName(deviceName);
            }
        }
    }

    // These types get a placeholder straight away, without trying createTrunel first. Should even
    // that fail, module is still null and the general path below is tried.
    if (!module && type.find("MidiVirtual_") != std::string::npos)
    {
        module.reset(factory.createUnknownTrunel(instance, type, savedId));
        if (module)
            module->setTypeName(displayName);
    }

    // Reached by ordinary types and by device types that have produced nothing so far. A failure
    // here is only logged, without a dialog, and the element is given up.
    if (!module)
    {
        try
        {
            module.reset(factory.createTrunel(instance, type, savedId));
        }
        catch (const InstantiationException& exception)
        {
            logError("buildTrunel: cannot create trunel " + type + " " + exception.what());
        }
        if (!module)
            return nullptr;
    }

    // A module may come back with another id than the saved one. If "A" was saved and the module
    // got "B", the entry A to B lets links read later, which still name "A", find it. No entry
    // means the id is unchanged.
    if (module->getUID() != savedId)
        idMap[savedId] = module->getUID();
    module->setMode(readProcessingMode(mode), false);
    // An empty display name leaves the module with the name it already has.
    if (!displayName.empty())
        module->setName(displayName);
    // setParams passes no deferred list, so a value whose parameter does not exist yet is still
    // offered to the module as text and not put aside.
    setParams(*module, element);

    // Has to come before init, which sets up the channels from these counts. If there are several
    // channel elements, the last one decides.
    if (auto* rewire = dynamic_cast<ReWireChannelsModule*>(module.get()))
        for (const xercesc::DOMNode* node = element->getFirstChild(); node != nullptr;
             node = node->getNextSibling())
            if (const xercesc::DOMElement* child = asElement(node); named(child, names[NameChannelConfig]))
                rewire->setChannelCounts(readChannelCount(child, ReadNumSampleOut),
                                         readChannelCount(child, ReadNumMidiIn));

    // A failed init does not discard the module. It is set inactive but still gets its presets and
    // window and is returned, so links that name its id still find an end.
    if (!module->init(instance, settingsFor(parent)))
    {
        logError("ERROR!! eff->init failed!");
        module->setActive(false);
    }

    // Preset elements are skipped for a module without the Presets flag. The selection follows the
    // load because it acts on what has just been read.
    for (const xercesc::DOMNode* node = element->getFirstChild(); node != nullptr;
         node = node->getNextSibling())
        if (named(asElement(node), names[NamePresets]) && module->hasFlags(TrunelFlags::Presets))
        {
            loadPresetsCompressed(node, *module);
            module->selectLoadedPreset();
        }

    // Null for an ordinary module, which makes the loop below ignore its channel element. Only a
    // placeholder takes its channel counts from the document this way.
    auto* placeholder = dynamic_cast<UnknownTrunel*>(module.get());
    for (const xercesc::DOMNode* node = element->getFirstChild(); node != nullptr;
         node = node->getNextSibling())
    {
        const xercesc::DOMElement* child = asElement(node);
        if (named(child, names[NameGui]))
            buildGUIForTrunel(*module, child);
        else if (named(child, names[NameChannelConfig]) && placeholder != nullptr)
            buildChannelConfig(*placeholder, child);
    }

    module->acquire();
    if (isPlaying(instance))
        module->start();
    // Records the id the module really has, not the saved one. The selection reader erases the
    // same id again when the target group refuses the module.
    loadedIds.insert(module->getUID());
    return module.release();
}

void XMLSerializer::buildGUIForTrunel(Trunel& module, const xercesc::DOMElement* element)
{
    // Only the exact word "false" counts as shown; any other text keeps the editor closed.
    const bool hidden = attributeText(element, ReadHidden) != "false";
    if (auto* placeholder = dynamic_cast<UnknownTrunel*>(&module))
    {
        // An editor kind the placeholder already has is left alone. The saved one is filled in
        // only when there is none.
        if (placeholder->getGUIType() == EditorKindNone)
            placeholder->setOriginalEditorKind(
                attributeText(element, ReadGeneric) == "true" ? EditorKindContainer : EditorKindOwnWindow);
        placeholder->setEditorWasOpen(!hidden);
    }
    for (const xercesc::DOMNode* node = element->getFirstChild(); node != nullptr;
         node = node->getNextSibling())
    {
        const xercesc::DOMElement* child = asElement(node);
        if (!named(child, names[NameGeometry]))
            continue;
        // The three arrays run in step: x, y, w, h. A coordinate that cannot be read is logged and
        // stays 0 while the others are still used, so x="12" with y="abc" gives 12 and 0.
        float fields[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        const Name keys[4] = {NameX, NameY, NameW, NameH};
        const char* letters[4] = {"x", "y", "w", "h"};
        for (int i = 0; i < 4; ++i)
        {
            double value = 0.0;
            if (ZStringToDouble(attributeText(child, keys[i]), &value))
                fields[i] = boundedCoordinate(value);
            else
                logError(std::string("XML buildGUIForTrunel ") + letters[i] + " ZStringToDouble");
        }
        Geometry rect;
        rect.x = fields[0];
        rect.y = fields[1];
        rect.w = fields[2];
        rect.h = fields[3];
        module.setWindowRect(rect);
        // The editor is only noted here for the caller to deal with. This needs a Geometry child,
        // a caller that passed a list, and recording switched on, which the selection reader turns
        // off when cloning.
        if (!hidden && recordEditorStates && openEditors != nullptr)
            openEditors->push_back(&module);
    }
}

void XMLSerializer::buildChannelConfig(UnknownTrunel& module, const xercesc::DOMElement* element)
{
    // Every count goes through readChannelCount and so has its limits. The arguments below are
    // positional: input before output, for sample, MIDI, freq and mag in turn.
    const auto count = [&](ReadName name) { return static_cast<int32_t>(readChannelCount(element, name)); };
    module.setChannels(count(ReadNumSampleIn), count(ReadNumSampleOut), count(ReadNumMidiIn),
                       count(ReadNumMidiOut), count(ReadNumFreqIn), count(ReadNumFreqOut),
                       count(ReadNumMagIn), count(ReadNumMagOut));
}

TrunelGroup* XMLSerializer::buildWrappedGroup(const xercesc::DOMElement* element)
{
    // Only the last group element counts; the ones before it are not kept.
    const xercesc::DOMElement* last = nullptr;
    for (const xercesc::DOMNode* node = element->getFirstChild(); node != nullptr;
         node = node->getNextSibling())
        if (const xercesc::DOMElement* child = asElement(node); named(child, names[NameTrunelGroup]))
            last = child;
    // The group is built without a parent because it will belong to the adapter, not to the group
    // being filled. The caller owns the result, which is null when there is no group element or
    // the group cannot be built.
    return last != nullptr ? buildTrunelGroup(last, nullptr) : nullptr;
}

// Unlike buildTrunel, this adds the module to the parent itself. The returned pointer is owned by
// the parent, so a caller must neither add nor delete it; the selection reader just notes its id.
Trunel* XMLSerializer::buildDSPAdapter(const xercesc::DOMElement* element, TrunelGroup& parent)
{
    const std::string displayName = attributeText(element, NameDisplayName);
    const int32_t mode = readProcessingMode(attributeText(element, NameProcessingMode));
    if (!hasAttribute(element, NameId))
    {
        logError("buildDSPAdapter: an adapter without id is passed over");
        return nullptr;
    }
    const std::string savedId = attributeText(element, NameId);
    double multiplier = 1.0;
    // The conversion can leave a partly read number behind when it fails, so the multiplier is put
    // back to 1 explicitly.
    if (hasAttribute(element, ReadSampleRateMultiplier) &&
        !ZStringToDouble(attributeText(element, ReadSampleRateMultiplier), &multiplier))
        multiplier = 1.0;
    // Written as a negation so that NaN is caught too: NaN > 0 is false, which leads here and
    // gives 1. A plain test for <= 0 would let NaN pass this check and the range check below.
    if (!(multiplier > 0.0))
    {
        logErrorLine() << "buildDSPAdapter: sample rate multiplier " << multiplier
                       << " is not above 0, using 1";
        multiplier = 1.0;
    }
    else if (multiplier < kMinSampleRateMultiplier || multiplier > kMaxSampleRateMultiplier)
    {
        const double bounded =
            multiplier < kMinSampleRateMultiplier ? kMinSampleRateMultiplier : kMaxSampleRateMultiplier;
        logErrorLine() << "buildDSPAdapter: sample rate multiplier " << multiplier
                       << " is out of range, using " << bounded;
        multiplier = bounded;
    }

    std::unique_ptr<TrunelGroup> group(buildWrappedGroup(element));
    if (!group)
        return nullptr;
    group->loadCustomColour();

    DSPInfo* outer = settingsFor(&parent);
    PatchAdapterMaker* maker = getPatchServices().adapters;
    if (outer == nullptr || maker == nullptr)
    {
        logError("buildDSPAdapter: no DSP adapter can be made here");
        return nullptr;
    }
    // Without a rate change the adapter runs its group one frame per block.
    const bool resample = multiplier != 1.0;
    // With an outer rate of 44100, a block of 64 and an allowed multiplier of 2, the group gets
    // 88200 and 128. With a multiplier of 1 it gets the outer integer rate and a block of 1.
    // Fractions are cut off, not rounded.
    const int sampleRate =
        resample ? truncateToInt32(outer->sampleRate * multiplier) : static_cast<int>(outer->sampleRateInt);
    const int blockSize = resample ? truncateToInt32(double(outer->blockSize) * multiplier) : 1;
    const auto settings = std::make_unique<DSPInfo>(sampleRate, blockSize, static_cast<int>(outer->fftSize),
                                                    outer->overlap, outer->higherPrecisionFFT, false);

    // The local pointer still owns the group during this call. If no adapter comes back, the group
    // is deleted on return; once there is one, release hands the group over. A maker must
    // therefore not keep the group when it returns null.
    std::unique_ptr<Trunel> adapter(
        maker->makeDSPAdapter(instance, group.get(), *settings, resample, multiplier));
    if (!adapter)
        return nullptr;
    group.release();

    // The saved id is kept unless another live module holds it; the adapter itself does not count
    // as another. The change goes into idMap before later link elements are read, since they are
    // joined through it.
    std::string id = savedId;
    const Trunel* holder = Trunel::findTrunelById(id);
    if (holder != nullptr && holder != adapter.get())
    {
        Trunel::generateUniqueId(id);
        idMap[savedId] = id;
    }
    adapter->setUID(id);
    // The rename is queued under the adapter's id, so it comes after the id.
    adapter->setName(displayName);
    // The adapter itself is initialised with the parent's settings. The converted ones were meant
    // for the group inside and went to the maker.
    adapter->init(instance, outer);

    // Ownership passes to the parent only after addTrunel succeeds. On a refusal the unique_ptr
    // destroys the adapter, and its id never enters loadedIds.
    Trunel* added = adapter.get();
    if (!parent.addTrunel(added))
        return nullptr;
    adapter.release();
    loadedIds.insert(added->getUID());
    added->setMode(mode, false);
    return added;
}

// Follows the same steps and ownership rules as buildDSPAdapter: the module is added to the parent
// here and the returned pointer is not the caller's to delete. A missing polyphony attribute
// rejects the element, while one out of range is corrected.
Trunel* XMLSerializer::buildPolyphonyAdapter(const xercesc::DOMElement* element, TrunelGroup& parent)
{
    if (!hasAttribute(element, ReadPolyphony) || !hasAttribute(element, NameId))
    {
        logError("buildPolyphonyAdapter: a polyphonic module without polyphony or id is passed over");
        return nullptr;
    }
    const long polyphony = std::strtol(attributeText(element, ReadPolyphony).c_str(), nullptr, 10);
    uint32_t voices = static_cast<uint32_t>(polyphony);
    // The test uses the signed value, because a negative number cast to unsigned would look like a
    // huge voice count. "0", "-3" and text without digits all give 1 voice; too large a number
    // gives kMaxVoices.
    if (polyphony < 1 || polyphony > long(kMaxVoices))
    {
        voices = polyphony < 1 ? 1 : kMaxVoices;
        logErrorLine() << "buildPolyphonyAdapter: polyphony " << polyphony << " is out of range, using "
                       << voices;
    }
    const std::string displayName = attributeText(element, NameDisplayName);
    const int32_t mode = readProcessingMode(attributeText(element, NameProcessingMode));
    const std::string savedId = attributeText(element, NameId);
    const bool retrigger = attributeText(element, ReadRetrigger) == "true";
    const int32_t stealing = stealingPriorityOfWord(attributeText(element, ReadStealingPriority));
    const int32_t protection = noteProtectionOfWord(attributeText(element, ReadNoteProtection));

    std::unique_ptr<TrunelGroup> group(buildWrappedGroup(element));
    if (!group)
        return nullptr;
    group->loadCustomColour();

    PatchAdapterMaker* maker = getPatchServices().adapters;
    if (maker == nullptr)
    {
        logError("buildPolyphonyAdapter: no polyphonic module can be made here");
        return nullptr;
    }
    // The group changes hands as in the DSP adapter: it is deleted here if no module is made and
    // released only when one exists.
    std::unique_ptr<Trunel> module(maker->makePolyphonic(instance, group.get(), voices));
    if (!module)
        return nullptr;
    group.release();

    std::string id = savedId;
    const Trunel* holder = Trunel::findTrunelById(id);
    if (holder != nullptr && holder != module.get())
    {
        Trunel::generateUniqueId(id);
        idMap[savedId] = id;
    }
    // The voice settings are passed on before init, and only if the maker returned a
    // PolyphonicModule; any other module is used without them.
    if (auto* polyphonic = dynamic_cast<PolyphonicModule*>(module.get()))
    {
        polyphonic->setRetrigger(retrigger);
        polyphonic->setVoiceAllocationMode(protection);
        polyphonic->setVoiceStealingMode(stealing);
    }
    module->setUID(id);
    // Queued under the module's id, so after the id.
    module->setName(displayName);
    module->init(instance, settingsFor(&parent));

    Trunel* added = module.get();
    // If the parent refuses the module, it is destroyed on return. Only an accepted one is
    // released, recorded in loadedIds and given its mode.
    if (!parent.addTrunel(added))
        return nullptr;
    module.release();
    loadedIds.insert(added->getUID());
    added->setMode(mode, false);
    return added;
}

} // namespace zentor
