/*
 * Finds the HID devices that may be read, opens them and passes their changes to listeners from
 * one reading thread. That thread sleeps in poll() on the device descriptors plus an eventfd,
 * which close() writes to in order to end it. init() must succeed before start() does anything,
 * and the device list stays unchanged while the thread runs. A device that disappears is kept in
 * the list but no longer polled.
 */
#include "devices/HIDManager.h"

#include "foundation/Log.h"
#include "platform/seams/Seam.h"

#include <algorithm>
#include <cerrno>
#include <sys/eventfd.h>
#include <unistd.h>

namespace zentor
{
namespace
{

Seam<HIDBackendSource> backendSource{"HIDBackendSource"};

const std::string kDashes(79, '-');

std::string hex(long value)
{
    // A 64-bit long needs at most 16 hex digits, so 24 characters leave room for the terminator.
    char text[24];
    std::snprintf(text, sizeof(text), "%lX", value);
    return text;
}

} // namespace

void setHIDBackendSource(HIDBackendSource* source)
{
    backendSource.set(source);
}

HIDBackendSource* getHIDBackendSource()
{
    return backendSource.get();
}

ZHIDDevice::ZHIDDevice(int number, const platform::hid::DeviceInfo& info)
    : name(info.name), type(info.type), number(number)
{
    int axes = 0, buttons = 0;
    std::vector<platform::hid::ElementInfo> ordered = info.elements;
    // Indexes follow the offsets, not the order of enumeration. Axes at 0 and 4 and a button at 48
    // become axis 0, axis 1 and button 0, since buttons are counted apart from all other kinds.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const auto& a, const auto& b) { return a.offset < b.offset; });
    for (const platform::hid::ElementInfo& made : ordered)
    {
        HIDElement element;
        element.kind = made.kind;
        element.index = made.kind == platform::hid::KindButton ? buttons++ : axes++;
        element.name = made.name;
        element.hasRange = made.hasRange;
        element.minimum = made.minimum;
        element.maximum = made.maximum;
        element.offset = made.offset;
        // For a repeated offset the first element is kept, but the later one has already used up
        // an index.
        elements.emplace(made.offset, element);
    }
    changes.reserve(64);
}

ZHIDDevice::~ZHIDDevice() = default;

void ZHIDDevice::addElementListener(ZHIDElementUpdateListener* listener)
{
    std::lock_guard<std::mutex> hold(listenerLock);
    if (std::find(listeners.begin(), listeners.end(), listener) == listeners.end())
        listeners.push_back(listener);
}

void ZHIDDevice::removeElementListener(ZHIDElementUpdateListener* listener)
{
    std::lock_guard<std::mutex> hold(listenerLock);
    listeners.erase(std::remove(listeners.begin(), listeners.end(), listener), listeners.end());
}

void ZHIDDevice::attach(std::unique_ptr<platform::hid::DevicePort> opened)
{
    port = std::move(opened);
}

int ZHIDDevice::descriptor() const
{
    // The -1 for a device never opened or already gone is what keeps it out of the poll list.
    return port && !gone.load() ? port->descriptor() : -1;
}

void ZHIDDevice::readBufferedData(bool hungUp)
{
    if (!port || gone.load())
        return;
    changes.clear();
    std::string problem;
    const platform::hid::ReadResult result = port->read(changes, problem);
    // Changes are passed on before the result is looked at, so what was read just before a device
    // vanished still reaches the listeners.
    for (const platform::hid::ElementChange& change : changes)
        dispatchElementData(change);
    if (result == platform::hid::ReadResult::Gone)
        drop(problem);
    else if (result == platform::hid::ReadResult::Empty && hungUp)
        // Nothing to read, yet the descriptor keeps waking the thread.
        drop("hung up");
}

void ZHIDDevice::drop(const std::string& problem)
{
    logErrorLine() << "HID device *" << name << "* is gone (" << problem << "): it is read no more";
    gone.store(true);
    port.reset();
    // Listeners are called with the lock held, here and in dispatchElementData(). They must not
    // add or remove element listeners from the call, as std::mutex cannot be locked twice by one
    // thread.
    std::lock_guard<std::mutex> hold(listenerLock);
    for (ZHIDElementUpdateListener* listener : listeners)
        listener->deviceGone();
}

void ZHIDDevice::dispatchElementData(const platform::hid::ElementChange& change)
{
    const auto found = elements.find(change.offset);
    if (found == elements.end())
    {
        logInfoLine() << "*** not managed offset:" << change.offset << " data:" << change.value;
        return;
    }
    // Only the low 16 bits count, so -1 and 65535 are both dropped for a hat, while 9000 goes
    // through.
    if (type == platform::hid::TypeGame && change.offset >= platform::hid::kFirstHatOffset &&
        change.offset <= platform::hid::kLastHatOffset && (uint32_t(change.value) & 0xFFFFu) == 0xFFFFu)
        return;
    std::lock_guard<std::mutex> hold(listenerLock);
    for (ZHIDElementUpdateListener* listener : listeners)
        listener->elementChanged(found->second, change.timeMs, change.value);
}

// Lets go of the port without telling the listeners. The port has no lock, so the reading thread
// must have ended first.
void ZHIDDevice::close()
{
    port.reset();
    std::lock_guard<std::mutex> hold(listenerLock);
    listeners.clear();
}

ZHIDManager::ZHIDManager() = default;

ZHIDManager::~ZHIDManager()
{
    // A std::thread destroyed while still joinable ends the program, so the thread is joined here.
    // Closing again after an earlier close() does no harm.
    close();
}

bool ZHIDManager::init()
{
    logInfo("ZHIDManager::init()");
    logInfo(kDashes);
    backend = backendSource.get() ? backendSource.get()->makeBackend() : nullptr;
    std::vector<platform::hid::DeviceInfo> found;
    if (backend)
        found = backend->enumerate();
    // Holds positions in the enumerated list, because the backend opens by those. If the first of
    // three devices is unreadable, this is 1, 2 and device number 0 opens position 1.
    std::vector<size_t> usable;
    for (size_t i = 0; i < found.size(); ++i)
    {
        if (found[i].readable)
            usable.push_back(i);
        else
            logInfoLine() << "HID device " << found[i].location << " may not be read (" << found[i].problem
                          << "): not opened";
    }
    if (usable.empty())
    {
        logInfo("ZHIDManager::init() no HID devices");
        backend.reset();
        initialized = false;
        return false;
    }
    logInfoLine() << "Found " << usable.size() << " HID devices";
    for (size_t i = 0; i < usable.size(); ++i)
    {
        const platform::hid::DeviceInfo& info = found[usable[i]];
        auto device = std::make_unique<ZHIDDevice>(int(i), info);
        logInfoLine() << info.name << " type:0x" << hex(info.type);
        if (info.type == platform::hid::TypeUnsupported)
            logInfoLine() << info.name << " is currently unsupported ";
        std::string problem;
        // A device that fails to open is still listed; without a port it has no descriptor and is
        // never polled.
        if (auto port = backend->open(usable[i], problem))
            device->attach(std::move(port));
        else
            logErrorLine() << info.name << " cannot be opened: " << problem;
        logInfoLine() << "ZHIDDevice" << i << "*" << info.name << "*";
        devices.push_back(std::move(device));
    }
    // One more than the devices, for the wake descriptor, so the polling loop never has to grow
    // its lists.
    waits.reserve(devices.size() + 1);
    waiting.reserve(devices.size());
    logInfo(kDashes);
    logInfo("ZHIDManager::init() *****out");
    initialized = true;
    return true;
}

void ZHIDManager::start()
{
    logInfo("ZHIDManager::start()");
    if (thread.joinable() || !initialized)
        return;
    wakeDescriptor = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeDescriptor < 0)
    {
        logError("CreateThread failed!");
        return;
    }
    // Both flags are set before the thread exists: a leftover quit would end its loop at once, and
    // a later store to running could overwrite the thread's own false.
    quit.store(false);
    running.store(true);
    try
    {
        thread = std::thread([this] { run(); });
    }
    catch (const std::exception&)
    {
        running.store(false);
        logError("CreateThread failed!");
    }
}

void ZHIDManager::run()
{
    while (!quit.load())
        waitForEvents();
    running.store(false);
    logInfo("ZHIDManager DI8Thread out");
}

void ZHIDManager::waitForEvents()
{
    // Rebuilt for each wait, so a device dropped in the last round is left out of the next.
    waits.clear();
    waiting.clear();
    // The wake descriptor takes slot 0, so the device for waits[i] is waiting[i - 1].
    waits.push_back(pollfd{wakeDescriptor, POLLIN, 0});
    for (const auto& device : devices)
        if (device->descriptor() >= 0)
        {
            waits.push_back(pollfd{device->descriptor(), POLLIN, 0});
            waiting.push_back(device.get());
        }
    // Waits without a time limit. A signal only causes another round through run(), while any
    // other failure ends the thread.
    if (poll(waits.data(), waits.size(), -1) < 0)
    {
        if (errno != EINTR)
            quit.store(true);
        return;
    }
    // The wake goes before any device data. Reading resets the eventfd's counter, and run() then
    // sees quit.
    if (waits[0].revents)
    {
        uint64_t count = 0;
        if (::read(wakeDescriptor, &count, sizeof(count)) < 0)
            count = 0;
        logInfo("ZHIDManager::waitForEvents() received trunel close event");
        return;
    }
    for (size_t i = 1; i < waits.size(); ++i)
        if (waits[i].revents)
            waiting[i - 1]->readBufferedData((waits[i].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0);
}

void ZHIDManager::close()
{
    logInfo("ZHIDManager::close()1");
    // Must come before the wake, or the thread could wake, find quit still false and go back to
    // sleep.
    quit.store(true);
    logInfo("ZHIDManager::close()2");
    if (thread.joinable())
    {
        // Logged before the wake, which the thread answers with its last line.
        logInfo("ZHIDManager::close()3");
        // Read before the wake, since the thread clears it on its way out.
        const bool wasRunning = running.load();
        const uint64_t one = 1;
        if (::write(wakeDescriptor, &one, sizeof(one)) < 0)
            logError("ZHIDManager::close() wake failed");
        if (wasRunning)
            logInfo("ZHIDManager die wait");
        // The thread uses the wake descriptor and the devices, so both are released only after it
        // has ended.
        thread.join();
    }
    if (wakeDescriptor >= 0)
        ::close(wakeDescriptor);
    wakeDescriptor = -1;
    logInfo("ZHIDManager::close()4");
    for (const auto& device : devices)
        device->close();
    devices.clear();
    backend.reset();
    initialized = false;
    listeners.clear();
}

// This list has no lock, unlike a device's element listeners, so calls that change it must not
// overlap. A listener added twice is held once.
void ZHIDManager::addListener(ZHIDManagerListener* listener)
{
    if (std::find(listeners.begin(), listeners.end(), listener) == listeners.end())
        listeners.push_back(listener);
}

void ZHIDManager::removeListener(ZHIDManagerListener* listener)
{
    listeners.erase(std::remove(listeners.begin(), listeners.end(), listener), listeners.end());
}

} // namespace zentor
