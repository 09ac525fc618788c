/*
 * Ties the OSC server and client to the rest of the program. Incoming commands pass through the
 * command host into the main dispatch queue, and the host tells from the instance's record whether
 * it is playing; the parameter sink, the module bridge and the menu's target list reach the client
 * through pointers set here. startServer comes first, instanceChanged then follows the running
 * instance, and at shut-down closeClient drops the pointers to the client before closeServer
 * removes the hooks.
 */
#include "app/startup/OSCStartup.h"

#include "app/mainwindow/MainDispatchQueue.h"
#include "canvas/menus/OSCTargetList.h"
#include "engine/DeviceManager.h"
#include "engine/InstanceState.h"
#include "foundation/NamedObject.h"
#include "foundation/Singleton.h"
#include "model/parameters/ParameterServices.h"
#include "model/services/OSCModuleServices.h"
#include "osc/OSCClient.h"
#include "osc/OSCCommands.h"
#include "osc/OSCModuleBridge.h"
#include "osc/OSCMonitor.h"
#include "osc/OSCParameterSink.h"
#include "osc/OSCServer.h"
#include "serialization/PatchOSCClientAdapter.h"
#include "serialization/PatchServices.h"

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

namespace zentor
{
namespace
{

// The commands' view of the program. Records that come before the running
// instance (and with it the dispatch queue) exists are dropped.
class DispatchCommandHost : public OSCCommandHost
{
public:
    bool isProcessing() override
    {
        // The acquire pairs with the release store in instanceChanged, so a thread that sees the
        // pointer also sees what was written before it was stored.
        const InstanceState* state = playState.load(std::memory_order_acquire);
        return state && state->playing.load(std::memory_order_acquire);
    }

    bool post(const OSCCommandRecord& record) override
    {
        MainDispatchQueue* queue = dispatchQueue.load(std::memory_order_acquire);
        if (!queue)
            return false;
        static_assert(sizeof DispatchEvent::text == sizeof record.payload, "one payload size");
        DispatchEvent event;
        event.kind = record.kind;
        std::memcpy(event.text, record.payload, sizeof event.text);
        // The payload is copied whole, so a text that fills the array loses its last byte here in
        // return for a sure terminator.
        event.text[sizeof event.text - 1] = 0;
        return queue->postFromNetwork(event);
    }

    // GUI thread. The device manager's record of the instance lives until
    // the instance is unregistered, after instanceChanged(null).
    std::atomic<const InstanceState*> playState{nullptr};
    // Atomic because the GUI thread changes it while the network side may be posting.
    std::atomic<MainDispatchQueue*> dispatchQueue{nullptr};
};

// The module menu's view of the client's targets.
class ClientTargetList : public canvas::OSCTargetList
{
public:
    // Without a client the list is left just as the caller passed it.
    void getTargetIds(std::vector<int32_t>& ids) override
    {
        if (client)
            client->getTargetIds(ids);
    }

    bool getTarget(int32_t id, canvas::OSCTargetInfo& target) override
    {
        // The client reports the port unsigned and the menu's record keeps it signed, hence the
        // separate variable.
        uint32_t port = 0;
        if (!client || !client->getTarget(id, target.name, target.host, port))
            return false;
        target.port = int32_t(port);
        return true;
    }

    bool hasModuleTarget(const std::string& moduleId, int32_t targetId) override
    {
        return client && client->hasModuleTarget(moduleId, targetId);
    }

    void addModuleTarget(const std::string& moduleId, int32_t targetId) override
    {
        if (client)
            client->addModuleTarget(moduleId, targetId);
    }

    void removeModuleTarget(const std::string& moduleId, int32_t targetId) override
    {
        if (client)
            client->removeModuleTarget(moduleId, targetId);
    }

    // Set by startServer and cleared by closeClient. While it is null, queries find nothing and
    // changes are dropped.
    OSCClient* client = nullptr;
};

class ProgramOSC : public OSCService
{
public:
    // The patch writer and the sinks must not keep pointers into it.
    ~ProgramOSC() override
    {
        // patchClient is set only between startServer and closeClient, so it tells whether the
        // client still has to be closed.
        if (patchClient)
            closeClient();
    }

    void startServer() override
    {
        // The hooks go in before the server is made, so that they are in place should a command
        // arrive at once.
        setOSCCommandHost(&host);
        OSCServer::setCommandRegistration(registerBuiltinCommands);
        setOscParameterSink(&sink);
        setOSCModuleServices(&moduleBridge);
        NameChangeBroadcaster::instance().addListener(&sink);
        OSCServer::instance();
        // The client after the streaming thread; it starts sending when
        // "OSC.client" is 1.
        OSCClient& client = Singleton<OSCClient>::instance();
        patchClient = std::make_unique<PatchOSCClientFor<OSCClient>>(client);
        // The record is shared with other parts of the program, so one entry is changed and the
        // rest written back as they were.
        PatchServices services = getPatchServices();
        services.oscClient = patchClient.get();
        setPatchServices(services);
        sink.setClient(&client);
        moduleBridge.setClient(&client);
        targetList.client = &client;
        canvas::setOSCTargetList(&targetList);
    }

    void instanceChanged(TrunelInstance* instance) override
    {
        // The queue outlives the server: it is destroyed after closeServer.
        host.dispatchQueue.store(MainDispatchQueue::exists() ? &MainDispatchQueue::instance() : nullptr,
                                 std::memory_order_release);
        // Without an instance or a device manager the state becomes null, and isProcessing then
        // answers false.
        const InstanceState* state = instance && Singleton<DeviceManager>::exists()
                                         ? Singleton<DeviceManager>::instance().getCycleState(instance)
                                         : nullptr;
        host.playState.store(state, std::memory_order_release);
    }

    void createMonitor() override { Singleton<OSCMonitor>::instance(); }

    void closeClient() override
    {
        // Whatever points at the client is cleared first, then the adapter goes, and the client
        // itself last; destroying the client earlier would leave those pointers dangling.
        if (canvas::getOSCTargetList() == &targetList)
            canvas::setOSCTargetList(nullptr);
        targetList.client = nullptr;
        sink.setClient(nullptr);
        moduleBridge.setClient(nullptr);
        if (patchClient && getPatchServices().oscClient == patchClient.get())
        {
            PatchServices services = getPatchServices();
            services.oscClient = nullptr;
            setPatchServices(services);
        }
        patchClient.reset();
        Singleton<OSCClient>::destroy();
    }

    void closeServer() override
    {
        // The server goes before the host, sink and bridge are taken away, so that it cannot call
        // hooks that are no longer there.
        OSCServer::destroy();
        // The broadcaster holds the address of the sink, a member of this object, and must not
        // keep it after the object is gone.
        if (NameChangeBroadcaster::exists())
            NameChangeBroadcaster::instance().removeListener(&sink);
        setOSCModuleServices(nullptr);
        setOscParameterSink(nullptr);
        OSCServer::setCommandRegistration(nullptr);
        setOSCCommandHost(nullptr);
    }

    void closeMonitor() override { Singleton<OSCMonitor>::destroy(); }

private:
    // The host, sink and bridge are installed by address, so closeServer has to run before this
    // object is deleted; the destructor sees only to the client.
    DispatchCommandHost host;
    OSCParameterSink sink;
    OSCModuleBridge moduleBridge;
    ClientTargetList targetList;
    std::unique_ptr<PatchOSCClient> patchClient;
};

} // namespace

std::unique_ptr<OSCService> makeOSCService()
{
    return std::make_unique<ProgramOSC>();
}

} // namespace zentor
