// The instance's operations on the document's root group and on the group
// shown by the patch canvas.

#include "engine/InstanceServices.h"
#include "engine/TrunelInstance.h"
#include "model/groups/TrunelGroup.h"
#include "model/parameters/Parameter.h"

namespace zentor
{

TrunelGroup* TrunelInstance::getRootGroup() const
{
    // Null while no document is set, so callers must test the result.
    return document ? document->getRootGroup() : nullptr;
}

Trunel* TrunelInstance::rootModule() const
{
    return getRootGroup();
}

void TrunelInstance::showGroup(Trunel* module)
{
    auto* group = dynamic_cast<TrunelGroup*>(module);
    InstanceServices* services = getInstanceServices();
    if (!group || !patchbay || !services || !commandProcessor)
        return;
    // The flag stays false when the group has no ReadOnly parameter, so such a group can be shown;
    // one whose parameter reads true is refused here.
    bool readOnly = false;
    if (Parameter* parameter = group->getParameter(GroupParameter::ReadOnly))
        parameter->getValue(readOnly);
    if (readOnly)
        return;
    // The switch happens only through the command processor, and a null command submits nothing.
    if (auto command = services->createChangeGroupCommand(patchbay->currentGroup(), group, *this))
        commandProcessor->submit(std::move(command), true);
}

// Takes the same route as showGroup but skips the ReadOnly test, so that parameter cannot keep the
// root group from being requested.
void TrunelInstance::showTopGroup()
{
    InstanceServices* services = getInstanceServices();
    if (!patchbay || !document || !services || !commandProcessor)
        return;
    if (auto command =
            services->createChangeGroupCommand(patchbay->currentGroup(), document->getRootGroup(), *this))
        commandProcessor->submit(std::move(command), true);
}

} // namespace zentor
