/*
 * Buffers monitor lines in three locked lists and passes them in batches to the registered
 * windows. The add methods drop a line while monitoring is off; otherwise they escape it and
 * append it. On GUI idle, take empties one list at a time and each window gets the same batch.
 */
#include "osc/OSCMonitor.h"

#include "engine/InstanceServices.h"
#include "foundation/ScopedLock.h"

#include <algorithm>
#include <cstdio>

namespace zentor
{

OSCMonitor::OSCMonitor()
{
    if (IdleScheduler* scheduler = getIdleScheduler())
    {
        scheduler->addGuiIdleListener(this);
        registeredForIdle = true;
    }
}

OSCMonitor::~OSCMonitor()
{
    // The scheduler is fetched again rather than kept, as it may be gone by now; without a
    // registration there is nothing to undo.
    if (registeredForIdle)
        if (IdleScheduler* scheduler = getIdleScheduler())
            scheduler->removeGuiIdleListener(this);
    windows.clear();
}

void OSCMonitor::addIncoming(std::string_view line)
{
    add(incoming, line);
}

void OSCMonitor::addUnmatched(std::string_view line)
{
    add(unmatched, line);
}

void OSCMonitor::addOutgoing(std::string_view line)
{
    add(outgoing, line);
}

void OSCMonitor::add(LineList& list, std::string_view line)
{
    if (!isEnabled())
        return;
    ScopedLock hold(list.lock);
    if (list.lines.size() >= kMaxLines)
    {
        ++list.dropped;
        return;
    }
    list.lines.push_back(monitorLineText(line));
}

std::vector<std::string> OSCMonitor::take(LineList& list)
{
    std::vector<std::string> batch;
    ScopedLock hold(list.lock);
    if (list.lines.empty() && list.dropped == 0)
        return batch;
    // Swapping keeps the lock short: the windows later read the batch without it, while other
    // threads fill the emptied list.
    batch.swap(list.lines);
    list.lines.reserve(50);
    if (list.dropped > 0)
    {
        // The notice comes on top of the limit: 2000 kept lines and 3 lost ones give a batch of
        // 2001.
        batch.push_back("... " + std::to_string(list.dropped) + " lines dropped");
        list.dropped = 0;
    }
    return batch;
}

void OSCMonitor::setEnabled(bool on, OSCMonitorWindow* caller)
{
    enabled.store(on, std::memory_order_release);
    for (OSCMonitorWindow* window : windows)
        if (window != caller)
            window->setMonitoringCheck(on);
}

void OSCMonitor::addWindow(OSCMonitorWindow* window)
{
    windows.push_back(window);
}

void OSCMonitor::removeWindow(OSCMonitorWindow* window)
{
    // Windows are held as plain pointers that idle calls through, so a window has to be removed
    // before it dies. An unknown window is ignored.
    auto it = std::find(windows.begin(), windows.end(), window);
    if (it != windows.end())
        windows.erase(it);
}

void OSCMonitor::idle()
{
    if (!isEnabled())
        return;
    std::vector<std::string> batch = take(unmatched);
    if (!batch.empty())
        for (OSCMonitorWindow* window : windows)
            window->appendUnmatched(batch);
    batch = take(incoming);
    if (!batch.empty())
        for (OSCMonitorWindow* window : windows)
            window->appendIncoming(batch);
    batch = take(outgoing);
    if (!batch.empty())
        for (OSCMonitorWindow* window : windows)
            window->appendOutgoing(batch);
}

void OSCMonitor::onGuiIdle(double elapsedMs)
{
    (void)elapsedMs;
    idle();
}

std::string monitorLineText(std::string_view line, size_t maxBytes)
{
    std::string text;
    text.reserve(std::min(line.size(), maxBytes));
    for (char c : line)
    {
        // Without the unsigned cast, bytes from 0x80 up could be negative where char is signed,
        // and would be escaped as control bytes.
        auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f)
        {
            // An escape goes in whole or not at all: with 1022 of 1024 bytes used, a control byte
            // ends the line there.
            if (text.size() + 4 > maxBytes)
                break;
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            text += escaped;
        }
        else
        {
            if (text.size() + 1 > maxBytes)
                break;
            text += c;
        }
    }
    return text;
}

void OSCMonitorField::appendBatch(const std::vector<std::string>& lines)
{
    // Tested once before the batch, so a batch is never cut: 499 breaks report 500 lines and stay,
    // 500 breaks report 501 and are cleared.
    if (reportedLineCount() > kClearAbove)
    {
        content.clear();
        breaks = 0;
    }
    for (const std::string& line : lines)
    {
        content += line;
        content += '\n';
        ++breaks;
    }
}

} // namespace zentor
