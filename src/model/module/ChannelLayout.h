#pragma once
// A count that changes whenever the channels or link counts of any module
// change (GUI thread, under the graph lock); a module whose links were
// resolved against another value resolves them again before it gathers.

#include <atomic>
#include <cstdint>

namespace zentor
{

inline std::atomic<uint32_t> channelLayout{1};

inline void channelLayoutChanged()
{
    channelLayout.fetch_add(1, std::memory_order_relaxed);
}

inline uint32_t currentChannelLayout()
{
    return channelLayout.load(std::memory_order_relaxed);
}

} // namespace zentor
