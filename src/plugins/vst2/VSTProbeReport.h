#pragma once
// The report the probe program sends its parent on the child's report
// descriptor: a run of frames, each a kind byte, a 32-bit little-endian
// length and that many bytes. Kinds: 'S' a stage reached (one
// VSTProbeStage byte), 'T' log text as written (whole prefixed lines and
// the raw progress text), 'R' one record as a cache line, 'X' a failure
// caught in the child (a kind byte, 'v' VSTLoadingException, 's' another
// standard exception, 'u' anything else, then its text). Plain functions;
// any thread.

#include "plugins/vst2/VSTCacheEntry.h"

#include <streambuf>
#include <string>
#include <vector>

namespace zentor
{

std::string encodeProbeFrame(char kind, const std::string& payload);

// In a probe child: one frame to the parent on the child's report
// descriptor.
void sendProbeFrame(char kind, const std::string& payload);

// In a probe child, the log's stream: what the log writes goes to the
// parent as log text ('T'), one frame per flush.
class ProbeLogBuffer : public std::streambuf
{
protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* text, std::streamsize count) override;
    int sync() override;

private:
    std::string pending;
};

struct VSTProbeReport
{
    // The last stage the child announced; 0 before the first.
    char lastStage = 0;
    std::string logText;
    std::vector<VSTCacheEntry> records;
    // 0 when the child caught nothing.
    char failureKind = 0;
    std::string failureText;
};

// Reads the frames in order; a cut or malformed frame ends the reading
// (what came before it stays).
VSTProbeReport decodeProbeReport(const std::string& bytes);

// The next whole frame from position, which it passes; false at the end or
// at a cut frame.
bool nextProbeFrame(const std::string& bytes, size_t& position, char& kind, std::string& payload);

// The frames read into a report of either probe (its records parsed by
// parse(line, record)); an unknown kind ends the reading.
template <typename Report, typename Parse> Report decodeProbeFrames(const std::string& bytes, Parse parse)
{
    Report report;
    size_t position = 0;
    char kind = 0;
    std::string payload;
    while (nextProbeFrame(bytes, position, kind, payload))
    {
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
            typename decltype(report.records)::value_type record;
            if (parse(payload, record))
                report.records.push_back(record);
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

} // namespace zentor
