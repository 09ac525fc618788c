/*
 * Points std::cout at a static buffer while a capture lives and splits what arrives there into
 * lines and messages. Captures must end in the reverse order of their making, since each puts back
 * the stream buffer it found.
 */
#include "support/LogCapture.h"

#include <algorithm>
#include <atomic>

namespace zentor::test
{

std::string messageOf(const std::string& line)
{
    if (line.size() < 4 || line[1] != ':' || line.compare(2, 2, "0x") != 0)
        return line;
    size_t pos = 0;
    for (int i = 0; i < 4; ++i)
    {
        // In "I:0xab:12:345:Saved: a" the fourth colon is the one before "Saved", so the result is
        // "Saved: a"; later colons belong to the message.
        pos = line.find(':', pos);
        if (pos == std::string::npos)
            return line;
        ++pos;
    }
    return line.substr(pos);
}

namespace
{
std::atomic<int> depth{0};
}

LogCapture::LockedBuffer LogCapture::buffers[LogCapture::kMostNested];

LogCapture::LogCapture() : buffer(buffers[depth.fetch_add(1) % kMostNested])
{
    writePostedLogLines();
    buffer.reset(true);
    saved = std::cout.rdbuf(&buffer);
}

LogCapture::~LogCapture()
{
    // The depth is given back last: a new capture could otherwise take this buffer and then have
    // it closed under it.
    std::cout.rdbuf(saved);
    buffer.reset(false);
    depth.fetch_sub(1);
}

std::vector<std::string> LogCapture::lines() const
{
    std::vector<std::string> result;
    std::istringstream in(text());
    std::string line;
    while (std::getline(in, line))
        result.push_back(line);
    return result;
}

std::vector<std::string> LogCapture::messages() const
{
    std::vector<std::string> result;
    for (const std::string& line : lines())
        result.push_back(messageOf(line));
    return result;
}

bool LogCapture::contains(const std::string& message) const
{
    return count(message) > 0;
}

// Counts messages equal to the whole text, not ones that merely contain it.
size_t LogCapture::count(const std::string& message) const
{
    auto all = messages();
    return static_cast<size_t>(std::count(all.begin(), all.end(), message));
}

} // namespace zentor::test
