#pragma once
// Logs, from the idle call, how many events a module had to drop for want
// of room since the last report. The processing side only counts.

#include "foundation/IdleListeners.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace zentor
{

class TrunelContext;

class DropReport : public NonGuiIdleListener
{
public:
    // GUI thread: the counters to sum (they outlive the report).
    void watch(const std::atomic<uint64_t>* counter) { counters.push_back(counter); }
    void setName(const std::string& moduleName) { name = moduleName; }
    // GUI thread: joins and leaves the context's idle listeners.
    void attach(TrunelContext* context);
    void detach();

    uint64_t total() const;
    // One line when the total grew.
    void onIdle() override;

private:
    std::vector<const std::atomic<uint64_t>*> counters;
    std::string name;
    uint64_t reported = 0;
    TrunelContext* attached = nullptr;
};

} // namespace zentor
