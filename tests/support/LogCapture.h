#pragma once
// Captures what the log writes to std::cout while it lives. Any thread may
// log into it while the test reads it. Reading first writes the lines that
// processing threads posted, as GUI idle would; lines posted before the
// capture began go to the stream it replaced. The buffers are static, one a
// nesting depth, made before any thread starts: a detached thread that still
// holds one when its capture ends writes into live memory, and the line is
// dropped (or lands in a later capture of the same depth).

#include "foundation/Log.h"

#include <iostream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace zentor::test
{

class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::string text() const
    {
        writePostedLogLines();
        return buffer.text();
    }
    // Every line, with its prefix.
    std::vector<std::string> lines() const;
    // The text of every line after the "K:0x....:....:tick:" prefix.
    std::vector<std::string> messages() const;
    bool contains(const std::string& message) const;
    size_t count(const std::string& message) const;
    void clear() { buffer.clear(); }

private:
    // A string buffer whose writes and reads take one lock.
    class LockedBuffer : public std::streambuf
    {
    public:
        std::string text() const
        {
            std::lock_guard<std::mutex> hold(lock);
            return content;
        }
        void clear()
        {
            std::lock_guard<std::mutex> hold(lock);
            content.clear();
        }
        // Empty, and open to writes or not.
        void reset(bool open)
        {
            std::lock_guard<std::mutex> hold(lock);
            retired = !open;
            content = std::string();
        }

    protected:
        int_type overflow(int_type c) override
        {
            if (traits_type::eq_int_type(c, traits_type::eof()))
                return traits_type::not_eof(c);
            std::lock_guard<std::mutex> hold(lock);
            if (!retired)
                content.push_back(traits_type::to_char_type(c));
            return c;
        }
        std::streamsize xsputn(const char* text, std::streamsize count) override
        {
            std::lock_guard<std::mutex> hold(lock);
            if (!retired)
                content.append(text, static_cast<size_t>(count));
            return count;
        }

    private:
        mutable std::mutex lock;
        std::string content;
        bool retired = true;
    };

    static constexpr int kMostNested = 8;
    static LockedBuffer buffers[kMostNested];

    LockedBuffer& buffer;
    std::streambuf* saved;
};

// The text after the fourth ':' of a prefixed line (the line itself when it has no prefix).
std::string messageOf(const std::string& line);

} // namespace zentor::test
