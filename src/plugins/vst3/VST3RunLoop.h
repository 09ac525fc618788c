#pragma once
// The Linux run loop a plug-in's view asks its frame (or the host object)
// for: its timers and file handlers. The registrations live on the GUI
// thread's loop through the installed VST3RunLoopDriver; each callback runs
// through the owner's guard, and every registration is removed at
// unregister, by removeAll (the view's removal, a fault, the module's end):
// nothing fires after.
//
// The host object's run-loop face forwards to the run loop of the view whose
// call is running on the thread (a registration made outside any view call
// is refused). GUI thread.

#include "plugins/vst3/Vst3Abi.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace zentor
{

// Where timers and file handlers run: the program's GUI loop, or a test's
// hand-driven double. GUI thread.
class VST3RunLoopDriver
{
public:
    using Callback = void (*)(void* context);
    virtual ~VST3RunLoopDriver() = default;
    // Calls back every interval (milliseconds, at least 1) until removed; 0 when refused.
    virtual uint64_t addTimer(uint32_t milliseconds, Callback callback, void* context) = 0;
    // Calls back whenever the descriptor is readable until removed; 0 when refused.
    virtual uint64_t addFileHandler(int fd, Callback callback, void* context) = 0;
    virtual void remove(uint64_t id) = 0;
};

// Not owned; null (none installed) refuses every registration.
void setVST3RunLoopDriver(VST3RunLoopDriver* driver);
VST3RunLoopDriver* getVST3RunLoopDriver();

class VST3RunLoop final : public vst3::IRunLoop
{
public:
    // Runs call(context) guarded for its owner; false when it did not run or faulted.
    using Guard = bool (*)(void* owner, const char* what, void (*call)(void*), void* context);

    VST3RunLoop(void* owner, Guard guard) : owner(owner), guard(guard) {}
    ~VST3RunLoop() { removeAll(); }
    VST3RunLoop(const VST3RunLoop&) = delete;
    VST3RunLoop& operator=(const VST3RunLoop&) = delete;

    vst3::tresult queryInterface(const vst3::TUID queriedIid, void** obj) override;
    vst3::uint32 addRef() override { return 1; }
    vst3::uint32 release() override { return 1; }
    vst3::tresult registerEventHandler(vst3::IEventHandler* handler, vst3::FileDescriptor fd) override;
    vst3::tresult unregisterEventHandler(vst3::IEventHandler* handler) override;
    vst3::tresult registerTimer(vst3::ITimerHandler* handler, vst3::TimerInterval milliseconds) override;
    vst3::tresult unregisterTimer(vst3::ITimerHandler* handler) override;

    void removeAll();
    size_t registrations() const { return entries.size(); }

    // The run loop of the view call running on this thread, set by the
    // owner around each call (null outside).
    static VST3RunLoop* current();
    static VST3RunLoop* makeCurrent(VST3RunLoop* loop);

private:
    struct Entry
    {
        VST3RunLoop* loop = nullptr;
        vst3::IEventHandler* events = nullptr;
        vst3::ITimerHandler* timer = nullptr;
        int fd = -1;
        uint64_t id = 0;
    };
    static void fire(void* context);
    // A new entry of this loop, kept when add (which fills it and registers
    // it with the driver) gives it an id; false without a driver or an id.
    vst3::tresult addEntry(const std::function<uint64_t(Entry& entry, VST3RunLoopDriver& driver)>& add);
    // The entries of the handler (timers or file handlers) removed; a null
    // handler is an invalid argument.
    vst3::tresult removeWhere(const void* handler, bool timer);

    void* owner;
    Guard guard;
    std::vector<std::unique_ptr<Entry>> entries;
};

// The face the host object answers for the run-loop id.
vst3::IRunLoop* hostRunLoop();

} // namespace zentor
