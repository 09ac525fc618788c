// The readers of the document-level sections of a patch: media pool,
// parameter links, sync links, MIDI feedback, OSC targets and worker
// assignments. They join modules already built, looked up by their
// translated ids.
//
// Which modules a reader may bind to: in a patch or group file, only the
// modules this load built (a document names its own modules; an id of some
// other live module that happens to match is not the document's to link,
// sync or export). A pasted selection may also reach live modules outside
// it, as the copy next to the originals keeps the links of the originals.
//
// Media-pool paths stay texts; before the pool opens one, it must be a
// regular file (or nothing, which the pool reports as missing).
//
// An OSC target from a document that names a host other than this machine
// is kept (listed and saved again) but does not send until the setting
// "OSC.allowRemoteTargets" reads 1, so that opening a file never sends
// parameter values to a host the user did not choose.

#include "serialization/XMLSerializer.h"

#include "foundation/Log.h"
#include "foundation/Prefs.h"
#include "foundation/SettingsKeys.h"
#include "foundation/TextConversions.h"
#include "foundation/Translation.h"
#include "model/groups/TrunelGroup.h"
#include "model/midi/MIDIFeedbackModule.h"
#include "model/module/Trunel.h"
#include "model/module/UnknownTrunel.h"
#include "model/parameters/Parameter.h"
#include "model/parameters/ParameterPool.h"
#include "model/sync/SyncSource.h"
#include "serialization/DOMElements.h"
#include "serialization/LoadPrompt.h"
#include "serialization/PatchServices.h"

#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMNode.hpp>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

namespace zentor
{

namespace
{

const char kMIDIFeedbackKey[] = "MIDIFeedback";
const char kSectionsMissingLinkEnd[] = "Cannot find either the producer or the listener of this paramlink";

// Signed decimal: stops at the first character that is no digit; 0 without digits.
int32_t toInt(const std::string& text)
{
    return static_cast<int32_t>(std::strtol(text.c_str(), nullptr, 10));
}

uint32_t toUnsigned(const std::string& text)
{
    return static_cast<uint32_t>(std::strtoul(text.c_str(), nullptr, 10));
}

// Calls take with the attribute of every child element of that name, in
// document order; a child without the attribute is logged and passed over.
template <typename Take>
void forEachChildAttribute(const xercesc::DOMElement* element, const char* childName, const char* attribute,
                           Take take)
{
    const ParserString name = toParserString(childName);
    for (const xercesc::DOMNode* child = element->getFirstChild(); child != nullptr;
         child = child->getNextSibling())
    {
        const xercesc::DOMElement* entry = asElement(child);
        std::string value;
        if (named(entry, name) && readAttribute(entry, attribute, value))
            take(value);
    }
}

// The file name of a path written on either system: after the last slash or backslash.
// Whether a media path may be handed to the pool: no URL, and, when
// something is there, a regular file (links followed), never a device, a
// FIFO or a folder. A path that names nothing passes; the pool answers it as
// missing.
bool isOpenableMediaPath(const std::string& path)
{
    const size_t colon = path.find("://");
    if (colon != std::string::npos && colon > 0 && path.find('/') > colon)
        return false;
    struct stat status = {};
    return ::stat(path.c_str(), &status) != 0 || S_ISREG(status.st_mode);
}

std::string sectionFileNameOf(const std::string& path)
{
    const size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string folderOf(const std::string& path)
{
    const size_t cut = path.find_last_of('/');
    return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

std::string readSetting(const char* key)
{
    std::string value;
    Prefs::readString(key, &value);
    return value;
}

void appendStoredPair(UnknownTrunel& placeholder, const char* key, const std::string& source,
                      const std::string& destination)
{
    std::string stored;
    const std::string pair = source + "," + destination;
    if (placeholder.getStoredValue(key, stored))
        placeholder.setStoredValue(key, stored + "," + pair);
    else
        placeholder.setStoredValue(key, pair);
}

// A sync link with a placeholder at either end cannot be made; the
// placeholder keeps it to be written back: the destination when it is one,
// else the source. False when neither end is a placeholder.
bool keptByPlaceholder(Trunel& source, Trunel& destination)
{
    auto* keeper = dynamic_cast<UnknownTrunel*>(&destination);
    if (keeper == nullptr)
        keeper = dynamic_cast<UnknownTrunel*>(&source);
    if (keeper == nullptr)
        return false;
    appendStoredPair(*keeper, kStoredSyncLinksKey, source.getUID(), destination.getUID());
    return true;
}

} // namespace

Trunel* XMLSerializer::findSectionModule(const std::string& id) const
{
    if (!pastingSelection && loadedIds.count(id) == 0)
        return nullptr;
    return Trunel::findTrunelById(id);
}

void XMLSerializer::buildParameterLink(const xercesc::DOMElement* element)
{
    std::string producerId, producerParameter, listenerId, listenerParameter;
    if (!readAttribute(element, "producerId", producerId) ||
        !readAttribute(element, "producerParamId", producerParameter) ||
        !readAttribute(element, "listenerId", listenerId) ||
        !readAttribute(element, "listenerParamId", listenerParameter))
        return;

    Trunel* producer = findSectionModule(translateId(producerId));
    Trunel* listener = findSectionModule(translateId(listenerId));
    if (producer == nullptr || listener == nullptr)
    {
        logError(kSectionsMissingLinkEnd);
        return;
    }

    const int32_t producerNumber = toInt(producerParameter);
    const int32_t listenerNumber = toInt(listenerParameter);
    // A placeholder keeps the links of the parameters it stands for.
    const auto parameterOf = [](Trunel& module, int32_t number)
    {
        if (auto* placeholder = dynamic_cast<UnknownTrunel*>(&module))
            return placeholder->keptParameter(number);
        return module.getParameter(number);
    };
    Parameter* from = parameterOf(*producer, producerNumber);
    Parameter* to = parameterOf(*listener, listenerNumber);
    if (from != nullptr && to != nullptr)
        ParameterPool::instance().linkParameters(from, to, nullptr, true);
}

bool XMLSerializer::readSectionEnds(const xercesc::DOMElement* element, SectionEnds& ends) const
{
    if (!readAttribute(element, "source", ends.sourceId) ||
        !readAttribute(element, "destination", ends.destinationId))
        return false;
    ends.source = findSectionModule(translateId(ends.sourceId));
    ends.destination = findSectionModule(translateId(ends.destinationId));
    return true;
}

void XMLSerializer::buildSyncLink(const xercesc::DOMElement* element)
{
    SectionEnds ends;
    if (!readSectionEnds(element, ends))
        return;
    Trunel* source = ends.source;
    Trunel* destination = ends.destination;
    if (source == nullptr || destination == nullptr)
    {
        logErrorLine() << "buildSyncLink, cannot find "
                       << (source == nullptr ? ends.sourceId : ends.destinationId);
        return;
    }
    if (keptByPlaceholder(*source, *destination))
        return;

    if (!source->isActive())
    {
        logError("buildSyncLink, source is malfunctioning!");
        return;
    }
    auto* master = dynamic_cast<SyncSource*>(source);
    if (master == nullptr)
    {
        logError("buildSyncLink, source is NOT a Master!");
        return;
    }
    const auto* sourceGroup = dynamic_cast<const TrunelGroup*>(source);
    if (!source->hasFlags(TrunelFlags::SyncSource) &&
        !(sourceGroup != nullptr && sourceGroup->containsTrunel(destination->getUID(), true)))
    {
        logError("buildSyncLink, source is NOT in a state to be master!");
        return;
    }
    if (!destination->isActive())
    {
        logError("buildSyncLink, destination is malfunctioning!");
        return;
    }
    if (!destination->hasFlags(TrunelFlags::FollowsSync) && !isVSTModule(*destination) &&
        dynamic_cast<TrunelGroup*>(destination) == nullptr)
    {
        logError("buildSyncLink, destination is NOT a Slave!");
        return;
    }

    destination->setSource(master);
    master->addListener(destination);
}

void XMLSerializer::buildSelectionSyncLink(const xercesc::DOMElement* element)
{
    SectionEnds ends;
    if (!readSectionEnds(element, ends))
        return;
    const bool sourceCopied = idMap.count(ends.sourceId) != 0;
    const bool destinationCopied = idMap.count(ends.destinationId) != 0;
    Trunel* destination = ends.destination;
    auto* master = dynamic_cast<SyncSource*>(ends.source);

    // A copied source does not take an outside listener from the source it follows.
    if (sourceCopied && !destinationCopied && destination != nullptr && destination->getSource() != nullptr)
        return;
    if (destination == nullptr)
        return;
    if (ends.source != nullptr && keptByPlaceholder(*ends.source, *destination))
        return;
    destination->setSource(master);
    if (master != nullptr)
        master->addListener(destination);
}

void XMLSerializer::buildMIDIFeedback(const xercesc::DOMElement* element)
{
    SectionEnds ends;
    if (!readSectionEnds(element, ends) || ends.source == nullptr || ends.destination == nullptr)
        return;
    Trunel* source = ends.source;
    Trunel* destination = ends.destination;

    auto* sourceDevice = dynamic_cast<MIDIFeedbackModule*>(source);
    auto* destinationDevice = dynamic_cast<MIDIFeedbackModule*>(destination);
    if (sourceDevice != nullptr && destinationDevice != nullptr)
    {
        sourceDevice->addFeedbackDestination(destination);
        destinationDevice->addFeedbackSource(source);
        return;
    }
    Trunel* other = sourceDevice != nullptr ? destination : source;
    if (auto* placeholder = dynamic_cast<UnknownTrunel*>(other))
        appendStoredPair(*placeholder, kMIDIFeedbackKey, source->getUID(), destination->getUID());
}

void XMLSerializer::buildOSCServer(const xercesc::DOMElement* element)
{
    std::string name, host, portText;
    if (!readAttribute(element, "name", name) || !readAttribute(element, "ipAddress", host) ||
        !readAttribute(element, "portNumber", portText))
        return;
    PatchOSCClient* client = getPatchServices().oscClient;
    if (client == nullptr)
        return;

    bool found = false;
    int32_t number = 0;
    std::vector<int32_t> targets;
    client->getTargetIds(targets);
    for (const int32_t target : targets)
    {
        std::string targetName, targetHost;
        uint32_t targetPort = 0;
        if (client->getTarget(target, targetName, targetHost, targetPort) && targetName == name)
        {
            found = true;
            number = target;
        }
    }
    // A target already known keeps its own state; a new one sends only when
    // the client finds it on this machine or remote targets are allowed.
    if (!found)
        found = client->addTarget(name, host, toUnsigned(portText), true, number);
    if (!found)
        return;

    forEachChildAttribute(element, "OSCExport", "trunelID",
                          [&](const std::string& documentId)
                          {
                              const std::string id = translateId(documentId);
                              if (pastingSelection || loadedIds.count(id) != 0)
                                  client->addModuleTarget(id, number);
                          });
}

void XMLSerializer::buildMPAssign(const xercesc::DOMElement* element)
{
    std::string id, workerText;
    if (!readAttribute(element, "trunelId", id) || !readAttribute(element, "workerNum", workerText))
        return;
    const int32_t worker = toInt(workerText);
    logInfo("attempting to assign to " + std::to_string(worker));
    PatchWorkerPool* pool = getPatchServices().workerPool;
    Trunel* module = findSectionModule(translateId(id));
    if (module == nullptr)
    {
        logErrorLine() << "MPAssign, cannot find " << id;
        return;
    }
    if (pool != nullptr)
        pool->assignWorker(module, worker);
}

namespace
{

// One box's text for all the media files of a patch that failed to load.
std::string mediaFailureSummary(const std::vector<std::string>& failures)
{
    constexpr size_t kListed = 60;
    if (failures.empty())
        return std::string();
    if (failures.size() == 1)
        return "Unable to load: " + failures.front();
    std::string text = "Unable to load " + std::to_string(failures.size()) + " media files:";
    for (size_t i = 0; i < failures.size() && i < kListed; ++i)
        text += "\n" + failures[i];
    if (failures.size() > kListed)
        text += "\n... " + std::to_string(failures.size() - kListed) + " more in trunel.log";
    return text;
}

} // namespace

void XMLSerializer::buildMediaPool(const xercesc::DOMElement* element)
{
    PatchMediaPool* pool = getPatchServices().mediaPool;
    if (pool == nullptr)
        return;
    bool search = true;
    bool ask = true;
    // Every file that failed, with its reason, told in one box at the end.
    std::vector<std::string> failures;
    const auto reportUnloadable = [pool, &failures](int32_t result, const std::string& path)
    {
        std::string reason = pool->lastLoadProblem();
        if (reason.empty() && result == MediaAudioUnopenable)
            reason = translate("not an audio file");
        else if (reason.empty() && result == MediaFileUnreadable)
            reason = translate("the file could not be read");
        // Unreadable samples without a reason: the user cancelled the load.
        if (result == MediaAudioUnopenable || result == MediaFileUnreadable ||
            (result == MediaDataUnreadable && !reason.empty()))
        {
            logError("Media file not loaded: " + path + " (" + reason + ")");
            failures.push_back(path + " (" + reason + ")");
        }
    };

    const auto load = [pool](const std::string& path)
    {
        if (isOpenableMediaPath(path))
            return pool->load(path);
        logError("Media file refused, it is no regular file: " + path);
        return int32_t(MediaFileMissing);
    };

    forEachChildAttribute(
        element, "MediaEntry", "filename",
        [&](const std::string& path)
        {
            const int32_t result = load(path);
            if (result != MediaFileMissing)
            {
                reportUnloadable(result, path);
                return;
            }
            if (!search)
                return;

            const std::string fileName = sectionFileNameOf(path);
            std::string mediaFolder = readSetting(SettingsKeys::Application_mediaDir);
            if (load(mediaFolder + "/" + fileName) != MediaFileMissing)
                return;
            if (load(readSetting(SettingsKeys::Application_baseDir_x64) + "/" + path) != MediaFileMissing)
                return;

            if (ask)
            {
                ask = false;
                if (!getLoadPrompt().askYesNo(translate("Cannot find some Mediapool files. Browse for them?"),
                                              translate("Zentor Trunel")))
                {
                    search = false;
                    return;
                }
            }
            std::error_code error;
            if (!std::filesystem::is_directory(mediaFolder, error))
                mediaFolder.clear();
            std::string chosen;
            if (!getLoadPrompt().chooseFile("Locate media file: " + fileName, mediaFolder, fileName, fileName,
                                            chosen))
                return;
            Prefs::writeString(SettingsKeys::Application_mediaDir, folderOf(chosen));
            reportUnloadable(load(chosen), path);
        });
    if (!failures.empty())
        showError(mediaFailureSummary(failures));
}

} // namespace zentor
