/*
 * Lets plug-in views wait for timers and file descriptors on the host's event loop, which an
 * installed driver stands for. hostRunLoop gives one shared object without entries of its own; it
 * forwards to the VST3RunLoop that is current on the calling thread. That loop keeps an Entry per
 * registration and gives the driver its address, which comes back to fire when the timer or
 * descriptor is due. fire makes the entry's loop current around the handler, so registrations made
 * inside the handler reach the same loop.
 */
#include "plugins/vst3/VST3RunLoop.h"
#include "platform/seams/Seam.h"
#include "plugins/vst3/VST3Counted.h"

#include <algorithm>
#include <atomic>

namespace zentor
{
namespace
{

Seam<VST3RunLoopDriver> installedDriver{"VST3RunLoopDriver"};
// Per thread, so a loop made current on one thread is not seen from another.
thread_local VST3RunLoop* currentLoop = nullptr;

// Forwards to the run loop of the view call running on the thread.
class HostRunLoop final : public vst3::IRunLoop
{
public:
    vst3::tresult queryInterface(const vst3::TUID queriedIid, void** obj) override
    {
        return vst3::answerQuery(queriedIid, obj, iid, this, vst3::kNoInterface);
    }
    // The object is a static of hostRunLoop, so references are not counted and a release never
    // destroys it.
    vst3::uint32 addRef() override { return 1; }
    vst3::uint32 release() override { return 1; }
    vst3::tresult registerEventHandler(vst3::IEventHandler* handler, vst3::FileDescriptor fd) override
    {
        return onCurrent([&](VST3RunLoop& loop) { return loop.registerEventHandler(handler, fd); });
    }
    vst3::tresult unregisterEventHandler(vst3::IEventHandler* handler) override
    {
        return onCurrent([&](VST3RunLoop& loop) { return loop.unregisterEventHandler(handler); });
    }
    vst3::tresult registerTimer(vst3::ITimerHandler* handler, vst3::TimerInterval milliseconds) override
    {
        return onCurrent([&](VST3RunLoop& loop) { return loop.registerTimer(handler, milliseconds); });
    }
    vst3::tresult unregisterTimer(vst3::ITimerHandler* handler) override
    {
        return onCurrent([&](VST3RunLoop& loop) { return loop.unregisterTimer(handler); });
    }

private:
    // The call on the current run loop; false when there is none.
    template <typename Call> static vst3::tresult onCurrent(Call call)
    {
        // Looked up at each call, not kept: the same host object serves different loops as the
        // current one changes.
        VST3RunLoop* loop = VST3RunLoop::current();
        return loop ? call(*loop) : vst3::kResultFalse;
    }
};

} // namespace

void setVST3RunLoopDriver(VST3RunLoopDriver* driver)
{
    installedDriver.set(driver);
}

VST3RunLoopDriver* getVST3RunLoopDriver()
{
    return installedDriver.get();
}

vst3::IRunLoop* hostRunLoop()
{
    static HostRunLoop loop;
    return &loop;
}

VST3RunLoop* VST3RunLoop::current()
{
    return currentLoop;
}

// Returns the loop it replaces so that the caller can put it back afterwards; that is how nested
// calls keep their own loop. Null leaves the thread without one.
VST3RunLoop* VST3RunLoop::makeCurrent(VST3RunLoop* loop)
{
    VST3RunLoop* previous = currentLoop;
    currentLoop = loop;
    return previous;
}

vst3::tresult VST3RunLoop::queryInterface(const vst3::TUID queriedIid, void** obj)
{
    // The cast picks the IRunLoop face, so the address handed out is the one a caller of that
    // interface expects.
    return vst3::answerQuery(queriedIid, obj, iid, static_cast<vst3::IRunLoop*>(this), vst3::kNoInterface);
}

vst3::tresult VST3RunLoop::registerEventHandler(vst3::IEventHandler* handler, vst3::FileDescriptor fd)
{
    if (!handler || fd < 0)
        return vst3::kInvalidArgument;
    return addEntry(
        [handler, fd](Entry& entry, VST3RunLoopDriver& driver)
        {
            entry.events = handler;
            entry.fd = fd;
            // The driver keeps the entry's address. It stays valid while entries grows, because
            // the vector moves the unique_ptrs and not the entries they own.
            return driver.addFileHandler(fd, &VST3RunLoop::fire, &entry);
        });
}

vst3::tresult VST3RunLoop::registerTimer(vst3::ITimerHandler* handler, vst3::TimerInterval milliseconds)
{
    if (!handler)
        return vst3::kInvalidArgument;
    return addEntry(
        [handler, milliseconds](Entry& entry, VST3RunLoopDriver& driver)
        {
            entry.timer = handler;
            // Clamped before narrowing to 32 bits, so a huge interval cannot wrap to a short one:
            // 0 becomes 1 ms, anything above 3600000 becomes one hour.
            const uint32_t interval = uint32_t(std::clamp<vst3::TimerInterval>(milliseconds, 1, 3600000));
            return driver.addTimer(interval, &VST3RunLoop::fire, &entry);
        });
}

// Shared path of both registrations: add fills in the handler and asks the driver, whose answer is
// the id needed later to remove it.
vst3::tresult
VST3RunLoop::addEntry(const std::function<uint64_t(Entry& entry, VST3RunLoopDriver& driver)>& add)
{
    VST3RunLoopDriver* driver = getVST3RunLoopDriver();
    if (!driver)
        return vst3::kResultFalse;
    auto entry = std::make_unique<Entry>();
    entry->loop = this;
    entry->id = add(*entry, *driver);
    // An id of 0 is the driver's refusal; the entry is dropped here and nothing is registered.
    if (entry->id == 0)
        return vst3::kResultFalse;
    entries.push_back(std::move(entry));
    return vst3::kResultOk;
}

vst3::tresult VST3RunLoop::unregisterEventHandler(vst3::IEventHandler* handler)
{
    return removeWhere(handler, false);
}

vst3::tresult VST3RunLoop::unregisterTimer(vst3::ITimerHandler* handler)
{
    return removeWhere(handler, true);
}

// Removes every registration of the handler of the one kind, so a handler registered twice is gone
// after one call. No match still gives kResultOk.
vst3::tresult VST3RunLoop::removeWhere(const void* handler, bool timer)
{
    if (!handler)
        return vst3::kInvalidArgument;
    VST3RunLoopDriver* driver = getVST3RunLoopDriver();
    for (auto it = entries.begin(); it != entries.end();)
    {
        const void* own =
            timer ? static_cast<const void*>((*it)->timer) : static_cast<const void*>((*it)->events);
        // An entry has one of its two pointers set; the other is null and keeps it out of a search
        // for the other kind.
        if (own == handler && (timer ? (*it)->timer != nullptr : (*it)->events != nullptr))
        {
            // The driver lets go first: it holds the entry's address, which the erase makes
            // invalid.
            if (driver)
                driver->remove((*it)->id);
            it = entries.erase(it);
        }
        else
            ++it;
    }
    return vst3::kResultOk;
}

void VST3RunLoop::removeAll()
{
    VST3RunLoopDriver* driver = getVST3RunLoopDriver();
    std::vector<std::unique_ptr<Entry>> going;
    // The list is emptied before the driver is called, while going keeps the entries alive until
    // the driver has been told to remove each one.
    going.swap(entries);
    for (const std::unique_ptr<Entry>& entry : going)
        if (driver)
            driver->remove(entry->id);
}

void VST3RunLoop::fire(void* context)
{
    // The entry may go during the call (the handler unregisters itself):
    // only copies are used once the call has begun.
    auto* entry = static_cast<Entry*>(context);
    VST3RunLoop* loop = entry->loop;
    // A timer pointer marks a timer entry; without one the entry is for a file descriptor.
    if (vst3::ITimerHandler* timer = entry->timer)
    {
        auto call = [timer] { timer->onTimer(); };
        VST3RunLoop* previous = makeCurrent(loop);
        // The guard takes a plain function and a context pointer, so the lambda without captures
        // casts the pointer back to call, which lives in this frame.
        loop->guard(
            loop->owner, "ITimerHandler::onTimer", [](void* c) { (*static_cast<decltype(call)*>(c))(); },
            &call);
        // Puts back the loop that was current when the driver fired, which may be another view's
        // or null.
        makeCurrent(previous);
        return;
    }
    vst3::IEventHandler* events = entry->events;
    // Copied along with the handler, since the entry and its fd may be gone once onFDIsSet runs.
    const int fd = entry->fd;
    auto call = [events, fd] { events->onFDIsSet(fd); };
    VST3RunLoop* previous = makeCurrent(loop);
    loop->guard(
        loop->owner, "IEventHandler::onFDIsSet", [](void* c) { (*static_cast<decltype(call)*>(c))(); },
        &call);
    makeCurrent(previous);
}

} // namespace zentor
