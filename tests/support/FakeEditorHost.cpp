/*
 * Plays the editor host with heap records in place of windows. The constructor installs the object
 * in both the host and the generic panel role, and the destructor withdraws it from both. Between
 * the two, each container is in the live set from its creation until it is destroyed, and most
 * operations add a text to the log.
 */
#include "support/FakeEditorHost.h"

#include "model/module/Trunel.h"

namespace zentor::test
{

FakeEditorHost::FakeEditorHost()
{
    setEditorHost(this);
    setGenericPanelFactory(this);
}

FakeEditorHost::~FakeEditorHost()
{
    // Withdrawn before the leftover containers are freed, so the installed host is not one whose
    // records are already gone.
    setEditorHost(nullptr);
    setGenericPanelFactory(nullptr);
    for (Container* container : live)
        delete container;
}

GUIContainer* FakeEditorHost::createContainer(Trunel& module, const Geometry& windowRect, wxWindow* parent)
{
    auto* container = new Container;
    container->module = &module;
    container->rect = windowRect;
    container->parent = parent;
    container->title = module.getName();
    live.insert(container);
    calls.push_back("create " + module.getUID());
    // The handle is the record's own address under another type. It may be cast back with of() but
    // not used as a real GUIContainer.
    return reinterpret_cast<GUIContainer*>(container);
}

void FakeEditorHost::destroyContainer(GUIContainer* container)
{
    calls.push_back("destroy");
    // Taken out of the live set as well as deleted; a pointer left there would be deleted again by
    // the destructor.
    live.erase(of(container));
    delete of(container);
}

void FakeEditorHost::showContainer(GUIContainer* container)
{
    of(container)->shown = true;
    calls.push_back("show");
}

void FakeEditorHost::hideContainer(GUIContainer* container)
{
    of(container)->shown = false;
    calls.push_back("hide");
}

void FakeEditorHost::setModuleName(GUIContainer* container, const std::string& name)
{
    of(container)->title = name;
    calls.push_back("title " + name);
}

void FakeEditorHost::markParameterChanged(GUIContainer* container, int parameterId)
{
    // Kept in the container's record, in order and with repeats, and not in the log.
    of(container)->changedParameters.push_back(parameterId);
}

bool FakeEditorHost::handleCommand(GUIContainer*, const std::string& command, const std::string& argument)
{
    calls.push_back("command " + command + " " + argument);
    return true;
}

void FakeEditorHost::refreshPresetChoice(GUIContainer*)
{
    calls.push_back("refreshPresetChoice");
}

ContainedGUI* FakeEditorHost::createGenericPanel(Trunel& module, wxWindow*)
{
    calls.push_back("generic panel " + module.getUID());
    // No panel is made, so the log entry is the only trace of the request.
    return nullptr;
}

} // namespace zentor::test
