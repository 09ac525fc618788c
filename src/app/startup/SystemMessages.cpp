/*
 * Passes suspend, resume and MIDI port changes on to one target. The constructor subscribes to
 * logind's sleep signal, and the GLib callback turns its boolean into a message; poll does the
 * same for the port watch and works with or without a bus. The callback reaches the target through
 * a small heap object that GDBus frees, so the destructor can cut the link before it unsubscribes.
 */
#include "app/startup/SystemMessages.h"

#include "devices/MIDIDriver.h"
#include "foundation/Log.h"
#include "platform/midi/MIDIBackend.h"

#include <gio/gio.h>

namespace zentor
{

namespace
{

constexpr char kLogindPath[] = "/org/freedesktop/login1";
constexpr char kLogindInterface[] = "org.freedesktop.login1.Manager";
constexpr char kSleepSignal[] = "PrepareForSleep";

// What the subscription points at; it outlives the watcher when the bus
// still holds a dispatch, and then finds no target.
struct Subscriber
{
    SystemMessageTarget* target = nullptr;
};

void onSleepSignal(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                   GVariant* parameters, gpointer data)
{
    auto* subscriber = static_cast<Subscriber*>(data);
    // The type is checked before unpacking, because g_variant_get demands that the value matches
    // its format string.
    if (!subscriber->target || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(b)")))
        return;
    gboolean goingToSleep = FALSE;
    g_variant_get(parameters, "(b)", &goingToSleep);
    // True announces the sleep and false the wake-up, so one signal name serves both messages.
    subscriber->target->onSystemMessage(
        goingToSleep ? SystemMessage::Suspend : SystemMessage::ResumeAutomatic, 0);
}

// GDBus calls this when it has no more use for the subscription's data. It is the one place where
// a Subscriber is deleted.
void dropSubscriber(gpointer data)
{
    delete static_cast<Subscriber*>(data);
}

} // namespace

bool DriverPortWatch::takePortsChanged()
{
    // With no backend installed the answer is false, so poll sends nothing.
    platform::MIDIBackend* backend = MIDIDriver::getBackend();
    return backend && backend->takePortsChanged();
}

void DriverPortWatch::refreshDevices()
{
    MIDIDriver::refreshDevices();
}

MIDIPortWatch& driverPortWatch()
{
    // Made on the first call and kept until the process exits, so watchers may hold its address.
    static DriverPortWatch watch;
    return watch;
}

struct SystemMessages::Bus
{
    GDBusConnection* connection = nullptr;
    // Made for an address of our own, so closed by us.
    bool own = false;
    guint subscription = 0;
    Subscriber* subscriber = nullptr;
};

// The port watch is set before the bus is considered, so poll works even when watchBus is false or
// the connection fails.
SystemMessages::SystemMessages(SystemMessageTarget& target, const Options& options)
    : target(target), portWatch(options.portWatch ? options.portWatch : &driverPortWatch())
{
    if (!options.watchBus)
        return;
    GError* error = nullptr;
    GDBusConnection* connection = nullptr;
    // The system bus connection is shared within the process; one made for an address is private.
    // Such a connection must also be told that its peer is a message bus, or it would not register
    // there.
    if (options.busAddress.empty())
        connection = g_bus_get_sync(G_BUS_TYPE_SYSTEM, nullptr, &error);
    else
        connection = g_dbus_connection_new_for_address_sync(
            options.busAddress.c_str(),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, &error);
    if (!connection)
    {
        logErrorLine() << "No system bus, suspend and resume are not watched: "
                       << (error ? error->message : "no connection");
        if (error)
            g_error_free(error);
        return;
    }
    bus = std::make_unique<Bus>();
    bus->connection = connection;
    bus->own = !options.busAddress.empty();
    // Owned by the subscription from the next call on; Bus keeps only a borrowed pointer.
    bus->subscriber = new Subscriber{&target};
    bus->subscription = g_dbus_connection_signal_subscribe(
        connection, options.sender.empty() ? nullptr : options.sender.c_str(), kLogindInterface, kSleepSignal,
        kLogindPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE, onSleepSignal, bus->subscriber, dropSubscriber);
    logInfo("Watching PrepareForSleep on the system bus");
}

SystemMessages::~SystemMessages()
{
    if (!bus)
        return;
    // Must come before the unsubscribe, after which GDBus may free the subscriber at any time.
    bus->subscriber->target = nullptr;
    g_dbus_connection_signal_unsubscribe(bus->connection, bus->subscription);
    // Closing the shared connection would cut off its other users in this process, so that one
    // only loses our reference.
    if (bus->own)
        g_dbus_connection_close_sync(bus->connection, nullptr, nullptr);
    g_object_unref(bus->connection);
}

bool SystemMessages::isWatchingBus() const
{
    return bus != nullptr;
}

void SystemMessages::poll()
{
    // The notice is taken, not just read, so one notice leads to one message.
    if (portWatch->takePortsChanged())
        target.onSystemMessage(SystemMessage::DeviceNodesChanged, 0);
}

} // namespace zentor
