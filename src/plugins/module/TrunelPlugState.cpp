// The plug-in's state in the patch: zlib-compressed, Base64 text, with the
// sizes before and after compression. GUI thread.
//
// A save that has no state to store (0 bytes, more than a document may
// hold, or a failed compression) empties the three entries, which are then
// not written to the patch, so that an older state is not reopened in its
// place. A load hands the state over
// only when the stored size is within the document bound and the text
// inflates to exactly that many bytes.

#include "foundation/Base64.h"
#include "foundation/Log.h"
#include "plugins/module/TrunelPlug.h"
#include "serialization/DocumentParser.h"

#include <zlib.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <new>

namespace zentor
{
namespace
{

// A whole, non-negative decimal text.
bool parseSize(const std::string& text, uint64_t& value)
{
    if (text.empty() || text.size() > 20)
        return false;
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    errno = 0;
    value = std::strtoull(text.c_str(), nullptr, 10);
    return errno != ERANGE;
}

} // namespace

void TrunelPlug::preSave()
{
    Trunel::preSave();
    if (!instance || !isActive())
        return;
    void* bytes = nullptr;
    int32_t count = 0;
    dispatch(kTrunelGetState, &bytes, &count);
    // An empty entry is not written to the patch.
    const auto forget = [this]
    {
        setCustomData(kStateKey, std::string());
        setCustomData(kStateSizeKey, std::string());
        setCustomData(kStateCompressedSizeKey, std::string());
    };
    if (count <= 0 || !bytes)
    {
        forget();
        return;
    }
    if (uint64_t(count) > maxDocumentSize())
    {
        logErrorLine() << "TrunelPlug::preSave state of " << count << " bytes is too large to keep";
        forget();
        return;
    }
    uLongf compressedLength = uLongf(compressedSizeBound(uint64_t(count)));
    std::unique_ptr<Bytef[]> compressed(new (std::nothrow) Bytef[compressedLength]);
    const int result = compressed
                           ? compress2(compressed.get(), &compressedLength, static_cast<const Bytef*>(bytes),
                                       uLong(count), Z_DEFAULT_COMPRESSION)
                           : Z_MEM_ERROR;
    if (result != Z_OK)
    {
        logErrorLine() << "TrunelPlug::preSave compress error: " << result;
        forget();
        return;
    }
    std::string text;
    encodeBase64(compressed.get(), compressedLength, text);
    setCustomData(kStateKey, text);
    setCustomData(kStateSizeKey, std::to_string(count));
    setCustomData(kStateCompressedSizeKey, std::to_string(compressedLength));
}

void TrunelPlug::postLoad()
{
    Trunel::postLoad();
    if (!hasCustomData(kStateKey) || !hasCustomData(kStateSizeKey) || !hasCustomData(kStateCompressedSizeKey))
        return;
    if (getCustomData(kStateKey).empty() && getCustomData(kStateSizeKey).empty())
        return;
    uint64_t size = 0;
    uint64_t compressedSize = 0;
    if (!parseSize(getCustomData(kStateSizeKey), size) ||
        !parseSize(getCustomData(kStateCompressedSizeKey), compressedSize) || size == 0)
    {
        logErrorLine() << "TrunelPlug::postLoad state sizes of " << identifier << " are unreadable";
        return;
    }
    if (size > maxDocumentSize() || size > INT32_MAX)
    {
        logErrorLine() << "TrunelPlug::postLoad state of " << identifier << " claims " << size
                       << " bytes, more than a document may hold";
        return;
    }
    const std::string& text = getCustomData(kStateKey);
    const size_t capacity = text.size() / 4 * 3 + 3;
    std::unique_ptr<unsigned char[]> compressed(new (std::nothrow) unsigned char[capacity]);
    std::unique_ptr<Bytef[]> state(new (std::nothrow) Bytef[size_t(size)]);
    if (!compressed || !state)
    {
        logErrorLine() << "TrunelPlug::postLoad out of memory for the state of " << identifier;
        return;
    }
    size_t decoded = 0;
    int64_t sum = 0;
    decodeBase64(text, &decoded, &sum, compressed.get(), capacity);
    uLongf inflated = uLongf(size);
    const int result = uncompress(state.get(), &inflated, compressed.get(), uLong(decoded));
    if (result != Z_OK || inflated != size)
    {
        logErrorLine() << "TrunelPlug::postLoad state of " << identifier << " does not inflate to " << size
                       << " bytes (zlib " << result << "), not handed over";
        return;
    }
    uint32_t length = uint32_t(inflated);
    dispatch(kTrunelSetState, state.get(), &length);
}

} // namespace zentor
