#include "support/LogCapture.h"

#include <algorithm>
#include <mutex>

namespace zentor::test
{

std::string messageOf(const std::string& line)
{
    if (line.size() < 4 || line[1] != ':' || line.compare(2, 2, "0x") != 0)
        return line;
    size_t pos = 0;
    for (int i = 0; i < 4; ++i)
    {
        pos = line.find(':', pos);
        if (pos == std::string::npos)
            return line;
        ++pos;
    }
    return line.substr(pos);
}

LogCapture::~LogCapture()
{
    std::cout.rdbuf(saved);
    buffer.retire();
    // Kept, never freed: reachable from here, so no leak is reported.
    static std::mutex keptLock;
    static auto* kept = new std::vector<LockedBuffer*>;
    std::lock_guard<std::mutex> hold(keptLock);
    kept->push_back(&buffer);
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

size_t LogCapture::count(const std::string& message) const
{
    auto all = messages();
    return static_cast<size_t>(std::count(all.begin(), all.end(), message));
}

} // namespace zentor::test
