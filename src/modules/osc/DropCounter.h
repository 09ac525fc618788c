#pragma once
// The entries a bounded receive queue of an OSC module refused: counted,
// and reported in at most one log line a second, by the receiving thread
// that dropped them.

#include <atomic>
#include <cstdint>
#include <string>

namespace zentor
{

class DropCounter
{
public:
    // what names the queue in the line ("OSC Extractor").
    explicit DropCounter(std::string what) : what(std::move(what)) {}

    // One entry dropped. Receiving thread (not the processing thread: it
    // may log).
    void drop(size_t bound);
    uint64_t count() const { return dropped.load(std::memory_order_relaxed); }

private:
    std::string what;
    std::atomic<uint64_t> dropped{0};
    // The millisecond tick of the last line.
    std::atomic<uint32_t> lastLineMs{0};
    std::atomic<bool> lined{false};
};

} // namespace zentor
