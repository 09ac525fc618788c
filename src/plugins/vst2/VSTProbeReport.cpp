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

VSTProbeReport decodeProbeReport(const std::string& bytes)
{
    VSTProbeReport report;
    size_t position = 0;
    while (bytes.size() - position >= 5)
    {
        const char kind = bytes[position];
        uint32_t length = 0;
        for (int i = 0; i < 4; ++i)
            length |= uint32_t(static_cast<unsigned char>(bytes[position + 1 + size_t(i)])) << (8 * i);
        if (bytes.size() - position - 5 < length)
            break;
        const std::string payload = bytes.substr(position + 5, length);
        position += 5 + length;
        switch (kind)
        {
        case 'S':
            if (payload.size() == 1)
                report.lastStage = payload[0];
            break;
        case 'T':
            report.logText += payload;
            break;
        case 'R':
        {
            VSTCacheEntry entry;
            if (parseCacheLine(payload, entry))
                report.records.push_back(entry);
            break;
        }
        case 'X':
            if (!payload.empty())
            {
                report.failureKind = payload[0];
                report.failureText = payload.substr(1);
            }
            break;
        default:
            return report;
        }
    }
    return report;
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
