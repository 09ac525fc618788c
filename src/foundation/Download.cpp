#include "foundation/Download.h"

#include <cstdlib>
#include <cstring>
#include <limits>

namespace zentor
{

DownloadBuffer::DownloadBuffer() : data(static_cast<char*>(std::calloc(1, 1))), size(0) {}

DownloadBuffer::~DownloadBuffer()
{
    std::free(data);
}

size_t appendToDownloadBuffer(char* bytes, size_t itemSize, size_t itemCount, void* target)
{
    auto* buffer = static_cast<DownloadBuffer*>(target);
    if (!buffer)
        return 0;
    if (itemSize != 0 && itemCount > std::numeric_limits<size_t>::max() / itemSize)
        return 0;
    const size_t added = itemSize * itemCount;
    if (buffer->size > std::numeric_limits<size_t>::max() - added - 1)
        return 0;
    char* grown = static_cast<char*>(std::realloc(buffer->data, buffer->size + added + 1));
    if (!grown)
        return 0;
    buffer->data = grown;
    if (added > 0)
        std::memcpy(grown + buffer->size, bytes, added);
    buffer->size += added;
    grown[buffer->size] = '\0';
    return added;
}

size_t appendToFile(char* bytes, size_t itemSize, size_t itemCount, void* file)
{
    if (!file)
        return 0;
    return std::fwrite(bytes, itemSize, itemCount, static_cast<FILE*>(file));
}

std::string getSystemProxy()
{
    for (const char* name :
         {"https_proxy", "HTTPS_PROXY", "http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"})
        if (const char* value = std::getenv(name); value && *value)
            return value;
    return {};
}

} // namespace zentor
