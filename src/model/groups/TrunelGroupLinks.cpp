// Links between the channels of a group's modules.
//
// A link record names its ends by unique id; the group's own id stands for
// the group's inputs (as source, through the input connector) or outputs (as
// destination, through the output connector). Four cases follow from which
// ends are the group: 1 both, 2 the destination only, 3 the source only,
// 4 neither. The destination keeps an InputLink to the source module and
// both channels count the link; those change under the graph lock, which
// the processing threads only try. The group indexes its links by their
// ends and by module id, so a patch loads and closes in time linear in its
// links.

#include "model/groups/TrunelGroup.h"

#include "foundation/Log.h"
#include "foundation/NodePool.h"
#include "model/groups/TrunelGroupGraphEdit.h"

#include <algorithm>
#include <functional>
#include <memory_resource>

namespace zentor
{

namespace
{

const std::string& idOf(const Trunel* module)
{
    static const std::string none;
    return module ? module->getUID() : none;
}

bool hasNoOutputs(const Trunel* module)
{
    return module && module->getChannelList(ChannelDirectionOutput).empty();
}

} // namespace

std::pmr::memory_resource* TrunelGroup::indexRoom()
{
    // Never destroyed: groups may outlive the static objects.
    static std::pmr::memory_resource* const room = new NodePool(true);
    return room;
}

size_t TrunelGroup::linkHash(const TrunelLink& link)
{
    const std::hash<std::string> text;
    size_t hash = text(link.sourceId);
    auto mix = [&hash](size_t value) { hash ^= value + 0x9e3779b97f4a7c15ULL + (hash << 6) + (hash >> 2); };
    mix(link.sourceChannel);
    mix(text(link.destinationId));
    mix(link.destinationChannel);
    return hash;
}

TrunelGroup::LinkIndex::const_iterator TrunelGroup::indexedLink(const TrunelLink& link, size_t hash) const
{
    const auto range = linkIndex.equal_range(hash);
    for (auto entry = range.first; entry != range.second; ++entry)
        if (*entry->second == link)
            return entry;
    return linkIndex.end();
}

void TrunelGroup::indexLink(LinkList::iterator link, size_t hash)
{
    linkIndex.emplace(hash, link);
    linksAtId[link->sourceId].push_back(link);
    if (link->destinationId != link->sourceId)
        linksAtId[link->destinationId].push_back(link);
}

void TrunelGroup::forgetLink(LinkIndex::const_iterator entry)
{
    const LinkList::iterator link = entry->second;
    linkIndex.erase(entry);
    auto unlist = [&](const std::string& id)
    {
        auto at = linksAtId.find(id);
        if (at == linksAtId.end())
            return;
        std::pmr::vector<LinkList::iterator>& list = at->second;
        const auto found = std::find(list.begin(), list.end(), link);
        if (found != list.end())
            list.erase(found);
        if (list.empty())
            linksAtId.erase(at);
    };
    unlist(link->sourceId);
    if (link->destinationId != link->sourceId)
        unlist(link->destinationId);
    links.erase(link);
}

bool TrunelGroup::hasLink(const TrunelLink& link) const
{
    return indexedLink(link, linkHash(link)) != linkIndex.end();
}

void TrunelGroup::getLinksOf(const std::string& id, LinkList& out) const
{
    const auto at = linksAtId.find(id);
    if (at == linksAtId.end())
        return;
    for (LinkList::iterator link : at->second)
        out.push_back(*link);
}

bool TrunelGroup::linkTrunels(const TrunelLink& link, bool lock)
{
    const size_t hash = linkHash(link);
    if (indexedLink(link, hash) != linkIndex.end())
    {
        logError("linkTrunels - link already exist");
        return false;
    }
    GraphLockOwner* owner = findInstance();
    if (!owner)
        logError("linkTrunels - no instance!");

    const std::string& ownId = getUID();
    int linkCase = 0;
    Trunel* source = nullptr;
    Trunel* destination = nullptr;
    TrunelLink record = link;
    if (link.destinationId == ownId)
    {
        destination = outputConnector;
        if (link.sourceId == ownId)
        {
            linkCase = 1;
            source = inputConnector;
        }
        else
        {
            linkCase = 2;
            source = findTrunelById(link.sourceId);
        }
        if (!source || !destination)
            return false;
        record.sourceId = source->getUID();
        record.destinationId = destination->getUID();
    }
    else
    {
        destination = findTrunel(link.destinationId);
        if (!destination)
            return false;
        if (link.sourceId == ownId)
        {
            linkCase = 3;
            source = inputConnector;
            if (!source)
                return false;
            record.sourceId = source->getUID();
        }
        else
        {
            linkCase = 4;
            source = findTrunel(link.sourceId);
            if (!source)
            {
                logError("linkTrunels - no callee");
                return false;
            }
        }
    }

    const Trunel::ChannelList& inputs = destination->getChannelList(ChannelDirectionInput);
    const Trunel::ChannelList& outputs = source->getChannelList(ChannelDirectionOutput);
    if (link.destinationChannel >= inputs.size() || link.sourceChannel >= outputs.size())
    {
        logErrorLine() << "linkTrunels - invalid channel index " << linkCase;
        logErrorLine() << "src: " << link.sourceChannel << "vs " << int64_t(outputs.size()) - 1;
        logErrorLine() << "dst: " << link.destinationChannel << "vs " << int64_t(inputs.size()) - 1;
        return false;
    }
    const int32_t sourceKind = outputs[link.sourceChannel].kind;
    const int32_t destinationKind = inputs[link.destinationChannel].kind;
    if (sourceKind != destinationKind)
    {
        logErrorLine() << "linkTrunels - non-matching channel types " << linkCase;
        logErrorLine() << "src: " << sourceKind << " dst: " << destinationKind;
        return false;
    }

    {
        GraphEdit edit(owner, lock);
        destination->addInputLink(source, record);
        destination->channelConnectionOperation(ChannelDirectionInput, int32_t(link.destinationChannel), 0);
        source->channelConnectionOperation(ChannelDirectionOutput, int32_t(link.sourceChannel), 0);
        if (edit.failed())
            logErrorLine() << "linkTrunels mutex lock failed " << linkCase;
    }
    indexLink(links.insert(links.end(), link), hash);
    return true;
}

void TrunelGroup::unlinkTrunels(const TrunelLink& link, bool lock)
{
    Trunel* destination = findTrunelById(link.destinationId);
    Trunel* source = findTrunelById(link.sourceId);

    int linkCase = 0;
    // The module whose input link goes, and the module whose output count
    // goes down; either may be missing.
    Trunel* receiver = nullptr;
    Trunel* sender = nullptr;
    bool forceLock = false;
    TrunelLink record = link;
    if (destination == this)
    {
        receiver = outputConnector;
        record.destinationId = idOf(outputConnector);
        if (source == this)
        {
            linkCase = 1;
            sender = inputConnector;
            record.sourceId = idOf(inputConnector);
        }
        else
        {
            linkCase = 2;
            sender = source;
        }
    }
    else if (source == this)
    {
        linkCase = 3;
        receiver = destination;
        sender = destination ? inputConnector : nullptr;
        record.sourceId = idOf(inputConnector);
        forceLock = hasNoOutputs(destination);
    }
    else
    {
        linkCase = 4;
        // Without a destination there is nothing to clear. Without a source
        // the destination still drops its link: it would point at a module
        // that is gone.
        if (!destination)
            return;
        receiver = destination;
        sender = source;
        forceLock = hasNoOutputs(destination);
    }

    {
        GraphEdit edit(findInstance(), lock || forceLock);
        if (receiver)
        {
            receiver->removeInputLink(record);
            receiver->channelConnectionOperation(ChannelDirectionInput, int32_t(link.destinationChannel), 1);
        }
        if (sender)
            sender->channelConnectionOperation(ChannelDirectionOutput, int32_t(link.sourceChannel), 1);
        if (edit.failed())
            logErrorLine() << "unlinkTrunels mutex lock failed " << linkCase;
    }

    const auto found = indexedLink(link, linkHash(link));
    if (found != linkIndex.end())
        forgetLink(found);
}

void TrunelGroup::unlinkAllOf(const std::string& id, bool lock)
{
    const auto at = linksAtId.find(id);
    if (at == linksAtId.end())
        return;
    std::vector<TrunelLink> named;
    named.reserve(at->second.size());
    for (LinkList::iterator link : at->second)
        named.push_back(*link);
    for (const TrunelLink& link : named)
        unlinkTrunels(link, lock);
}

} // namespace zentor
