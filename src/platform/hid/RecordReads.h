#pragma once
// The reads of a device stream of fixed-size records that may end part way
// through one: what came of a record that is not whole waits for the next
// read.

#include "platform/hid/HIDBackend.h"

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <string>
#include <unistd.h>

namespace zentor::platform::hid
{

// Reads at most Count records' worth from the descriptor after the
// pendingBytes kept in pending (room for one record): each whole record is
// handed to take in order, what starts the next is kept. Empty when there
// is nothing to read now (EAGAIN, EINTR); Gone with the problem when the
// read fails or the stream ended.
template <typename Record, size_t Count, typename Take>
ReadResult readRecords(int fd, unsigned char* pending, size_t& pendingBytes, std::string& problem, Take take)
{
    unsigned char bytes[Count * sizeof(Record)];
    std::memcpy(bytes, pending, pendingBytes);
    const ssize_t got = ::read(fd, bytes + pendingBytes, sizeof(bytes) - pendingBytes);
    if (got < 0)
    {
        if (errno == EAGAIN || errno == EINTR)
            return ReadResult::Empty;
        problem = std::strerror(errno);
        return ReadResult::Gone;
    }
    if (got == 0)
    {
        problem = "end of stream";
        return ReadResult::Gone;
    }
    const size_t total = pendingBytes + size_t(got);
    const size_t whole = total / sizeof(Record);
    for (size_t i = 0; i < whole; ++i)
    {
        Record record;
        std::memcpy(&record, bytes + i * sizeof(Record), sizeof(Record));
        take(record);
    }
    pendingBytes = total - whole * sizeof(Record);
    std::memcpy(pending, bytes + whole * sizeof(Record), pendingBytes);
    return ReadResult::Read;
}

} // namespace zentor::platform::hid
