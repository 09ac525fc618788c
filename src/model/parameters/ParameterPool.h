#pragma once
// The process-wide registry of linkable parameters and of the links
// between them.
//
// A link makes the listener follow the producer. It is held twice: as an
// entry in the producer's owner (which drives updates, ParameterSource) and
// as a pair in the pool's list (which the pool windows show); every
// operation changes both. The pool refuses a link that exists or that would
// close a circle, keeps the pool windows up to date and gives registered
// parameters their OSC addresses.
//
// Registered parameters are ordered by their owners' unique ids (bytewise),
// then by owner, then by id. The order uses the id each owner had when its
// parameters were registered; after a source's unique id changed, call
// sourceUIDChanged to move its parameters. A source that goes is dropped
// from the pool by its destructor at the latest.
//
// GUI thread. The lock ("PPMutex") is only taken when a caller asks for it;
// callers that share the pool with another thread hold it around calls.

#include "foundation/Mutex.h"
#include "foundation/Singleton.h"
#include "model/parameters/ParameterSource.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace zentor
{

class ParameterPoolWindow;
class TrunelGroup;

class ParameterPool : public Singleton<ParameterPool>
{
public:
    ParameterPool();
    ~ParameterPool() override;
    ParameterPool(const ParameterPool&) = delete;
    ParameterPool& operator=(const ParameterPool&) = delete;

    // Registers the parameter, tells the windows and gives it an OSC address;
    // nothing when it is registered already.
    void addParameter(Parameter* parameter);
    bool isRegistered(const Parameter* parameter) const;
    // Whether the module's first exposed parameter is registered.
    bool isTrunelRegistered(ParameterSource* module);

    // Registers a window, shows it every link and returns its number
    // (1, 2, 3, ...; never reused).
    int32_t addWindow(ParameterPoolWindow* window);
    void removeWindow(ParameterPoolWindow* window);
    ParameterPoolWindow* findWindow(int32_t number) const;

    // Links the listener to the producer, or refuses a link that exists or
    // would close a circle (a self link too), telling the user unless quiet.
    // Every window but `window` is told. Returns whether it linked.
    bool linkParameters(Parameter* producer, Parameter* listener, ParameterPoolWindow* window, bool quiet);
    // Makes again a link the program had before (a paste, a replacement, a
    // rebuild): one that is there already is left as it is without a word;
    // one that would close a circle is refused and told, as the link is lost.
    // Returns whether the link is there.
    bool relinkParameters(Parameter* producer, Parameter* listener);
    void unlinkParameters(Parameter* producer, Parameter* listener, ParameterPoolWindow* window);
    // Links with an end on a module, or on one parameter (matched by unique
    // id text and parameter id).
    void getLinksOfTrunel(ParameterSource* module, ParameterLinkList& list) const;
    void getLinksOfParameter(Parameter* parameter, ParameterLinkList& list) const;
    const ParameterLinkList& getLinks() const { return links; }

    // Registers the module's exposed parameters and its OSC methods.
    void addTrunelParameters(ParameterSource* module);
    // Removes the parameter's links and unregisters it.
    void removeParameter(Parameter* parameter);
    // Removes the module's links, unregisters every parameter of it and its
    // OSC methods and container.
    void removeLinksOf(ParameterSource* module);

    // The group-tree operations, the only ones that take "PPMutex" (when
    // `lock` is set). addTrunelTree registers every module inside the group
    // at any depth (addTrunelParameters), and the group's own parameters
    // when it lies inside another group: the top-level group's never are.
    // removeTrunelLinks does the same with removeLinksOf; the group itself is
    // included when `whole` is set or it lies inside another group. The
    // int32 is not used.
    void addTrunelTree(TrunelGroup* group, int32_t unused, bool lock);
    void removeTrunelLinks(TrunelGroup* group, int32_t unused, bool whole, bool lock);

    // The registered parameters in order.
    std::vector<Parameter*> getParameters() const;
    // Whether b is reachable from a along links (a reaches itself).
    bool reaches(Parameter* a, Parameter* b) const;

    // Reorders the source's registered parameters under its current id.
    void sourceUIDChanged(ParameterSource* source);
    // Tells every window, drops every link with an end on the source and
    // unregisters its parameters, without calling the source itself (it may
    // be half destroyed). Called by the source's destructor.
    void forgetSource(ParameterSource* source);

    Mutex& getLock() { return lock; }

private:
    struct RegistrationKey
    {
        std::string uid;
        const ParameterSource* owner;
        int32_t id;
        const Parameter* parameter;
        bool operator<(const RegistrationKey& other) const;
    };
    using Registry = std::map<RegistrationKey, Parameter*>;

    bool registerParameter(Parameter* parameter);
    bool unregisterParameter(const Parameter* parameter);
    bool removeFirstLink(const ParameterLinkPair& pair);
    std::vector<ParameterPoolWindow*> windowsExcept(const ParameterPoolWindow* window) const;
    bool reaches(Parameter* a, Parameter* b, std::set<Parameter*>& visited) const;
    void showError(const std::string& text) const;

    Registry registered;
    std::unordered_map<const Parameter*, Registry::iterator> registeredByParameter;
    std::map<int32_t, ParameterPoolWindow*> windows;
    int32_t windowCount = 0;
    ParameterLinkList links;
    Mutex lock;
};

} // namespace zentor
