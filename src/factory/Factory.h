#pragma once
// The factory front: the one entry through which the rest of the system lists
// and creates modules.
//
// It owns the sub-factories, made in this order: built-in, VST 2, VST 3,
// audio device (not in ReWire slave mode), MIDI device, ReWire device (not in
// slave mode), slave device (slave mode only), group and module plug-in. It
// merges their descriptions into one list, and the first factory that lists
// an identifier creates it. An identifier that nobody lists still gives a
// module: an absent audio device maps to the first duplex device, a replaced
// type to its successor (aliases), anything else to a placeholder that keeps
// the identifier, so the patch saves unchanged. While the running instance
// processes offline, a module that cannot run offline is refused. A new
// module takes the unique id its caller asks for (a fresh one when that id is
// taken). Listeners hear when types come and go and when a module was made.
//
// One front per process (Singleton<Factory>), built during start-up and
// deleted at exit. Everything runs on the GUI thread; the front takes no lock.

#include "factory/FactoryListener.h"
#include "factory/TrunelFactory.h"
#include "factory/TypeAlias.h"
#include "foundation/Singleton.h"
#include "model/module/TrunelDescription.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace zentor
{

class FactoryEnvironment;
class MIDIDeviceFactory;
class Trunel;
class TrunelContext;

class Factory : public Singleton<Factory>
{
public:
    // Over the installed factory environment, which must outlive the front.
    Factory();
    explicit Factory(FactoryEnvironment& environment);
    // Deletes the sub-factories in creation order: the group and MIDI device
    // factories through their singletons, the others after a clear.
    ~Factory() override;
    Factory(const Factory&) = delete;
    Factory& operator=(const Factory&) = delete;

    // A new module owned by the caller, or null when the factory that lists
    // the identifier gives none. An empty unique id asks for none. May throw
    // InstantiationException (from the sub-factory, or
    // "This trunel cannot be used in offline mode").
    Trunel* createTrunel(TrunelContext* context, const std::string& identifier,
                         const std::string& uniqueId = std::string());
    // The device module that a patch recorded under a device name: the first
    // description (by identifier) of that display name, then of that
    // alternate name, whose factory makes it. Null when none does.
    Trunel* createDeviceTrunel(TrunelContext* context, const std::string& deviceName,
                               const std::string& identifier, const std::string& uniqueId);
    // The memory a module of the identifier (or of the type it is an alias
    // of) reserves when made beyond an ordinary module, as the factory that
    // makes it declares; 0 when none does.
    uint64_t reservedBytesOf(const std::string& identifier) const;
    // A placeholder that keeps the identifier; never fails, tells nobody.
    Trunel* createUnknownTrunel(TrunelContext* context, const std::string& identifier,
                                const std::string& uniqueId);

    // The description by which the identifier is created; false, out
    // untouched, when nobody lists it.
    bool getDescription(const std::string& identifier, TrunelDescription& description) const;
    // Appends every description listed, in description order.
    void getDescriptions(std::vector<TrunelDescription>& list) const;

    // Registration order; a listener is kept once. Nobody is told.
    void addFactoryListener(FactoryListener* listener);
    void removeFactoryListener(FactoryListener* listener);

    // One description that a factory found or lost outside a rescan, with a
    // notice to the listeners. An identifier that the built-in factory makes
    // stays with it.
    void addTrunelEntry(TrunelFactory* factory, const TrunelDescription& description);
    // Removes the description listed by the given factory; an equal entry
    // that another factory listed stays, without a notice. The identifier's
    // creation passes to another description of it that is still listed.
    void removeTrunelEntry(const TrunelDescription& description, TrunelFactory* factory);
    // The same for a caller other than the built-in factory.
    void removeTrunelEntry(const TrunelDescription& description);

    // "&Scan plugins": the VST 2, module plug-in and VST 3 factories rescan.
    void rescanPlugins();
    // "Scan &groups": the group factory rescans.
    void rescanGroups();
    // "&Update plugins and groups": the group, VST 2, VST 3 and module
    // plug-in factories refresh.
    void updatePluginsAndGroups();
    // The VST 2 factory rebuilds its list after its sort settings changed.
    void reloadVSTPlugins();

    // The sub-factories in creation order.
    const std::vector<TrunelFactory*>& getFactories() const { return factories; }
    const std::map<std::string, TypeAlias>& getTypeAliases() const { return aliases; }

private:
    struct Request;

    TrunelFactory* adopt(std::unique_ptr<TrunelFactory> factory);
    void enterAtConstruction(TrunelFactory* factory);
    void enterEntry(TrunelFactory* factory, const TrunelDescription& description);
    bool eraseEntry(const TrunelDescription& description, TrunelFactory* factory);
    void passCreationOn(const std::string& identifier);
    bool isBuiltinIdentifier(const std::string& identifier) const;
    void applyDifferences(TrunelFactory* factory, const std::vector<TrunelDescription>& before,
                          const std::vector<TrunelDescription>& after);
    void renewVSTAliases();

    Trunel* create(TrunelContext* context, const std::string& identifier, const std::string& uniqueId,
                   const Request* mappedFrom);
    Trunel* createListed(TrunelContext* context, const TrunelDescription& description,
                         const std::string& identifier, const std::string& uniqueId);
    Trunel* placeholder(TrunelContext* context, const std::string& identifier, const std::string& uniqueId);
    Trunel* askForDevice(TrunelContext* context, const TrunelDescription& description,
                         const std::string& deviceName, const std::string& identifier);
    template <typename Notice> void tellListeners(Notice notice);
    void tellAdded(const std::vector<TrunelDescription>& descriptions);
    void tellRemoved(const std::vector<TrunelDescription>& descriptions);
    void tellCreated(const std::string& identifier);

    std::map<TrunelDescription, TrunelFactory*> factoriesByDescription;
    std::map<std::string, TrunelDescription> descriptionsByIdentifier;
    std::map<std::string, TypeAlias> aliases;
    std::vector<TrunelFactory*> factories;
    std::vector<FactoryListener*> listeners;

    FactoryEnvironment& environment;
    std::vector<std::unique_ptr<TrunelFactory>> ownedFactories;
    TrunelFactory* builtinFactory = nullptr;
    TrunelFactory* vstFactory = nullptr;
    TrunelFactory* vst3Factory = nullptr;
    MIDIDeviceFactory* midiFactory = nullptr;
    TrunelFactory* groupFactory = nullptr;
    TrunelFactory* pluginFactory = nullptr;
};

} // namespace zentor
