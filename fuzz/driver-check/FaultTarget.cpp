// A fuzz target whose faults an input chooses, for the driver's own test:
// an input that starts with "!fault:" and a name makes that fault, any other
// does nothing. With TRUNEL_FAULT_TARGET_RECORD set, the hash of every input
// is appended to that file.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace
{

bool startsWith(const uint8_t* data, size_t size, const char* text)
{
    const size_t length = std::strlen(text);
    return size >= length && std::memcmp(data, text, length) == 0;
}

volatile int sink;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (const char* record = std::getenv("TRUNEL_FAULT_TARGET_RECORD"))
    {
        uint64_t hash = 1469598103934665603ull;
        for (size_t i = 0; i < size; ++i)
            hash = (hash ^ data[i]) * 1099511628211ull;
        if (std::FILE* file = std::fopen(record, "a"))
        {
            std::fprintf(file, "%016llx\n", static_cast<unsigned long long>(hash));
            std::fclose(file);
        }
    }
    if (startsWith(data, size, "!fault:overflow"))
    {
        // Just past the end, where the checker's red zone surely lies.
        volatile char* bytes = static_cast<char*>(std::malloc(4));
        volatile size_t past = 4;
        bytes[past] = 1;
        std::free(const_cast<char*>(bytes));
    }
    else if (startsWith(data, size, "!fault:abort"))
        std::abort();
    else if (startsWith(data, size, "!fault:throw"))
        throw std::runtime_error("thrown out of the target");
    else if (startsWith(data, size, "!fault:undefined"))
    {
        int value = static_cast<int>(size) + 2147483647;
        sink = value;
    }
    else if (startsWith(data, size, "!fault:leak"))
        sink = *new int(static_cast<int>(size));
    else if (startsWith(data, size, "!fault:hang"))
        for (;;)
            ::usleep(1000);
    return 0;
}
