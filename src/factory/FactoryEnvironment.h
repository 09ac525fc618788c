#pragma once
// What the factory front needs of the application and of the subsystems
// built after it: whether the program runs as a ReWire slave, whether a
// context is the running instance processing offline, and the sub-factories
// that belong to other subsystems (the VST 2 and VST 3 factories and the
// group factory). The defaults take slave mode from the device manager and
// the offline state from the running instance, make the built-in factory
// over the whole registry and make none of the others.
// The application installs its environment before it first asks for the
// front; tests install their own. GUI thread.

#include "factory/BasicTrunelsFactory.h"
#include "factory/TypeAlias.h"

#include <map>
#include <memory>
#include <string>

namespace zentor
{

class TrunelContext;
class TrunelFactory;

class FactoryEnvironment
{
public:
    virtual ~FactoryEnvironment() = default;

    // The program was started as a ReWire slave: no audio or ReWire device
    // factory, a slave device factory instead.
    virtual bool isReWireMode();
    // The context is the running instance and it processes offline.
    virtual bool isOfflineInstance(TrunelContext* context);

    // The built-in factory, owned by the front.
    virtual std::unique_ptr<BasicTrunelsFactory> makeBuiltinFactory();
    // The VST 2 factory, owned by the front; null when there is none.
    virtual std::unique_ptr<TrunelFactory> makeVSTFactory();
    // Fills the table with the VST 2 factory's replaced identifiers, the
    // factory as their owner.
    virtual void addVSTTypeAliases(TrunelFactory& vstFactory, std::map<std::string, TypeAlias>& table);
    // The VST 3 factory, owned by the front; null when there is none.
    virtual std::unique_ptr<TrunelFactory> makeVST3Factory();
    // The group factory's singleton, built by the first call (which scans the
    // groups folders); null when there is none. Not owned by the front.
    virtual TrunelFactory* getGroupFactory();
    // Deletes the group factory's singleton and resets it, so that a later
    // getGroupFactory builds a new one.
    virtual void destroyGroupFactory();
};

// The installed environment, or the defaults when none is installed.
FactoryEnvironment& getFactoryEnvironment();
// Not owned; null restores the defaults.
void setFactoryEnvironment(FactoryEnvironment* environment);

} // namespace zentor
