/*
 * Turns parameter changes and messages into OSC send records and queues them for the targets each
 * module is linked to. The target table (under targetLock) and the module-to-target entries (under
 * sendLock) are the editable state; where both locks are needed, sendLock is taken first. Edits
 * are flattened into a snapshot that senders read without either lock, writing records into a
 * queue shared with the client thread through control. An endpoint owns its socket, and one that
 * is replaced or removed travels through that same queue as a marker, behind the records that
 * still use it. Targets and their sending state are also kept in Prefs, and registered windows are
 * told of changes made elsewhere.
 */
#include "osc/OSCClient.h"

#include "foundation/Constants.h"
#include "foundation/Log.h"
#include "foundation/Prefs.h"
#include "foundation/ScopedLock.h"
#include "foundation/SettingsKeys.h"
#include "foundation/TextConversions.h"
#include "model/groups/TrunelGroup.h"
#include "model/module/Trunel.h"
#include "model/parameters/Parameter.h"
#include "model/parameters/ParameterSource.h"
#include "osc/OSCClientNetwork.h"
#include "osc/OSCClientThread.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <thread>

namespace zentor
{

namespace
{

// The limits are 64-bit so that a port is compared before it is narrowed: 65536 cast to uint16_t
// would turn into 0.
constexpr int64_t kLowestPort = 1;
constexpr int64_t kHighestPort = 65535;
// Made once, not per send.
const std::string kDynamicChoice = ParameterAttributes::isDynamicChoice;

// Starts from the default and counts only a value of exactly 1 as permission, so 2 or -1 means no.
bool remoteTargetsAllowed()
{
    int32_t allowed = SettingsDefaults::OSC_allowRemoteTargets;
    Prefs::readInt(SettingsKeys::OSC_allowRemoteTargets, &allowed);
    return allowed == 1;
}

// Targets are saved as fields joined by ';' with no escaping, so a ';' inside a name or host would
// shift the fields after it when they are loaded. Empty names and hosts are refused as well, since
// loadTargets stops reading at the first one.
bool fieldsStorable(const std::string& name, const std::string& host, int64_t port)
{
    return name.find(';') == std::string::npos && host.find(';') == std::string::npos && !name.empty() &&
           !host.empty() && port >= kLowestPort && port <= kHighestPort;
}

// The value text of a parameter (as Parameter::getValue gives it) into out,
// without allocating.
std::string_view valueText(const Parameter& parameter, char* out, size_t capacity)
{
    // The result may be a view into out or into a choice of the parameter, so the caller must keep
    // both alive while using it.
    const std::vector<std::string>& choices = parameter.getChoices();
    switch (parameter.getKind())
    {
    case ParameterKind::Text:
        return parameter.getTextValue();
    case ParameterKind::Bool:
    {
        bool on = false;
        parameter.getValue(on);
        return on ? "1" : "0";
    }
    case ParameterKind::Int:
    {
        int value = 0;
        parameter.getValue(value);
        // The value is an index into the choices. One outside them falls through to its digits:
        // with three choices, 1 gives the second choice's text and 5 gives "5".
        if (parameter.hasChoices() && value >= 0 && size_t(value) < choices.size())
            return choices[size_t(value)];
        const auto written = std::to_chars(out, out + capacity, value);
        return std::string_view(out, size_t(written.ptr - out));
    }
    case ParameterKind::Number:
        break;
    }
    double value = 0;
    parameter.getValue(value);
    std::to_chars_result written{out, std::errc()};
    if (parameter.getDecimals() != 0)
    {
        // Whole values within the 32-bit integer range get a single decimal. So 3 becomes "3.0",
        // 0.5 becomes "0.500000", and 2.0000001 misses the tiny tolerance and becomes "2.000000".
        // Zero counts as whole, which keeps it out of the scientific form used for magnitudes up
        // to 1e-6.
        const bool whole = value > -2147483649.0 && value < 2147483648.0 &&
                           std::fabs(value - std::trunc(value)) <= 2.220446049250313e-16;
        if (whole)
            written = std::to_chars(out, out + capacity, value, std::chars_format::fixed, 1);
        else if (std::fabs(value) >= 1e12 || std::fabs(value) <= 1e-6)
            written = std::to_chars(out, out + capacity, value, std::chars_format::scientific, 16);
        else
            written = std::to_chars(out, out + capacity, value, std::chars_format::fixed, 6);
    }
    else if (parameter.hasChoices() && value >= 0 && value < double(choices.size()))
    {
        // The index is cut down, not rounded: 2.7 picks choices[2].
        return choices[size_t(value)];
    }
    else
    {
        int whole = 0;
        parameter.getValue(whole);
        written = std::to_chars(out, out + capacity, whole);
    }
    // Text that does not fit into out gives an empty view instead of a cut-off number.
    if (written.ec != std::errc())
        return {};
    return std::string_view(out, size_t(written.ptr - out));
}

// The value argument of a parameter; false when the record is full.
bool addValue(const Parameter& parameter, bool normalize, OSCSendRecord& record)
{
    switch (parameter.getKind())
    {
    case ParameterKind::Number:
    {
        // Normalizing comes before the display curve, so a normalized gain is sent as its position
        // in the range and never in decibels.
        if (normalize)
            return record.addFloat(float(parameter.toNormalized()));
        double value = 0;
        parameter.getValue(value);
        // A gain is sent in decibels: 1 gives 0, 10 gives 20 and 0.5 gives about -6.02. Zero has
        // no finite logarithm, so -9999 takes its place.
        if (parameter.getDisplayCurve() == DisplayCurve::Gain)
            value = value == 0 ? -9999.0 : 20.0 * std::log10(value);
        return record.addFloat(float(value));
    }
    case ParameterKind::Text:
        return record.addText(parameter.getTextValue());
    case ParameterKind::Bool:
    case ParameterKind::Int:
    {
        int value = 0;
        parameter.getValue(value);
        // Without normalizing, bools and integers go out as OSC integers. With it they become
        // floats from the range, so the receiver sees a different argument type depending on the
        // option.
        if (!normalize)
            return record.addInteger(value);
        if (parameter.getKind() == ParameterKind::Bool)
            return record.addFloat(value != 0 ? 1.0f : 0.0f);
        // Maps the minimum to 0 and the maximum to 1: 5 in a range of 0 to 10 gives 0.5. A range
        // of no width gives 0, which avoids dividing by zero.
        const double range = parameter.getMax() - parameter.getMin();
        return record.addFloat(range == 0 ? 0.0f : float((value - parameter.getMin()) / range));
    }
    }
    return false;
}

// The names of the module and its groups below the top-level group, module
// first; false when there are more than fit.
bool collectNames(const Trunel& module, const std::string** names, size_t& count, size_t capacity)
{
    // Names are stored as pointers into the module and its groups, so those must stay unchanged
    // while the array is in use. The module name is written without a check, which needs a
    // capacity of at least 1.
    count = 0;
    if (!module.getName().empty())
        names[count++] = &module.getName();
    // The walk ends at the group that has no parent, which is the top-level one, so its name never
    // enters the list. Groups without a name are skipped and take up no place.
    for (const TrunelGroup* group = module.getParentGroup(); group != nullptr && group->getParentGroup();
         group = group->getParentGroup())
    {
        if (group->getName().empty())
            continue;
        if (count == capacity)
            return false;
        names[count++] = &group->getName();
    }
    return true;
}

// collectNames lists from the inside out, so the array is read backwards to put the outermost
// group first. A module "gain" in "strip" in "main" gives the pieces main, strip, gain. On false
// the record may already hold some of them.
bool addModulePieces(const Trunel& module, OSCSendRecord& record)
{
    const std::string* names[OSCClient::kMaxAddressPieces];
    size_t count = 0;
    if (!collectNames(module, names, count, OSCClient::kMaxAddressPieces))
        return false;
    while (count > 0)
        if (!record.addPiece(*names[--count]))
            return false;
    return true;
}

// Kind 0 is a float, 1 a text and 2 or 3 an integer. Any other kind adds nothing and is not an
// error, and a null text is sent as an empty one.
bool addArguments(const OSCSendArgument* arguments, size_t count, OSCSendRecord& record)
{
    for (size_t i = 0; i < count; ++i)
    {
        const OSCSendArgument& argument = arguments[i];
        bool added = true;
        if (argument.kind == 0)
            added = record.addFloat(argument.floatValue);
        else if (argument.kind == 1)
            added = record.addText(argument.text ? argument.text : "");
        else if (argument.kind == 2 || argument.kind == 3)
            added = record.addInteger(argument.integerValue);
        if (!added)
            return false;
    }
    return true;
}

} // namespace

// --- Endpoints ---

OSCTargetEndpoint::~OSCTargetEndpoint()
{
    // Deleting an endpoint is what closes its socket, so it may happen only once no queued record
    // points to it.
    if (socket >= 0 && network)
        network->closeSocket(socket);
}

// --- Construction ---

OSCClient::OSCClient() : control(std::make_shared<OSCClientControl>(kQueueRecords))
{
    // Targets must be loaded before the first snapshot is published and before the thread starts,
    // because loadTargets deletes replaced endpoints directly.
    loadTargets();
    {
        ScopedLock hold(sendLock);
        publishSnapshot();
    }
    int32_t on = SettingsDefaults::OSC_client;
    Prefs::readInt(SettingsKeys::OSC_client, &on);
    if (on == 1)
        startThread();
    int32_t normalizeOut = SettingsDefaults::OSC_normalizeParameterValuesOut;
    Prefs::readInt(SettingsKeys::OSC_normalizeParameterValuesOut, &normalizeOut);
    normalize.store(normalizeOut == 1, std::memory_order_relaxed);
    logInfoLine() << "OSCClient - normalizeParameterValues: " << (normalizeOut == 1 ? 1 : 0);
    int32_t alternate = SettingsDefaults::OSC_alternateTimestamps;
    Prefs::readInt(SettingsKeys::OSC_alternateTimestamps, &alternate);
    control->alternateTimestamps.store(alternate == 1, std::memory_order_relaxed);
    logInfoLine() << "OSCClient - alternateTimestamps: " << (alternate == 1 ? 1 : 0);
}

OSCClient::~OSCClient()
{
    // The thread has to be gone before endpoints are deleted, since it sends through them.
    // stopThread returns at once when nothing runs, so the queue is emptied separately for records
    // left over in that case.
    stopThread();
    dropQueued();
    // Groups are remembered by id and looked up again here, so one that no longer exists is passed
    // over instead of being reached through an old pointer.
    for (const std::string& id : followedGroups)
        if (auto* group = dynamic_cast<TrunelGroup*>(Trunel::findTrunelById(id)))
            group->removeListener(this);
    ScopedLock holdSend(sendLock);
    ScopedLock holdTargets(targetLock);
    sendMap.clear();
    // The snapshot holds plain pointers to the endpoints, so it is withdrawn before they are
    // deleted.
    snapshot.replace(nullptr);
    for (auto& entry : targets)
        delete entry.second.endpoint;
    targets.clear();
    windows.clear();
}

// --- Targets ---

OSCTargetEndpoint* OSCClient::openTarget(int32_t id, const std::string& name, const std::string& host,
                                         int64_t port, Sending sending)
{
    // Resolves, makes and binds the socket, and only then builds the endpoint. Null means failure
    // with nothing left open. It touches neither the target table nor its lock, so a slow host
    // lookup holds up no other caller.
    OSCClientNetwork& network = getOSCClientNetwork();
    in_addr resolved{};
    if (!network.resolve(host, resolved))
    {
        logErrorLine() << "OSCClient: Couldn't decipher host name " << host;
        return nullptr;
    }
    const int socket = network.makeSocket();
    if (socket < 0)
    {
        logErrorLine() << "OSCClient: unable to make socket " << host << " : " << port << " with error "
                       << errno;
        return nullptr;
    }
    if (!network.bindAnyPort(socket))
    {
        logErrorLine() << "OSCClient: could not bind " << host << " : " << port << " with error " << errno;
        // No endpoint owns the socket yet, so it is closed by hand. This follows the log line
        // because closing could change errno.
        network.closeSocket(socket);
        return nullptr;
    }
    bool sends = sending == Sending::Yes;
    // WhenLocal is settled here, once: the target sends if the host is this machine or the setting
    // allows remote ones. Otherwise it still opens and is listed and saved, but publishSnapshot
    // leaves it out.
    if (sending == Sending::WhenLocal)
    {
        sends = network.namesThisMachine(host, resolved) || remoteTargetsAllowed();
        if (!sends)
            logInfoLine() << "OSC target " << name << " (" << host << ":" << port
                          << ") kept without sending: another machine needs the setting "
                          << SettingsKeys::OSC_allowRemoteTargets;
    }
    auto* endpoint = new OSCTargetEndpoint;
    endpoint->id = id;
    endpoint->name = name;
    endpoint->host = host;
    endpoint->port = int32_t(port);
    endpoint->sending = sends;
    endpoint->socket = socket;
    endpoint->network = &network;
    endpoint->address.sin_family = AF_INET;
    endpoint->address.sin_port = htons(uint16_t(port));
    endpoint->address.sin_addr = resolved;
    return endpoint;
}

void OSCClient::loadTargets()
{
    std::string text;
    if (!Prefs::readString(SettingsKeys::OSC_servers, &text) || text.empty())
        return;
    // Without the list (older settings) a target on another machine was
    // perhaps added by a document: it sends only when remote targets are
    // allowed.
    std::string sendingText;
    // A list that exists but is empty differs from no list: with it, no saved target sends.
    const bool listed = Prefs::readString(SettingsKeys::OSC_sendingServers, &sendingText);
    std::set<int64_t> sendingIds;
    {
        std::vector<std::string> ids;
        splitString(sendingText, ";", ids);
        for (const std::string& piece : ids)
            if (!piece.empty())
                sendingIds.insert(std::strtol(piece.c_str(), nullptr, 10));
    }
    std::vector<std::string> pieces;
    splitString(text, ";", pieces);
    for (size_t first = 0; first + 3 < pieces.size(); first += 4)
    {
        const int64_t id = std::strtol(pieces[first].c_str(), nullptr, 10);
        const std::string& name = pieces[first + 1];
        const std::string& host = pieces[first + 2];
        const int64_t port = std::strtol(pieces[first + 3].c_str(), nullptr, 10);
        // An id or port of -1 or an empty field ends the whole list, while a value merely out of
        // range drops that one target and reading goes on. Text that is not a number reads as 0,
        // so such a port is dropped by the range test.
        if (id == -1 || name.empty() || host.empty() || port == -1)
            break;
        if (port < kLowestPort || port > kHighestPort || id < INT32_MIN || id > INT32_MAX)
        {
            logErrorLine() << "OSCClient: saved target " << name << " left out: port " << port
                           << " is outside 1 to 65535";
            continue;
        }
        const Sending sending = !listed                     ? Sending::WhenLocal
                                : sendingIds.count(id) != 0 ? Sending::Yes
                                                            : Sending::No;
        OSCTargetEndpoint* endpoint = openTarget(int32_t(id), name, host, port, sending);
        if (!endpoint)
            continue;
        ScopedLock hold(targetLock);
        // Keeps later ids clear of the loaded ones: after loading 3 and 7, the next new target
        // gets at least 8.
        nextTargetId = std::max(nextTargetId, int32_t(id));
        auto found = targets.find(int32_t(id));
        // When an id is saved twice the later target wins. The earlier endpoint can be deleted at
        // once because no snapshot or queued record refers to it yet.
        if (found != targets.end())
            delete found->second.endpoint;
        targets[int32_t(id)].endpoint = endpoint;
    }
}

// The caller holds targetLock. Both settings are written together, since loadTargets matches the
// ids in the second against the targets in the first.
void OSCClient::saveTargets()
{
    std::string text;
    std::string sendingIds;
    for (const auto& entry : targets)
    {
        const OSCTargetEndpoint& endpoint = *entry.second.endpoint;
        text += std::to_string(entry.first) + ";" + endpoint.name + ";" + endpoint.host + ";" +
                std::to_string(endpoint.port) + ";";
        if (endpoint.sending)
            sendingIds += std::to_string(entry.first) + ";";
    }
    Prefs::writeString(SettingsKeys::OSC_servers, text);
    Prefs::writeString(SettingsKeys::OSC_sendingServers, sendingIds);
}

bool OSCClient::isSending(int32_t id)
{
    ScopedLock hold(targetLock);
    auto found = targets.find(id);
    return found != targets.end() && found->second.endpoint->sending;
}

// Ids are appended; what out already holds stays.
void OSCClient::getTargetIds(std::vector<int32_t>& out)
{
    ScopedLock hold(targetLock);
    for (const auto& entry : targets)
        out.push_back(entry.first);
}

// When the id is unknown, name, host and port are left untouched.
bool OSCClient::getTarget(int32_t id, std::string& name, std::string& host, uint32_t& port)
{
    ScopedLock hold(targetLock);
    auto found = targets.find(id);
    if (found == targets.end())
        return false;
    name = found->second.endpoint->name;
    host = found->second.endpoint->host;
    port = uint32_t(found->second.endpoint->port);
    return true;
}

bool OSCClient::addTarget(const std::string& name, const std::string& host, int64_t port, int32_t& id,
                          OSCClientWindow* caller, bool sending)
{
    // The choice is taken as it is given, so a target on another machine sends without the remote
    // setting being asked.
    return addTargetAs(name, host, port, sending ? Sending::Yes : Sending::No, id, caller);
}

bool OSCClient::addTarget(const std::string& name, const std::string& host, uint32_t port, bool sending,
                          int32_t& id)
{
    // Here a request to send is only honoured for this machine or with the remote setting on, and
    // with no caller to leave out, all registered windows are told.
    return addTargetAs(name, host, int64_t(port), sending ? Sending::WhenLocal : Sending::No, id, nullptr);
}

bool OSCClient::addTargetAs(const std::string& name, const std::string& host, int64_t port, Sending sending,
                            int32_t& id, OSCClientWindow* caller)
{
    if (!fieldsStorable(name, host, port))
    {
        logErrorLine() << "OSCClient: refused target \"" << name << "\" at \"" << host << "\" port " << port;
        return false;
    }
    // The endpoint gets 0 as a placeholder id; the real one is drawn under targetLock, so two
    // additions at the same time cannot share a number.
    OSCTargetEndpoint* endpoint = openTarget(0, name, host, port, sending);
    if (!endpoint)
        return false;
    std::vector<OSCClientWindow*> told;
    {
        ScopedLock hold(targetLock);
        endpoint->id = ++nextTargetId;
        // No new snapshot is needed: a fresh id has no send entries, so the snapshot would come
        // out the same.
        targets[endpoint->id].endpoint = endpoint;
        id = endpoint->id;
        saveTargets();
        told = otherWindows(caller);
    }
    // The windows are called from a copied list after the lock is released, so that they can ask
    // the client about the target without meeting a held targetLock.
    for (OSCClientWindow* window : told)
        window->targetAdded(name, id);
    return true;
}

bool OSCClient::updateTarget(int32_t id, const std::string& name, const std::string& host, int64_t port,
                             OSCClientWindow* caller, bool sending)
{
    if (!fieldsStorable(name, host, port))
    {
        logErrorLine() << "OSCClient: refused target \"" << name << "\" at \"" << host << "\" port " << port;
        return false;
    }
    // An update opens a completely new endpoint under the old id. Send entries refer to the id, so
    // modules stay linked, and if opening fails the old target carries on unchanged.
    OSCTargetEndpoint* endpoint = openTarget(id, name, host, port, sending ? Sending::Yes : Sending::No);
    if (!endpoint)
        return false;
    std::vector<OSCClientWindow*> told;
    const bool replaced = replaceTarget(id, caller, told,
                                        [endpoint](Target& target)
                                        {
                                            OSCTargetEndpoint* old = target.endpoint;
                                            target.endpoint = endpoint;
                                            return old;
                                        });
    if (!replaced)
    {
        // The id is unknown, so nothing took over the new endpoint, and deleting it also closes
        // its socket.
        delete endpoint;
        return false;
    }
    for (OSCClientWindow* window : told)
        window->targetChanged(name, id);
    return true;
}

template <class Change>
bool OSCClient::replaceTarget(int32_t id, OSCClientWindow* caller, std::vector<OSCClientWindow*>& told,
                              Change&& change)
{
    // Runs change with both locks held, so it may edit targets and sendMap; it hands back the
    // endpoint that is no longer used. Keeping sendLock to the end stops another edit from
    // publishing between the two steps below.
    ScopedLock holdSend(sendLock);
    OSCTargetEndpoint* old = nullptr;
    {
        ScopedLock holdTargets(targetLock);
        auto found = targets.find(id);
        if (found == targets.end())
            return false;
        old = change(found->second);
        saveTargets();
        told = otherWindows(caller);
    }
    // The new snapshot comes first, so that sends starting afterwards cannot pick up the old
    // endpoint. Retiring it first could leave records for it behind its own marker.
    publishSnapshot();
    retireEndpoint(old);
    return true;
}

bool OSCClient::removeTarget(int32_t id, OSCClientWindow* caller)
{
    std::vector<OSCClientWindow*> told;
    const bool removed =
        replaceTarget(id, caller, told,
                      [this, id](Target& target)
                      {
                          // target lives inside the table, so its endpoint is read before erase
                          // makes the reference invalid.
                          OSCTargetEndpoint* old = target.endpoint;
                          targets.erase(id);
                          for (auto entry = sendMap.begin(); entry != sendMap.end();)
                              entry = entry->second == id ? sendMap.erase(entry) : std::next(entry);
                          return old;
                      });
    if (!removed)
        return false;
    for (OSCClientWindow* window : told)
        window->targetRemoved(id);
    return true;
}

void OSCClient::addClientWindow(OSCClientWindow* window)
{
    ScopedLock hold(targetLock);
    if (window && std::find(windows.begin(), windows.end(), window) == windows.end())
        windows.push_back(window);
}

void OSCClient::removeClientWindow(OSCClientWindow* window)
{
    ScopedLock hold(targetLock);
    windows.erase(std::remove(windows.begin(), windows.end(), window), windows.end());
}

// The caller holds targetLock. A null caller leaves nobody out, as null is never registered.
std::vector<OSCClientWindow*> OSCClient::otherWindows(OSCClientWindow* caller)
{
    std::vector<OSCClientWindow*> told;
    for (OSCClientWindow* window : windows)
        if (window != caller)
            told.push_back(window);
    return told;
}

// --- Send entries ---

std::multimap<std::string, int32_t>::iterator OSCClient::sendEntry(const std::string& moduleId,
                                                                   int32_t targetId)
{
    // The caller holds sendLock. A miss is turned into sendMap.end(), because the end of the
    // module's range may be a valid entry of the next module.
    auto range = sendMap.equal_range(moduleId);
    auto found =
        std::find_if(range.first, range.second, [&](const auto& entry) { return entry.second == targetId; });
    return found == range.second ? sendMap.end() : found;
}

bool OSCClient::knowsTarget(int32_t targetId)
{
    ScopedLock holdTargets(targetLock);
    return targets.count(targetId) != 0;
}

bool OSCClient::hasModuleTarget(const std::string& moduleId, int32_t targetId)
{
    ScopedLock hold(sendLock);
    return sendEntry(moduleId, targetId) != sendMap.end();
}

bool OSCClient::addModuleTarget(const std::string& moduleId, int32_t targetId)
{
    {
        ScopedLock holdSend(sendLock);
        // The multimap would accept the same pair twice, and the target would then get each
        // message twice.
        if (!knowsTarget(targetId) || sendEntry(moduleId, targetId) != sendMap.end())
            return false;
        sendMap.emplace(moduleId, targetId);
        publishSnapshot();
    }
    // Done after sendLock is released, since groupChanged takes that lock itself.
    followGroupOf(moduleId);
    return true;
}

void OSCClient::followGroupOf(const std::string& moduleId)
{
    Trunel* module = Trunel::findTrunelById(moduleId);
    TrunelGroup* group = module ? module->getParentGroup() : nullptr;
    if (!group)
        return;
    group->addListener(this);
    followedGroups.insert(group->getUID());
}

bool OSCClient::removeModuleTarget(const std::string& moduleId, int32_t targetId)
{
    ScopedLock holdSend(sendLock);
    // False means an unknown target or a module without entries. A module linked only to target 2
    // gives true for target 1, and nothing changes.
    if (!knowsTarget(targetId) || sendMap.count(moduleId) == 0)
        return false;
    const auto entry = sendEntry(moduleId, targetId);
    if (entry != sendMap.end())
    {
        sendMap.erase(entry);
        publishSnapshot();
    }
    return true;
}

void OSCClient::getModulesOfTarget(std::vector<std::string>& out, int32_t targetId)
{
    ScopedLock holdSend(sendLock);
    ScopedLock holdTargets(targetLock);
    if (targets.count(targetId) == 0)
        return;
    for (const auto& entry : sendMap)
        if (entry.second == targetId)
            out.push_back(entry.first);
}

// A module taken out of a followed group loses its entries for all targets. Without entries it
// returns early and spares a new snapshot.
void OSCClient::groupChanged(const TrunelGroupEvent& event)
{
    if (event.kind != TrunelGroupEventModuleRemoved || event.module == nullptr)
        return;
    ScopedLock hold(sendLock);
    auto range = sendMap.equal_range(event.module->getUID());
    if (range.first == range.second)
        return;
    sendMap.erase(range.first, range.second);
    publishSnapshot();
}

void OSCClient::publishSnapshot()
{
    // The caller holds sendLock but not targetLock, which is taken here. Entries are copied in the
    // key order of sendMap, and the binary search in queueForModule depends on that order.
    auto* next = new SendSnapshot;
    {
        ScopedLock hold(targetLock);
        next->entries.reserve(sendMap.size());
        for (const auto& entry : sendMap)
        {
            auto found = targets.find(entry.second);
            if (found == targets.end() || !found->second.endpoint->sending)
                continue;
            next->entries.push_back({entry.first, found->second.endpoint});
        }
    }
    snapshot.replace(next);
}

// --- Sending ---

template <class Fill> void OSCClient::queueForModule(const std::string& moduleId, Fill&& fill)
{
    // Fill runs once however many targets the module has, and its false means that the message
    // does not fit a record. Each target adds to queued even if its copy is then dropped, so the
    // drop counters are portions of queued.
    OSCClientControl& shared = *control;
    bool pushed = false;
    {
        // entry and end point into the snapshot, so all records are queued before this read ends.
        EpochPublication<SendSnapshot>::Read read(snapshot);
        const SendSnapshot* map = read.get();
        if (!map)
            return;
        const auto end = map->entries.end();
        auto entry = std::lower_bound(map->entries.begin(), end, moduleId,
                                      [](const SendSnapshot::Entry& item, const std::string& id)
                                      { return item.module < id; });
        if (entry == end || entry->module != moduleId)
            return;
        size_t position = 0;
        if (OSCSendRecord* record = shared.queue.reserve(position))
        {
            // Filled in the first target's cell, copied into the others',
            // then published; one that does not fit leaves the cell empty.
            record->clear();
            record->endpoint = entry->endpoint;
            const bool oversized = !fill(*record);
            const uint32_t datagrams = record->datagrams();
            shared.queued.fetch_add(datagrams, std::memory_order_relaxed);
            if (oversized)
            {
                shared.droppedOversized.fetch_add(datagrams, std::memory_order_relaxed);
                // A reserved cell must still be published, or it would block those behind it. With
                // retire set and no endpoint it passes through as an empty marker, and deleting a
                // null endpoint does nothing.
                record->retire = true;
                record->endpoint = nullptr;
            }
            for (++entry; entry != end && entry->module == moduleId; ++entry)
            {
                shared.queued.fetch_add(datagrams, std::memory_order_relaxed);
                if (oversized)
                    shared.droppedOversized.fetch_add(datagrams, std::memory_order_relaxed);
                else if (!shared.queue.push(*record, entry->endpoint))
                    shared.droppedFull.fetch_add(datagrams, std::memory_order_relaxed);
            }
            shared.queue.publish(position);
            pushed = !oversized;
        }
        else
        {
            // The queue had no free cell. The message is still built, in a local record, because
            // its datagrams must be counted and the thread may free cells before the pushes below.
            OSCSendRecord local;
            local.clear();
            const bool oversized = !fill(local);
            for (; entry != end && entry->module == moduleId; ++entry)
            {
                shared.queued.fetch_add(local.datagrams(), std::memory_order_relaxed);
                if (oversized)
                    shared.droppedOversized.fetch_add(local.datagrams(), std::memory_order_relaxed);
                else if (shared.queue.push(local, entry->endpoint))
                    pushed = true;
                else
                    shared.droppedFull.fetch_add(local.datagrams(), std::memory_order_relaxed);
            }
        }
    }
    if (pushed)
        shared.wake();
}

void OSCClient::retireEndpoint(OSCTargetEndpoint* endpoint)
{
    if (!endpoint)
        return;
    // With a thread running, the endpoint is handed over and must not be touched here again: the
    // marker queues up behind the records still to be sent through it.
    if (!isRunning())
    {
        // No thread: what is queued for it is dropped here first.
        dropQueued();
        delete endpoint;
        return;
    }
    OSCSendRecord marker;
    marker.clear();
    marker.retire = true;
    // Unlike a message, the marker may not be dropped when the queue is full, since nothing else
    // would delete the endpoint. It waits until a cell is free.
    while (!control->queue.push(marker, endpoint))
        std::this_thread::yield();
    control->wake();
}

void OSCClient::sendParameter(Parameter* parameter)
{
    if (!isRunning() || parameter == nullptr)
        return;
    ParameterSource* owner = parameter->getSource();
    if (owner == nullptr)
        return;
    const bool normalized = normalize.load(std::memory_order_relaxed);
    // The address is the path of the module, or the owner's name if the parameter has no module,
    // followed by the parameter name. The first piece that does not fit stops the rest.
    queueForModule(owner->getUID(),
                   [&](OSCSendRecord& filled)
                   {
                       bool fits = true;
                       if (const Trunel* module = parameter->getTrunel())
                           fits = addModulePieces(*module, filled);
                       else if (!owner->getName().empty())
                           fits = filled.addPiece(owner->getName());
                       fits = fits && filled.addPiece(parameter->getName());
                       fits = fits && addValue(*parameter, normalized, filled);
                       // Parameters with choices also carry their value as text, next to the plain
                       // value argument. The longest number valueText writes is about 24
                       // characters, well within the buffer.
                       const bool twin = parameter->hasChoices() || parameter->hasAttribute(kDynamicChoice);
                       if (twin && fits)
                       {
                           char number[64];
                           fits = filled.addTwinText(valueText(*parameter, number, sizeof number));
                       }
                       filled.textTwin = twin;
                       return fits;
                   });
}

void OSCClient::sendMessage(const std::string& moduleId, const std::string& address,
                            const OSCSendArgument* arguments, size_t count)
{
    if (!isRunning())
        return;
    // The address is used as the caller gives it; moduleId only selects the targets.
    queueForModule(moduleId, [&](OSCSendRecord& filled)
                   { return filled.addAddress(address) && addArguments(arguments, count, filled); });
}

void OSCClient::sendModuleMessage(const Trunel& module, const std::string& name,
                                  const OSCSendArgument* arguments, size_t count)
{
    if (!isRunning())
        return;
    queueForModule(module.getUID(),
                   [&](OSCSendRecord& filled)
                   {
                       return addModulePieces(module, filled) && filled.addPiece(name) &&
                              addArguments(arguments, count, filled);
                   });
}

// --- Thread and options ---

void OSCClient::startThread()
{
    if (isRunning())
        return;
    // A request left from an earlier stop would make the new thread quit at once, so the flags are
    // reset before it starts.
    control->exitRequested.store(false, std::memory_order_seq_cst);
    control->done.store(false, std::memory_order_release);
    auto* thread = new OSCClientThread(control);
    if (!thread->start())
    {
        delete thread;
        control->done.store(false, std::memory_order_release);
        return;
    }
    // Set only after a successful start; until then the send methods return early and nothing
    // piles up in the queue. The client keeps no pointer to the thread and reaches it through
    // control.
    running.store(true, std::memory_order_release);
}

void OSCClient::stopThread()
{
    if (!isRunning())
        return;
    // New sends are turned away first, then the thread is told to end. Only when done is set may
    // the queue be emptied here, because until then the thread is still taking records from it.
    running.store(false, std::memory_order_release);
    OSCClientThread::die(*control);
    while (!control->done.load(std::memory_order_acquire))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    dropQueued();
}

void OSCClient::dropQueued()
{
    OSCSendQueue& queue = control->queue;
    for (;;)
    {
        OSCSendRecord* record = queue.front();
        // No front record in a queue that is not empty means that a sender has reserved the cell
        // but not yet published it, so this waits for it. May only run while no client thread
        // takes records.
        if (!record)
        {
            if (queue.empty())
                return;
            std::this_thread::yield();
            continue;
        }
        control->droppedUnsent.fetch_add(record->datagrams(), std::memory_order_relaxed);
        // A retire marker owns its endpoint; ordinary records only borrow theirs.
        if (record->retire)
            delete record->endpoint;
        queue.pop();
    }
}

void OSCClient::setNormalizeParameterValues(bool on)
{
    // Applies to parameters sent from now on; values already queued keep their form. The setting
    // in Prefs is not changed.
    normalize.store(on, std::memory_order_relaxed);
    logInfoLine() << "OSCClient - normalizeParameterValues: " << (on ? 1 : 0);
}

bool OSCClient::getAlternateTimestamps() const
{
    return control->alternateTimestamps.load(std::memory_order_relaxed);
}

OSCClientCounts OSCClient::counts() const
{
    // The counters are read one after another while sends may go on, so they need not match one
    // moment. dropped is their sum: 2 full, 1 oversized and 3 unsent give 6.
    OSCClientCounts counts;
    counts.queued = control->queued.load();
    counts.sent = control->sent.load();
    counts.droppedFull = control->droppedFull.load();
    counts.droppedOversized = control->droppedOversized.load();
    counts.droppedUnsent = control->droppedUnsent.load();
    counts.dropped = counts.droppedFull + counts.droppedOversized + counts.droppedUnsent;
    return counts;
}

std::string OSCClient::buildAddress(const Trunel& module, const std::string& name)
{
    const std::string* names[kMaxAddressPieces];
    size_t count = 0;
    collectNames(module, names, count, kMaxAddressPieces);
    // Built from the outside in, like addModulePieces: module "Low Pass" in group "Main/Out" with
    // the name "cut#1" gives "/Main_Out/Low_Pass/cut_1".
    std::string address;
    while (count > 0)
        address += "/" + sanitizeName(*names[--count]);
    return address + "/" + sanitizeName(name);
}

std::string OSCClient::sanitizeName(const std::string& name)
{
    std::string out = name;
    for (char& c : out)
        if (std::strchr(" #*,/?[]{}", c) != nullptr && c != 0)
            c = '_';
    return out;
}

} // namespace zentor
