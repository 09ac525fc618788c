/*
 * Passes a rename from setName to the registered listeners through the broadcaster, when one
 * exists, after the new name is stored.
 */
#include "foundation/NamedObject.h"

#include <algorithm>

namespace zentor
{

void NameChangeBroadcaster::addListener(NameChangeListener* listener)
{
    if (listener)
        listeners.push_back(listener);
}

void NameChangeBroadcaster::removeListener(NameChangeListener* listener)
{
    auto it = std::find(listeners.begin(), listeners.end(), listener);
    if (listener && it != listeners.end())
        listeners.erase(it);
}

void NameChangeBroadcaster::notify(NamedObject* object, const std::string& oldName,
                                   const std::string& newName)
{
    // A listener must not add or remove listeners from nameChanged, since that would invalidate
    // this iteration.
    for (NameChangeListener* listener : listeners)
        listener->nameChanged(object, oldName, newName);
}

void NamedObject::setName(const std::string& newName)
{
    if (newName == name)
        return;
    // Copied first so that listeners still receive the old text.
    std::string oldName = name.str();
    name = newName;
    if (NameChangeBroadcaster* broadcaster = NameChangeBroadcaster::get())
        broadcaster->notify(this, oldName, newName);
}

} // namespace zentor
