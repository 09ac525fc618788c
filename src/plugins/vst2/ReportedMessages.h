#pragma once
// The messages a module has reported, so that each is logged once. Any
// thread may record: a message is kept as a 64-bit hash in a fixed table
// claimed with compare-and-swap, so recording on the processing thread
// neither allocates nor locks. Once the table is full, the GUI thread keeps
// further messages in a locked set and the processing thread reports none.

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

namespace zentor
{

class ReportedMessages
{
public:
    static constexpr size_t kSlots = 256;

    // True when the message was not recorded before (it is now), or when
    // force is set.
    bool record(std::string_view message, bool force);
    bool contains(std::string_view message);

private:
    static uint64_t hashOf(std::string_view message);
    // 1: newly claimed, 0: already there, -1: the table is full.
    int claim(uint64_t hash);

    std::array<std::atomic<uint64_t>, kSlots> hashes{};
    std::mutex overflowLock;
    std::set<std::string> overflow;
};

// A line that a plug-in can make the host write again and again, let
// through at most kLinesPerSecond times a second; the others are counted.
// Lock-free: any thread, the processing thread included.
class LineRate
{
public:
    static constexpr uint32_t kLinesPerSecond = 10;

    // True when a line may be written now; heldBack then takes the lines
    // held back since the last one let through.
    bool admit(uint64_t& heldBack);

private:
    std::atomic<int64_t> second{-1};
    std::atomic<uint32_t> lines{0};
    std::atomic<uint64_t> held{0};
};

} // namespace zentor
