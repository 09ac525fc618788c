#pragma once
// Hands a DelayRing to the processing thread without a lock and grows it
// without allocating there: the processing thread asks for a size; the next
// idle pass (GUI thread) makes the zeroed ring and offers it; the processing
// thread adopts an offered ring at the start of its next block and leaves
// the old one for the idle pass to free. Memory that cannot be had keeps
// the old ring and logs one error line (from the idle pass).
//
//   DelayRing* ring = exchange.adopt();   // processing thread, block start
//   if (ring->size() < needed) exchange.ask(needed);
//   exchange.serve("Comb Filter 2");       // GUI thread, idle pass

#include "modules/common/DelayRing.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace zentor
{

class DelayRingExchange
{
public:
    DelayRingExchange() = default;
    ~DelayRingExchange();
    DelayRingExchange(const DelayRingExchange&) = delete;
    DelayRingExchange& operator=(const DelayRingExchange&) = delete;

    // While not processing: a fresh ring of DelayRing::kInitialSize when
    // there is none; release frees every ring (the module is stopped).
    void create();
    void release();

    // Processing thread: the ring to use for this block (an offered ring
    // replaces the current one), or null when there is none.
    DelayRing* adopt();
    // Processing thread: asks for a ring that holds `samples` (at most
    // DelayRing::kMaximumSize).
    void ask(uint64_t samples);
    // GUI thread: frees what the processing thread gave back and makes the
    // ring asked for. `owner` names the module in the error line.
    void serve(const std::string& owner);

    // For tests and the idle pass: the ring in use (processing thread, or
    // while not processing).
    const DelayRing* current() const { return inUse; }

private:
    DelayRing* inUse = nullptr;
    std::atomic<DelayRing*> offered{nullptr};
    std::atomic<DelayRing*> retired{nullptr};
    std::atomic<uint64_t> asked{0};
    uint64_t refused = 0;
};

} // namespace zentor
