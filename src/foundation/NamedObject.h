#pragma once
// Objects with a user-visible name, and the broadcast of renames.

#include "foundation/SharedName.h"
#include "foundation/Singleton.h"

#include <string>
#include <vector>

namespace zentor
{

class NamedObject;

class NameChangeListener
{
public:
    virtual ~NameChangeListener() = default;
    virtual void nameChanged(NamedObject* object, const std::string& oldName, const std::string& newName) = 0;
};

// GUI thread only. Listeners are not owned and are called in registration order.
class NameChangeBroadcaster : public Singleton<NameChangeBroadcaster>
{
public:
    void addListener(NameChangeListener* listener);
    void removeListener(NameChangeListener* listener);
    void notify(NamedObject* object, const std::string& oldName, const std::string& newName);

private:
    std::vector<NameChangeListener*> listeners;
};

class NamedObject
{
public:
    virtual ~NamedObject() = default;
    virtual const std::string& getName() const { return name.str(); }
    // Stores the name and tells the broadcaster's listeners; the same name does nothing.
    virtual void setName(const std::string& newName);

protected:
    // Stores a name without telling anyone (a name given at construction).
    void assignName(const std::string& newName) { name = newName; }

private:
    // Kept once for every object of the same name (parameters declared alike).
    SharedName name;
};

} // namespace zentor
