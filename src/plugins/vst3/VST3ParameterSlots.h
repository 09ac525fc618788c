#pragma once
// One slot per plug-in parameter for values that cross threads: any thread
// sets a parameter's value, one thread drains the slots that were set since
// its last drain, each once with its latest value, in ascending id order.
//
// The ids are given once (assign, before any other use, GUI thread); after
// that set and drain neither allocate nor lock: a value is a 64-bit atomic,
// a bit per slot marks it set, and one flag says that some slot may be
// marked, so that a drain with nothing set reads that flag alone. A value
// set while a drain runs is either taken by that drain or left marked (the
// flag up) for the next one.

#include "plugins/vst3/Vst3Abi.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace zentor
{

class VST3ParameterSlots
{
public:
    // The ids (any order, repeats ignored); forgets every value.
    void assign(std::vector<vst3::ParamID> parameterIds)
    {
        std::sort(parameterIds.begin(), parameterIds.end());
        parameterIds.erase(std::unique(parameterIds.begin(), parameterIds.end()), parameterIds.end());
        ids = std::move(parameterIds);
        values.reset(new std::atomic<uint64_t>[ids.size()]);
        for (size_t i = 0; i < ids.size(); ++i)
            values[i].store(0, std::memory_order_relaxed);
        wordCount = (ids.size() + 63) / 64;
        marks.reset(new std::atomic<uint64_t>[wordCount]);
        for (size_t i = 0; i < wordCount; ++i)
            marks[i].store(0, std::memory_order_relaxed);
        pending.store(false, std::memory_order_relaxed);
    }
    size_t size() const { return ids.size(); }
    bool has(vst3::ParamID id) const { return std::binary_search(ids.begin(), ids.end(), id); }

    // Any thread. False for an id without a slot.
    bool set(vst3::ParamID id, double value)
    {
        auto found = std::lower_bound(ids.begin(), ids.end(), id);
        if (found == ids.end() || *found != id)
            return false;
        const size_t slot = size_t(found - ids.begin());
        uint64_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        values[slot].store(bits, std::memory_order_release);
        marks[slot / 64].fetch_or(uint64_t(1) << (slot % 64), std::memory_order_acq_rel);
        // After the mark: a drain that takes the flag down finds the mark.
        pending.store(true, std::memory_order_release);
        return true;
    }

    // Whether a slot was set since the last drain.
    bool hasPending() const { return pending.load(std::memory_order_acquire); }

    // One thread at a time: take(id, value) for every slot set since the
    // last drain.
    template <class Take> void drain(Take&& take)
    {
        if (!pending.load(std::memory_order_relaxed) || !pending.exchange(false, std::memory_order_acq_rel))
            return;
        for (size_t word = 0; word < wordCount; ++word)
        {
            if (marks[word].load(std::memory_order_relaxed) == 0)
                continue;
            uint64_t set = marks[word].exchange(0, std::memory_order_acq_rel);
            while (set)
            {
                const int bit = __builtin_ctzll(set);
                set &= set - 1;
                const size_t slot = word * 64 + size_t(bit);
                const uint64_t bits = values[slot].load(std::memory_order_acquire);
                double value = 0.0;
                std::memcpy(&value, &bits, sizeof value);
                take(ids[slot], value);
            }
        }
    }

private:
    std::vector<vst3::ParamID> ids;
    std::unique_ptr<std::atomic<uint64_t>[]> values;
    std::unique_ptr<std::atomic<uint64_t>[]> marks;
    size_t wordCount = 0;
    std::atomic<bool> pending{false};
};

} // namespace zentor
