// The selection reader of XMLSerializer: builds a selection document (the
// text the selection writers made) into a group of the running patch, for
// paste, the undo of cut and group, add and replace module, and the voices
// of a polyphonic module.
//
// Ids: a module keeps its saved id when no live module has it (an undone cut
// restores the modules under their own ids) and gets a fresh one otherwise
// (a paste next to the originals); the module readers record the change in
// idMap, through which every cable and link of the selection is joined to
// the copies. An id without an entry names the selection's own module or a
// live module outside the selection.

#include "serialization/XMLSerializer.h"

#include "foundation/Log.h"
#include "foundation/ResidentGrowth.h"
#include "model/groups/TrunelGroup.h"
#include "model/module/Trunel.h"
#include "model/module/TrunelLink.h"
#include "model/parameters/Parameter.h"
#include "model/parameters/ParameterPool.h"
#include "serialization/DOMElements.h"
#include "serialization/DocumentParser.h"
#include "serialization/LoadPrompt.h"
#include "serialization/ReadLimits.h"

#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMNode.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/XMLString.hpp>

#include <cstdio>
#include <cstdlib>
#include <new>

namespace zentor
{

namespace
{

const char kUnparsable[] = "Unable to parse clipboard selection ";
const char kOutOfMemory[] = "There is not enough memory to read the selection.";
const char kMissingParameterLinkEnd[] = "Cannot find either the producer or the listener of this paramlink";

const std::string& ownerIdOf(const Parameter* parameter)
{
    static const std::string none;
    const ParameterSource* owner = parameter != nullptr ? parameter->getSource() : nullptr;
    return owner != nullptr ? owner->getUID() : none;
}

} // namespace

bool XMLSerializer::build(const std::string& text, TrunelGroup& target, TrunelContext* context,
                          std::vector<Trunel*>* editors, bool cloning, Trunel** lastModule, bool single)
{
    openEditors = editors;
    instance = context;
    idMap.clear();
    loadedIds.clear();
    recordEditorStates = !cloning;

    DocumentParser parser{DocumentParser::WithoutValidation{}};
    try
    {
        parser.parseBuffer(text.data(), text.size(), "fake");
    }
    catch (const DocumentRefused& refusal)
    {
        // A syntax error is told without its position.
        showError(std::string(kUnparsable) + "\n" +
                  (refusal.cause() == DocumentRefused::Cause::Syntax ? refusal.message() : refusal.what()));
        return false;
    }
    catch (const xercesc::OutOfMemoryException&)
    {
        showError(std::string(kUnparsable) + "\n" + kOutOfMemory);
        return false;
    }
    catch (const std::bad_alloc&)
    {
        showError(std::string(kUnparsable) + "\n" + kOutOfMemory);
        return false;
    }
    const xercesc::DOMElement* root = parser.getDocumentElement();
    if (root == nullptr)
        return true;
    try
    {
        checkModuleCount(root);
    }
    catch (const DocumentRefused& refusal)
    {
        showError(std::string(kUnparsable) + "\n" + refusal.what());
        return false;
    }

    ResidentGrowthWatch watch(kMaxBuiltBytes);
    // What this paste added to the target, taken back when the build took
    // too much memory.
    std::vector<std::string> added;
    pastingSelection = true;
    droppedPresets.clear();
    TrunelGroup* origin = nullptr;
    if (root->hasAttribute(toParserString("parentGroup").c_str()))
        origin = dynamic_cast<TrunelGroup*>(Trunel::findTrunelById(attributeOf(root, "parentGroup")));

    const auto named = [this](const xercesc::DOMNode* node, Name name)
    { return xercesc::XMLString::equals(node->getNodeName(), names[name].c_str()); };

    // The last module, group or adapter built; in single mode it closes the gate.
    Trunel* last = nullptr;
    const auto keep = [&](Trunel* module)
    {
        module->loadCustomColour();
        if (target.addTrunel(module))
        {
            last = module;
            added.push_back(module->getUID());
            return;
        }
        logErrorLine() << "Selection: cannot add " << module->getUID() << " to " << target.getUID();
        loadedIds.erase(module->getUID());
        delete module;
    };

    for (const xercesc::DOMNode* node = root->getFirstChild(); node != nullptr; node = node->getNextSibling())
    {
        if (node->getNodeType() != xercesc::DOMNode::ELEMENT_NODE)
            continue;
        const auto* element = static_cast<const xercesc::DOMElement*>(node);
        const bool gateOpen = !single || last == nullptr;

        if (named(node, NameTrunel))
        {
            if (gateOpen)
                if (Trunel* module = buildTrunel(element, &target))
                    keep(module);
        }
        else if (named(node, NameTrunelGroup))
        {
            if (gateOpen)
                if (TrunelGroup* group = buildTrunelGroup(element, &target))
                    keep(group);
        }
        else if (named(node, NameDSPAdapter))
        {
            if (gateOpen)
                if ((last = buildDSPAdapter(element, target)) != nullptr)
                    added.push_back(last->getUID());
        }
        else if (named(node, NamePolyphonyAdapter))
        {
            if (gateOpen)
                if ((last = buildPolyphonyAdapter(element, target)) != nullptr)
                    added.push_back(last->getUID());
        }
        else if (named(node, NameLink))
        {
            if (!gateOpen)
                continue;
            TrunelLink link;
            readLink(element, link);
            const bool toOrigin =
                origin != nullptr && origin->getUID() != target.getUID() &&
                (link.destinationId == origin->getUID() || link.sourceId == origin->getUID());
            if (!toOrigin)
                target.linkTrunels(link, true);
        }
        else if (named(node, NameSyncLink))
        {
            if (gateOpen && !cloning)
                buildSelectionSyncLink(element);
        }
        else if (named(node, NameParameterLink))
        {
            if (cloning)
                buildParameterLink(element);
            else
                buildSelectionParameterLink(element);
        }
        else if (named(node, NameMIDIFeedback))
        {
            buildMIDIFeedback(element);
        }
        else if (named(node, NameOSCServer))
        {
            buildOSCServer(element);
        }
    }
    pastingSelection = false;
    if (ResidentGrowthWatch::over())
    {
        for (const std::string& id : added)
            delete target.removeTrunel(id, true, true);
        const std::string refusal = builtTooMuch();
        logError("XMLSerializer: " + refusal);
        // A voice that cannot be made is told by its polyphonic module.
        if (!cloning)
            showError(std::string(kUnparsable) + "\n" + refusal);
        return false;
    }
    tellDroppedPresets();

    if (lastModule != nullptr && last != nullptr)
        *lastModule = last;
    return true;
}

void XMLSerializer::buildSelectionParameterLink(const xercesc::DOMElement* element)
{
    if (!hasAttributes(element, {"producerId", "producerParamId", "listenerId", "listenerParamId"}))
        return;
    const std::string savedProducer = attributeOf(element, "producerId");
    const std::string savedListener = attributeOf(element, "listenerId");
    const std::string producerId = translateId(savedProducer);
    const std::string listenerId = translateId(savedListener);
    const auto producerNumber =
        static_cast<int32_t>(std::strtol(attributeOf(element, "producerParamId").c_str(), nullptr, 10));
    const auto listenerNumber =
        static_cast<int32_t>(std::strtol(attributeOf(element, "listenerParamId").c_str(), nullptr, 10));
    Trunel* producer = findSectionModule(producerId);

    // A pasted module that drives a module outside the selection: the link
    // may be there already (the same element twice).
    if (producer != nullptr && idMap.count(savedProducer) != 0 && idMap.count(savedListener) == 0)
    {
        ParameterLinkList links;
        producer->getParameterLinks(links);
        for (const ParameterLinkPair& pair : links)
            if (pair.producer != nullptr && pair.listener != nullptr &&
                pair.producer->getId() == producerNumber && ownerIdOf(pair.producer) == producer->getUID() &&
                pair.listener->getId() == listenerNumber && ownerIdOf(pair.listener) == listenerId)
                return;
    }

    Trunel* listener = findSectionModule(listenerId);
    if (producer == nullptr || listener == nullptr)
    {
        logError(kMissingParameterLinkEnd);
        return;
    }
    Parameter* from = producer->getParameter(producerNumber);
    Parameter* to = listener->getParameter(listenerNumber);
    if (from != nullptr && to != nullptr)
        ParameterPool::instance().linkParameters(from, to, nullptr, false);
}

} // namespace zentor
