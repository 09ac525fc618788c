/*
 * Turns a canvas selection into module ids and links, writes these as a document, builds such a
 * document into a group, and adds or removes the matching modules, boxes and cables. Modules are
 * passed between the functions by id and looked up again when needed, so an id that no longer
 * resolves is skipped. What a build added is found by comparing the group's ids and links before
 * and after it. Removing goes from the outside in: links first, then boxes, then the module
 * itself.
 */
#include "canvas/commands/SelectionDocument.h"

#include "canvas/Body.h"
#include "canvas/Cable.h"
#include "canvas/Scene.h"
#include "canvas/commands/CommandBase.h"
#include "engine/TrunelInstance.h"
#include "model/groups/TrunelGroup.h"
#include "model/module/Trunel.h"
#include "model/parameters/ParameterPool.h"
#include "serialization/XMLSerializer.h"

#include <algorithm>
#include <sstream>
#include <unordered_map>
#include <unordered_set>

namespace zentor::canvas
{

namespace
{

// The line breaks keep neighbouring fields apart: without them channel 1 followed by id "2x" and
// channel 12 followed by id "x" would both read "12x".
std::string linkKey(const TrunelLink& link)
{
    return link.sourceId + '\n' + std::to_string(link.sourceChannel) + '\n' + link.destinationId + '\n' +
           std::to_string(link.destinationChannel);
}

// A list of links with a quick membership test.
class LinkSet
{
public:
    // Works on the caller's list, which must outlive the set. Links already in the list are
    // indexed but not thinned out, so duplicates there remain.
    explicit LinkSet(LinkBundle& links) : links(links)
    {
        for (const TrunelLink& link : links)
            keys.insert(linkKey(link));
    }
    bool contains(const TrunelLink& link) const { return keys.count(linkKey(link)) != 0; }
    void add(const TrunelLink& link)
    {
        // The insert reports whether the key was new; the list grows only then and keeps the order
        // of first adding.
        if (keys.insert(linkKey(link)).second)
            links.push_back(link);
    }

private:
    LinkBundle& links;
    std::unordered_set<std::string> keys;
};

// What the writer reads of a module and of a link, without the canvas.
class ModuleEntry : public zentor::Body
{
public:
    // Holds the pointer without owning it; the entry lives only as long as the write.
    explicit ModuleEntry(Trunel* module) : module(module) {}
    Trunel* getTrunel() override { return module; }

private:
    Trunel* module;
};

class LinkEntry : public zentor::Cable
{
public:
    explicit LinkEntry(const TrunelLink& link) : link(link) {}
    const TrunelLink& getLink() override { return link; }

private:
    TrunelLink link;
};

} // namespace

// A linear search, fit for single questions; code here that tests many links uses LinkSet.
bool containsLink(const LinkBundle& links, const TrunelLink& link)
{
    return std::find(links.begin(), links.end(), link) != links.end();
}

SelectionContents collectSelection(const TrunelGroup& group, const ObjectList& selection, bool moduleLinks)
{
    SelectionContents contents;
    std::unordered_set<std::string> ids;
    LinkSet links(contents.links);
    for (canvas::GLObject* object : selection)
    {
        if (auto* body = dynamic_cast<zentor::Body*>(object))
        {
            Trunel* module = body->getTrunel();
            // Several boxes may stand for one module. The id set lets the first through and skips
            // the rest, along with boxes that have no module.
            if (!module || !ids.insert(module->getUID()).second)
                continue;
            contents.moduleIds.push_back(module->getUID());
            if (!moduleLinks)
                continue;
            TrunelGroup::LinkList found;
            group.getLinksOf(module->getUID(), found);
            // A link between two selected modules is found from both of them, and perhaps as a
            // selected cable too; the set keeps it once.
            for (const TrunelLink& link : found)
                links.add(link);
        }
        else if (auto* cable = dynamic_cast<zentor::Cable*>(object))
        {
            links.add(cable->getLink());
        }
    }
    return contents;
}

std::string writeSelectionDocument(const std::vector<std::string>& moduleIds, const LinkBundle& links)
{
    std::vector<ModuleEntry> modules;
    modules.reserve(moduleIds.size());
    for (const std::string& id : moduleIds)
        if (Trunel* module = Trunel::findTrunelById(id))
            modules.emplace_back(module);
    // Both vectors are complete before addresses of their elements are taken below. Adding an
    // entry later could move the elements and leave the pointers in objects dangling.
    std::vector<LinkEntry> cables(links.begin(), links.end());
    GLObjectList objects;
    objects.reserve(modules.size() + cables.size());
    for (ModuleEntry& module : modules)
        objects.push_back(&module);
    for (LinkEntry& cable : cables)
        objects.push_back(&cable);

    std::ostringstream document;
    XMLSerializer serializer;
    serializer.saveSelection(objects, document);
    // A stream in a failed state gives an empty text instead of a partial document.
    return document ? document.str() : std::string();
}

bool buildSelectionDocument(const std::string& document, TrunelGroup& group, TrunelInstance& instance,
                            BuiltSelection& built)
{
    // Clears what an earlier build left. When the build fails, the lists of ids and links before
    // it are filled, but those after it and the new ones stay empty.
    built = BuiltSelection();
    group.getTrunelIds(built.idsBefore);
    built.linksBefore.assign(group.getLinks().begin(), group.getLinks().end());
    XMLSerializer serializer;
    if (!serializer.build(document, group, &instance, &built.editors, false, nullptr, false))
        return false;
    group.getTrunelIds(built.idsAfter);
    built.linksAfter.assign(group.getLinks().begin(), group.getLinks().end());

    // With a, b before and a, c, b after, the new ids are just c.
    const std::unordered_set<std::string> before(built.idsBefore.begin(), built.idsBefore.end());
    for (const std::string& id : built.idsAfter)
        if (before.count(id) == 0)
            built.newIds.push_back(id);
    // LinkSet takes a list it may change, so it gets a copy and linksBefore stays as recorded.
    LinkBundle linksBefore = built.linksBefore;
    const LinkSet existing(linksBefore);
    for (const TrunelLink& link : built.linksAfter)
        if (!existing.contains(link))
            built.newLinks.push_back(link);
    return true;
}

void registerParameters(Trunel& module)
{
    ParameterPool& pool = ParameterPool::instance();
    if (auto* group = dynamic_cast<TrunelGroup*>(&module))
    {
        // Announced twice so that whatever shows the name hears of the group.
        const std::string name = group->getName();
        group->applyName(group->getUID());
        group->applyName(name);
        pool.addTrunelTree(group, 0, true);
    }
    else
    {
        pool.addTrunelParameters(&module);
    }
}

void removeFromGroup(PatchCanvas* canvas, TrunelGroup& group, const std::vector<std::string>& moduleIds,
                     const LinkBundle& links)
{
    unlinkBundle(canvas, group.getUID(), links);
    Scene* scene = CommandBase::editableScene(canvas);

    // The scene's bodies by module, found in one pass.
    std::unordered_map<const Trunel*, std::vector<Body*>> bodies;
    // The bodies are gathered before the first is removed, so the deletions below do not disturb a
    // walk over the scene's children.
    if (scene)
        for (canvas::GLObject* child : scene->getChildren())
            if (auto* body = dynamic_cast<Body*>(child))
                bodies[body->getTrunel()].push_back(body);

    for (const std::string& id : moduleIds)
    {
        Trunel* module = group.findTrunel(id);
        // Ids that are not direct children of the group are passed over.
        if (!module)
            continue;
        auto drawn = bodies.find(module);
        if (drawn != bodies.end())
            for (Body* body : drawn->second)
            {
                // Taken out of the scene before it is deleted, so the scene keeps no pointer to
                // it. The map is empty without a scene, so scene is not null here.
                scene->removeChild(body);
                delete body;
            }
        module->release();
        // removeTrunel hands the module back without destroying it, so the delete belongs to this
        // line; release has to come before it.
        delete group.removeTrunel(id, true, true);
    }
}

void showOnScene(Scene* scene, const TrunelGroup& group, const std::vector<std::string>& moduleIds,
                 const LinkBundle& links, double width, bool select)
{
    if (!scene || scene->getGroup() != &group)
        return;
    for (const std::string& id : moduleIds)
    {
        Trunel* module = group.findTrunel(id);
        if (!module)
            continue;
        const Geometry& place = module->getGeometry(0);
        // A module may get more than one body; the first one returned stands for it in the
        // selection.
        Body* first = createTrunelBodies(scene, module, width, 20.0 * scene->getPixelScale(),
                                         Vec3f(place.x, place.y, 0.0f));
        if (select && first)
            first->setSelected(true);
    }
    for (const TrunelLink& link : links)
    {
        auto* cable = new Cable(scene, link);
        if (select)
            cable->setSelected(true);
    }
}

void unselectAll(Scene& scene)
{
    // The selection is copied into a separate list first, so that unselecting objects does not
    // change the list being walked.
    ObjectList selected;
    scene.collectSelected(selected);
    for (canvas::GLObject* object : selected)
        object->setSelected(false);
}

} // namespace zentor::canvas
