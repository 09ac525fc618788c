#pragma once
// A text another thread (the OSC server's) hands to the GUI thread, which
// owns the parameter it goes into: the latest text waits under a lock of its
// own until the GUI thread takes it. Only the first hand-over since the last
// take needs a command posted to wake the GUI thread.

#include <mutex>
#include <string>

namespace zentor
{

class HandedText
{
public:
    // Keeps text in place of any waiting one; true when none was waiting,
    // so the caller posts its command.
    bool hand(std::string text)
    {
        std::lock_guard<std::mutex> hold(lock);
        waiting.swap(text);
        const bool first = !pending;
        pending = true;
        return first;
    }
    // GUI thread: the waiting text, or false when the command's text was
    // already taken.
    bool take(std::string& text)
    {
        std::lock_guard<std::mutex> hold(lock);
        if (!pending)
            return false;
        text.swap(waiting);
        waiting.clear();
        pending = false;
        return true;
    }

private:
    std::mutex lock;
    std::string waiting;
    bool pending = false;
};

} // namespace zentor
