/*
 * Adds a module to a group as an undoable step. The first doStep initialises and inserts the
 * module it was given; undoStep saves it as a document, removes it and deletes it, and the next
 * doStep rebuilds it from that document. heldTrunel picks the path: set means insert, null means
 * rebuild. The group and the module are looked up by id, because a pointer could outlive an object
 * deleted by an undo.
 */
#include "canvas/commands/AddTrunelCommand.h"

#include "canvas/Body.h"
#include "canvas/Cable.h"
#include "canvas/Scene.h"
#include "canvas/commands/SelectionDocument.h"
#include "canvas/commands/WaitCursor.h"
#include "engine/DeviceManager.h"
#include "engine/TrunelInstance.h"
#include "engine_records/DSPInfo.h"
#include "foundation/Singleton.h"
#include "model/groups/TrunelGroup.h"
#include "model/parameters/Parameter.h"
#include "model/parameters/ParameterPool.h"
#include "serialization/XMLSerializer.h"

#include <sstream>
#include <vector>

namespace zentor::canvas
{

namespace
{

bool sameSettings(const DSPInfo& a, const DSPInfo& b)
{
    return a.sampleRateInt == b.sampleRateInt && a.blockSize == b.blockSize && a.fftSize == b.fftSize &&
           a.overlap == b.overlap && a.higherPrecisionFFT == b.higherPrecisionFFT;
}

} // namespace

AddTrunelCommand::AddTrunelCommand(TrunelGroup& group, Trunel* module, TrunelInstance& instance,
                                   DefaultPresetFolders presetFolders)
    : CommandBase("Add trunel", instance), groupId(group.getUID()), trunelId(module ? module->getUID() : ""),
      heldTrunel(module), presetFolders(std::move(presetFolders))
{
}

// The command owns the module only until it has entered a group; after that the group has it, or
// undoStep has already deleted it.
AddTrunelCommand::~AddTrunelCommand()
{
    if (heldTrunel && !enteredGroup)
        delete heldTrunel;
}

bool AddTrunelCommand::doStep()
{
    TrunelGroup* group = findGroup(groupId);
    if (!group)
        return false;
    return heldTrunel ? addFirstTime(*group) : rebuild(*group);
}

bool AddTrunelCommand::addFirstTime(TrunelGroup& group)
{
    Trunel& module = *heldTrunel;
    auto* asGroup = dynamic_cast<TrunelGroup*>(&module);
    // The target group's settings win; the instance's are used when the group has none.
    DSPInfo* settings = group.getDSPInfo() ? group.getDSPInfo() : getInstance().getDSPInfo();
    // The flag outlives a failed addTrunel, so another attempt does not initialise the module or
    // load its presets twice.
    if (!initialised)
    {
        requestRefresh();
        WaitCursorScope wait;
        // Compared before init runs, so the test sees the settings the group arrived with.
        const bool otherSettings =
            asGroup && asGroup->getDSPInfo() && settings && !sameSettings(*asGroup->getDSPInfo(), *settings);
        initialised = module.init(&getInstance(), settings);
        if (initialised && otherSettings)
            module.resetDSPInfo(settings);
        if (initialised)
            loadDefaultPresets(module, presetFolders);
    }
    if (!initialised)
        return false;
    if (asGroup)
        module.setParent(&group);
    if (!group.addTrunel(&module))
        return false;
    // Ownership passes here; from now on the destructor leaves the module alone.
    enteredGroup = true;
    module.acquire();
    registerParameters(module);
    showOnScene(group, module, false);
    requestRefresh();
    // The instance is already running, so the newcomer has to be started separately.
    if (Singleton<DeviceManager>::instance().isPlaying(&getInstance(), true))
        module.start();
    return true;
}

// Needs the document a successful undoStep saved; without it there is nothing to build from.
bool AddTrunelCommand::rebuild(TrunelGroup& group)
{
    if (savedSelection.empty())
        return false;
    XMLSerializer serializer;
    std::vector<Trunel*> editors;
    Trunel* built = nullptr;
    if (!serializer.build(savedSelection, group, &getInstance(), &editors, false, &built, false) || !built)
        return false;
    heldTrunel = built;
    enteredGroup = true;
    // Stored before showOnScene, which finds the cables to draw through this id.
    trunelId = built->getUID();
    registerParameters(*built);
    getInstance().openTrunelUIs(editors);
    showOnScene(group, *built, true);
    requestRefresh();
    return true;
}

// Draws only when the scene is showing this very group; otherwise the model changes and the canvas
// does not.
void AddTrunelCommand::showOnScene(TrunelGroup& group, Trunel& module, bool cables)
{
    Scene* scene = getScene();
    if (!scene || scene->getGroup() != &group)
        return;
    const Geometry& place = module.getGeometry(0);
    createTrunelBodies(scene, &module, 100.0, 20.0 * scene->getPixelScale(), Vec3f(place.x, place.y, 0.0f));
    if (!cables)
        return;
    TrunelGroup::LinkList links;
    group.getLinksOf(trunelId, links);
    for (const TrunelLink& link : links)
        new Cable(scene, link);
}

std::string AddTrunelCommand::writeSelection(Trunel& module)
{
    std::ostringstream document;
    XMLSerializer serializer;
    serializer.saveSingleSelection(module, document);
    return document.str();
}

bool AddTrunelCommand::undoStep()
{
    CommandBase::undoStep();
    if (!heldTrunel)
        return false;
    TrunelGroup* group = findGroup(groupId);
    if (!group)
        return false;
    heldTrunel = Trunel::findTrunelById(trunelId);
    if (!heldTrunel)
        return false;

    // Written to a local first, so a failed save stops the undo before the group, the scene or the
    // earlier document is touched.
    std::string document = writeSelection(*heldTrunel);
    if (document.empty())
        return false;
    savedSelection = std::move(document);

    Scene* scene = getScene();
    if (scene)
    {
        // The cables are found through the group's links, so this runs while the module is still
        // in the group.
        TrunelGroup::LinkList links;
        group->getLinksOf(trunelId, links);
        for (const TrunelLink& link : links)
            if (Cable* cable = scene->findCableForLink(link))
            {
                scene->removeChild(cable);
                delete cable;
            }
    }
    heldTrunel = group->removeTrunel(trunelId, true, true);
    if (!heldTrunel)
        return false;
    Trunel* module = heldTrunel;
    module->release();
    if (Parameter* openUI = module->getParameter(BuiltinParameter::OpenUI))
    {
        module->setParameterBool(openUI, false);
        module->fireParameterUpdate(openUI, true);
    }
    // Bodies and parameter links refer to the module, so both are cleared before it is deleted.
    if (scene)
        scene->deleteBodiesOf(module);
    ParameterPool& pool = ParameterPool::instance();
    pool.removeLinksOf(module);
    // The links are gathered into a separate list first, so unlinking does not disturb the loop.
    ParameterLinkList parameterLinks;
    module->getParameterLinks(parameterLinks);
    for (const ParameterLinkPair& pair : parameterLinks)
        pool.unlinkParameters(pair.producer, pair.listener, nullptr);
    requestRefresh();
    delete module;
    // Sends the next doStep to rebuild and keeps the destructor from deleting the module again.
    heldTrunel = nullptr;
    return true;
}

} // namespace zentor::canvas
