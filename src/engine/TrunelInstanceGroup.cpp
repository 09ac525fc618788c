// The instance's operations on the document's root group and on the group
// shown by the patch canvas.

#include "engine/InstanceServices.h"
#include "engine/TrunelInstance.h"

namespace zentor {

TrunelGroup* TrunelInstance::getRootGroup() const
{
    return document ? document->getRootGroup() : nullptr;
}

Trunel* TrunelInstance::rootModule() const
{
    return nullptr;
}

void TrunelInstance::showGroup(Trunel*) {}

void TrunelInstance::showTopGroup() {}

} // namespace zentor
