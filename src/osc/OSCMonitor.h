#pragma once
// The OSC monitor: collects text lines of OSC traffic from any thread
// (messages received and handled, received and unmatched, sent) and hands
// them to its windows on GUI idle, unmatched first, then incoming, then
// outgoing. Monitoring is off at construction; while off nothing is
// collected, and lines collected before it went off wait until it is on
// again. Each list holds at most kMaxLines lines; later ones are counted and
// reported as one "... N lines dropped" line at the next handover. Lines are
// cut at kMaxLineBytes bytes, with control bytes escaped as "\xNN".
//
// Threads: the add operations from any thread (each list has its own lock,
// held only to append or take the list); setEnabled, the windows and idle
// on the GUI thread. The enabled flag is atomic.

#include "foundation/IdleListeners.h"
#include "foundation/Mutex.h"
#include "foundation/Singleton.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zentor
{

// What the monitor needs of a window that shows its lines. GUI thread.
class OSCMonitorWindow
{
public:
    virtual ~OSCMonitorWindow() = default;
    virtual void appendIncoming(const std::vector<std::string>& lines) = 0;
    virtual void appendOutgoing(const std::vector<std::string>& lines) = 0;
    virtual void appendUnmatched(const std::vector<std::string>& lines) = 0;
    // Sets the "Enable Monitoring" check box without running its handler.
    virtual void setMonitoringCheck(bool on) = 0;
};

class OSCMonitor : public Singleton<OSCMonitor>, public GuiIdleListener
{
public:
    static constexpr size_t kMaxLines = 2000;
    static constexpr size_t kMaxLineBytes = 1024;

    // Registers with the installed idle scheduler, when there is one.
    OSCMonitor();
    ~OSCMonitor() override;

    void addIncoming(std::string_view line);
    void addUnmatched(std::string_view line);
    void addOutgoing(std::string_view line);

    bool isEnabled() const { return enabled.load(std::memory_order_acquire); }
    // Stores the flag and sets the check box of every window but the caller.
    void setEnabled(bool on, OSCMonitorWindow* caller);

    void addWindow(OSCMonitorWindow* window);
    void removeWindow(OSCMonitorWindow* window);

    // Hands the waiting lines to the windows while monitoring is on.
    void idle();
    void onGuiIdle(double elapsedMs) override;

private:
    struct LineList
    {
        explicit LineList(const char* lockName) : lock(lockName) { lines.reserve(50); }
        Mutex lock;
        std::vector<std::string> lines;
        uint64_t dropped = 0;
    };

    void add(LineList& list, std::string_view line);
    static std::vector<std::string> take(LineList& list);

    std::vector<OSCMonitorWindow*> windows;
    LineList unmatched{"OSCMMNO"};
    LineList incoming{"OSCMMI"};
    LineList outgoing{"OSCMMO"};
    std::atomic<bool> enabled{false};
    bool registeredForIdle = false;
};

// A line as the monitor stores it: control bytes escaped, cut at maxBytes.
std::string monitorLineText(std::string_view line, size_t maxBytes = OSCMonitor::kMaxLineBytes);

// The text of one of the window's fields: a batch arriving when the field
// reports more than 500 lines (the empty line after the last break counts)
// empties it first.
class OSCMonitorField
{
public:
    static constexpr size_t kClearAbove = 500;

    void appendBatch(const std::vector<std::string>& lines);
    // As a text field counts them: line breaks plus one.
    size_t reportedLineCount() const { return breaks + 1; }
    const std::string& text() const { return content; }

private:
    std::string content;
    size_t breaks = 0;
};

} // namespace zentor
