#pragma once
// Told by the factory front when module types come and go and when it has
// made a module (the palette tree, the group catalog and the patch window).
// GUI thread; a list passed is valid only during the call.

#include "model/module/TrunelDescription.h"

#include <string>
#include <vector>

namespace zentor
{

class FactoryListener
{
public:
    virtual ~FactoryListener() = default;
    virtual void trunelsAdded(const std::vector<TrunelDescription>& descriptions) = 0;
    virtual void trunelsRemoved(const std::vector<TrunelDescription>& descriptions) = 0;
    // The type identifier of a module the front has just made.
    virtual void trunelCreated(const std::string& identifier) = 0;
};

} // namespace zentor
