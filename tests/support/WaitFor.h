#pragma once
// Waiting for something another process does, without timing assertions.

#include <chrono>
#include <string>
#include <thread>

#include <sys/stat.h>

namespace zentor::test
{

// Polls until the file exists; false after the (generous) limit.
inline bool waitForFile(const std::string& path, std::chrono::seconds limit = std::chrono::seconds(60))
{
    const auto end = std::chrono::steady_clock::now() + limit;
    struct stat st
    {
    };
    while (stat(path.c_str(), &st) != 0)
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// Polls until the condition holds; false after the (generous) limit.
template <class Condition>
bool waitUntil(Condition condition, std::chrono::seconds limit = std::chrono::seconds(60))
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace zentor::test
