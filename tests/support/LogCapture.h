#pragma once
// Captures what the log writes to std::cout while it lives.

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace zentor::test {

class LogCapture
{
public:
    LogCapture() : saved(std::cout.rdbuf(buffer.rdbuf())) {}
    ~LogCapture() { std::cout.rdbuf(saved); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::string text() const { return buffer.str(); }
    // Every line, with its prefix.
    std::vector<std::string> lines() const;
    // The text of every line after the "K:0x....:....:tick:" prefix.
    std::vector<std::string> messages() const;
    bool contains(const std::string& message) const;
    size_t count(const std::string& message) const;
    void clear() { buffer.str(""); }

private:
    std::stringstream buffer;
    std::streambuf* saved;
};

// The text after the fourth ':' of a prefixed line (the line itself when it has no prefix).
std::string messageOf(const std::string& line);

} // namespace zentor::test
