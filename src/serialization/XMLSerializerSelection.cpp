// The selection writers of XMLSerializer: the documents that the cut, copy,
// delete, group and add-module commands keep of parts of a patch, and the
// voice document of the polyphonic module. The selection reader builds them
// back (XMLSerializerPaste.cpp).
//
//   <?xml version="1.0" encoding="ISO-8859-1"?>
//   <TrunelSelection parentGroup="UID_1">
//   	<Trunel id="UID_2" ...>...</Trunel>
//   	<Link producerId="UID_1" producerChannel="0" listenerId="UID_2" listenerChannel="0"/>
//   	<ParameterLink .../> <SyncLink .../> <MIDIFeedback .../> <OSCServer ...>...</OSCServer>
//   </TrunelSelection>

#include "serialization/XMLSerializer.h"

#include "foundation/Log.h"
#include "model/groups/TrunelGroup.h"
#include "model/midi/MIDIFeedbackModule.h"
#include "model/module/Trunel.h"
#include "model/parameters/Parameter.h"
#include "model/parameters/ParameterPool.h"
#include "model/parameters/VirtualParameter.h"
#include "model/sync/SyncSource.h"
#include "serialization/LoadPrompt.h"
#include "serialization/PatchServices.h"

#include <algorithm>
#include <locale>
#include <string>
#include <vector>

namespace zentor
{

namespace
{

const char kSelectionFailed[] = "Major error occurred while trying to save selection";

// Writes a leading space before the name, so calls can follow an element name or one another
// directly. The value goes through writeEscaped because it stands between double quotes; the name
// is written as it is and must already be valid XML.
void writeAttribute(std::ostream& stream, const char* name, const std::string& value)
{
    stream << ' ' << name << "=\"";
    SerializerBase::writeEscaped(stream, value);
    stream << '"';
}

void writeSelectionStart(std::ostream& stream, const std::string* parentGroup)
{
    // The classic locale stays on the stream for all that is written after this, so a number
    // streamed later gets no grouping: 1234 stays 1234 whatever the user's locale is.
    stream.imbue(std::locale::classic());
    stream << "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n";
    stream << "<TrunelSelection";
    // A null pointer leaves the attribute out altogether, which differs from writing it with an
    // empty value.
    if (parentGroup != nullptr)
        writeAttribute(stream, "parentGroup", *parentGroup);
    stream << ">\n";
}

void writeSelectionEnd(std::ostream& stream)
{
    stream << "</TrunelSelection>\n";
    stream.flush();
}

// The error box logs its text as an error line too.
void reportSelectionFailure()
{
    showError(kSelectionFailed);
}

// Returns a reference, so the answer for a parameter without an owner must be a static empty
// string; a local one would be gone on return. Two ownerless parameters therefore compare as
// having the same owner.
const std::string& ownerId(const Parameter& parameter)
{
    static const std::string none;
    const ParameterSource* owner = parameter.getSource();
    return owner != nullptr ? owner->getUID() : none;
}

// Whether the link is one of an exported parameter and its own target.
bool isExportLink(const Parameter* producer, const Parameter* listener)
{
    if (const auto* exported = dynamic_cast<const VirtualParameter*>(producer);
        exported != nullptr && exported->getTarget() == listener)
        return true;
    const auto* exported = dynamic_cast<const VirtualParameter*>(listener);
    return exported != nullptr && exported->getTarget() == producer;
}

// A parameter that belongs to no module gives false, since a dynamic_cast of a null pointer yields
// null.
bool listensOnMIDIDevice(const Parameter* listener)
{
    return listener != nullptr && dynamic_cast<const MIDIFeedbackModule*>(listener->getTrunel()) != nullptr;
}

// Compares the parameter number and the owner's id at both ends, not the pointers. The number
// alone would not do: parameter 3 of UID_2 and parameter 3 of UID_5 are different ends. Both
// pointers of each stored pair are dereferenced, so only pairs with two non-null ends may be put
// in the list.
bool isWrittenAlready(const std::vector<ParameterLinkPair>& written, const Parameter& producer,
                      const Parameter& listener)
{
    return std::any_of(written.begin(), written.end(),
                       [&](const ParameterLinkPair& pair)
                       {
                           return pair.producer->getId() == producer.getId() &&
                                  pair.listener->getId() == listener.getId() &&
                                  ownerId(*pair.producer) == ownerId(producer) &&
                                  ownerId(*pair.listener) == ownerId(listener);
                       });
}

// The children of a group in ascending order of their unique ids.
std::vector<Trunel*> childrenOf(TrunelGroup& group)
{
    std::vector<std::string> ids;
    group.getTrunelIds(ids);
    std::vector<Trunel*> children;
    for (const std::string& id : ids)
        if (Trunel* child = group.findTrunel(id))
            children.push_back(child);
    return children;
}

// The group test has to come first: a group is a Trunel as well and would otherwise be written as
// a plain module.
void writeChildOrModule(XMLSerializer& serializer, std::ostream& stream, Trunel& module, int level)
{
    if (auto* group = dynamic_cast<TrunelGroup*>(&module))
        serializer.writeGroup(stream, *group, level);
    else
        serializer.writeTrunel(stream, module, level);
}

} // namespace

// Writes in passes over the same selection: first the modules, then cables, parameter links, sync
// links, MIDI feedback and OSC targets. The modules must lead, because the section readers join
// only modules that they can already find by id.
void XMLSerializer::saveSelection(const GLObjectList& objects, std::ostream& out)
{
    logInfo("--saveSelection objects in");

    std::string parentGroup;
    bool hasParentGroup = false;
    // Only the first Body in the list decides the parent group. The loop stops there even when
    // that body has no module or its module has no parent, and then no parentGroup is written.
    for (GLObject* object : objects)
        if (auto* body = dynamic_cast<Body*>(object))
        {
            Trunel* module = body->getTrunel();
            if (module != nullptr && module->getParentGroup() != nullptr)
            {
                parentGroup = module->getParentGroup()->getUID();
                hasParentGroup = true;
            }
            break;
        }

    writeSelectionStart(out, hasParentGroup ? &parentGroup : nullptr);
    try
    {
        // Filled with the modules that really were written, in selection order. The later passes
        // look each one up again by id and pass over an id that is no longer found.
        std::vector<std::string> ids;
        for (GLObject* object : objects)
        {
            auto* body = dynamic_cast<Body*>(object);
            Trunel* module = body != nullptr ? body->getTrunel() : nullptr;
            if (module == nullptr)
                continue;
            module->saveCustomColour();
            writeChildOrModule(*this, out, *module, 1);
            ids.push_back(module->getUID());
        }
        for (GLObject* object : objects)
            if (auto* cable = dynamic_cast<Cable*>(object))
                writeLink(out, cable->getLink(), 1);

        // One list serves all the modules of the selection, because a link between two of them can
        // turn up from both ends. With UID_2 parameter 3 driving UID_5 parameter 1, the pass for
        // UID_2 writes the link, and the pass for UID_5 finds it in the list and writes nothing.
        std::vector<ParameterLinkPair> written;
        for (const std::string& id : ids)
            if (Trunel* module = Trunel::findTrunelById(id))
                writeParameterLinksOf(out, *module, 1, true, &written);
        for (const std::string& id : ids)
            if (Trunel* module = Trunel::findTrunelById(id))
                writeSyncLinksOf(out, *module, 1);
        for (const std::string& id : ids)
            if (Trunel* module = Trunel::findTrunelById(id))
                writeMIDIFeedbackOf(out, *module, 1);
        writeOSCServersOf(out, ids, 1);
    }
    catch (...)
    {
        reportSelectionFailure();
    }
    // Stands after the catch so that the root element is closed after a failure too. What was
    // written before the exception stays in the stream, and the exception does not reach the
    // caller.
    writeSelectionEnd(out);
    logInfo("--saveSelection objects out");
}

void XMLSerializer::saveSingleSelection(Trunel& module, std::ostream& out)
{
    logInfo("--saveSingleSelection in");
    module.saveCustomColour();
    writeSelectionStart(out, nullptr);
    try
    {
        writeChildOrModule(*this, out, module, 1);
        // Cables belong to the parent group, so they are picked from its list by either end. A
        // cable from the module to itself is written once, and a module without a parent writes
        // none.
        if (TrunelGroup* parent = module.getParentGroup())
            for (const TrunelLink& link : parent->getLinks())
                if (link.sourceId == module.getUID() || link.destinationId == module.getUID())
                    writeLink(out, link, 1);
        // Without deduplication only the links that the module itself reports as outgoing are
        // written, not those the pool lists for it.
        writeParameterLinksOf(out, module, 1, false, nullptr);
        writeSyncLinksOf(out, module, 1);
    }
    catch (...)
    {
        reportSelectionFailure();
    }
    writeSelectionEnd(out);
    logInfo("--saveSingleSelection group out");
}

void XMLSerializer::saveSelection(TrunelGroup& group, std::ostream& out)
{
    logInfo("--saveSelection group in");
    group.saveCustomColour();
    // Cleared before writeGroup runs. This method does not set it back, so later writes by the
    // same serializer see it false too.
    recordEditorStates = false;
    writeSelectionStart(out, nullptr);
    try
    {
        writeGroup(out, group, 1);
        // The group's inner cables follow its element as children of the root, at level 1.
        for (const TrunelLink& link : group.getLinks())
            writeLink(out, link, 1);
        writeParameterLinks(out, group, 1, false);
    }
    catch (...)
    {
        reportSelectionFailure();
    }
    writeSelectionEnd(out);
    logInfo("--saveSelection group out");
}

void XMLSerializer::writeParameterLinksOf(std::ostream& stream, Trunel& module, int level, bool deduplicate,
                                          std::vector<ParameterLinkPair>* written)
{
    // The flag and the list are both needed for the check. With the flag but no list, the pool's
    // links are still gone through, but none is compared or recorded.
    const bool checkWritten = deduplicate && written != nullptr;
    const auto writePair = [&](const ParameterLinkPair& pair, const std::string& producerId)
    {
        // This test must stay ahead of the others, as the checks and the writing below dereference
        // both ends.
        if (pair.producer == nullptr || pair.listener == nullptr)
            return;
        if (isExportLink(pair.producer, pair.listener) || listensOnMIDIDevice(pair.listener))
            return;
        if (checkWritten && isWrittenAlready(*written, *pair.producer, *pair.listener))
            return;
        openElement(stream, level, "ParameterLink");
        writeAttribute(stream, "producerId", producerId);
        stream << " producerParamId=\"" << std::to_string(pair.producer->getId()) << '"';
        writeAttribute(stream, "listenerId", ownerId(*pair.listener));
        stream << " listenerParamId=\"" << std::to_string(pair.listener->getId()) << '"';
        stream << "/>\n";
        if (checkWritten)
            written->push_back(pair);
    };

    ParameterLinkList outgoing;
    module.getParameterLinks(outgoing);
    // The module's own id is given as the producer here, instead of asking the producer parameter
    // for its owner.
    for (const ParameterLinkPair& pair : outgoing)
        writePair(pair, module.getUID());

    // In the pool's list the producer need not be this module, so its id comes from the
    // parameter's owner. Links written just above may come up again here; the written list holds
    // them back.
    if (deduplicate)
    {
        ParameterLinkList touching;
        ParameterPool::instance().getLinksOfTrunel(&module, touching);
        for (const ParameterLinkPair& pair : touching)
            if (pair.producer != nullptr)
                writePair(pair, ownerId(*pair.producer));
    }

    // Links of nested modules are written flat, at the group's own level. The children report just
    // their outgoing links and neither read nor extend the written list.
    if (auto* group = dynamic_cast<TrunelGroup*>(&module))
        for (Trunel* child : childrenOf(*group))
            writeParameterLinksOf(stream, *child, level, false, nullptr);
}

void XMLSerializer::writeSyncLinksOf(std::ostream& stream, Trunel& module, int level)
{
    // The link is written from the listening side. A module has at most one source, so going
    // through the destinations yields each such link once, without a list of those already
    // written. A source that is no Trunel has no id to write and is passed over.
    if (auto* source = dynamic_cast<Trunel*>(module.getSource()))
    {
        openElement(stream, level, "SyncLink");
        writeAttribute(stream, "source", source->getUID());
        writeAttribute(stream, "destination", module.getUID());
        stream << "/>\n";
    }
    // buildSyncLink returns before setSource when a placeholder keeps the link, so getSource alone
    // would miss it. Both ends come from the kept pair, as the module may be either of them.
    for (const auto& [source, destination] : keptSyncLinks(module))
    {
        openElement(stream, level, "SyncLink");
        writeAttribute(stream, "source", source->getUID());
        writeAttribute(stream, "destination", destination->getUID());
        stream << "/>\n";
    }
    if (auto* group = dynamic_cast<TrunelGroup*>(&module))
        for (Trunel* child : childrenOf(*group))
            writeSyncLinksOf(stream, *child, level);
}

void XMLSerializer::writeMIDIFeedbackOf(std::ostream& stream, Trunel& module, int level)
{
    const auto writeFeedback = [&](const std::string& source, const std::string& destination)
    {
        openElement(stream, level, "MIDIFeedback");
        writeAttribute(stream, "source", source);
        writeAttribute(stream, "destination", destination);
        stream << "/>\n";
    };

    if (auto* device = dynamic_cast<MIDIFeedbackModule*>(&module))
    {
        std::vector<Trunel*> others;
        if (device->isInputDevice())
            device->getFeedbackDestinations(others);
        else
            device->getFeedbackSources(others);
        for (const Trunel* other : others)
        {
            if (other == nullptr)
                continue;
            // The input device is named as the source from whichever side the link is seen. If
            // UID_4 is the input and UID_7 is not, both modules give source UID_4 and destination
            // UID_7.
            if (device->isInputDevice())
                writeFeedback(module.getUID(), other->getUID());
            else
                writeFeedback(other->getUID(), module.getUID());
        }
    }
    if (auto* group = dynamic_cast<TrunelGroup*>(&module))
        for (Trunel* child : childrenOf(*group))
            writeMIDIFeedbackOf(stream, *child, level);
}

void XMLSerializer::writeOSCServersOf(std::ostream& stream, const std::vector<std::string>& ids, int level)
{
    // Only ids in the list match, so a module inside a selected group is not matched through its
    // group. The predicate holds the list by reference and must not be used after this call
    // returns.
    writeOSCServersWhere(stream, level,
                         [&](const std::string& id)
                         { return std::find(ids.begin(), ids.end(), id) != ids.end(); });
}

} // namespace zentor
