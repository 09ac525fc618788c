#include "plugins/vst2/VSTProbeReport.h"

#include "platform/process/ChildRunner.h"
#include "plugins/vst2/VSTCacheFile.h"

#include <cstdint>

namespace zentor
{

std::string encodeProbeFrame(char kind, const std::string& payload)
{
    const uint32_t length = uint32_t(payload.size());
    std::string frame(1, kind);
    for (int i = 0; i < 4; ++i)
        frame += char((length >> (8 * i)) & 0xFF);
    frame += payload;
    return frame;
}

bool nextProbeFrame(const std::string& bytes, size_t& position, char& kind, std::string& payload)
{
    if (position > bytes.size() || bytes.size() - position < 5)
        return false;
    uint32_t length = 0;
    for (int i = 0; i < 4; ++i)
        length |= uint32_t(static_cast<unsigned char>(bytes[position + 1 + size_t(i)])) << (8 * i);
    if (bytes.size() - position - 5 < length)
        return false;
    kind = bytes[position];
    payload = bytes.substr(position + 5, length);
    position += 5 + length;
    return true;
}

VSTProbeReport decodeProbeReport(const std::string& bytes)
{
    return decodeProbeFrames<VSTProbeReport>(bytes, [](const std::string& line, VSTCacheEntry& entry)
                                             { return parseCacheLine(line, entry); });
}

void sendProbeFrame(char kind, const std::string& payload)
{
    const std::string frame = encodeProbeFrame(kind, payload);
    platform::writeChildReport(frame.data(), frame.size());
}

ProbeLogBuffer::int_type ProbeLogBuffer::overflow(int_type c)
{
    if (!traits_type::eq_int_type(c, traits_type::eof()))
        pending.push_back(traits_type::to_char_type(c));
    return traits_type::not_eof(c);
}

std::streamsize ProbeLogBuffer::xsputn(const char* text, std::streamsize count)
{
    pending.append(text, size_t(count));
    return count;
}

int ProbeLogBuffer::sync()
{
    if (!pending.empty())
        sendProbeFrame('T', pending);
    pending.clear();
    return 0;
}

} // namespace zentor
