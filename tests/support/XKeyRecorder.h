#pragma once
// A small window on an X display that takes the keyboard focus and records
// the key presses and releases it receives, with the keysym that the
// modifier state gives them ("A" for a with Shift held) and whether Shift
// was held.
// Its own connection; one thread.

#include <cstddef>
#include <string>
#include <vector>

namespace zentor::test
{

struct RecordedKey
{
    bool press;
    std::string keysym;
    bool shift;
};

class XKeyRecorder
{
public:
    // Maps the window on the display (":N") and gives it the focus; throws
    // std::runtime_error when the display cannot be opened.
    explicit XKeyRecorder(const std::string& display);
    ~XKeyRecorder();
    XKeyRecorder(const XKeyRecorder&) = delete;
    XKeyRecorder& operator=(const XKeyRecorder&) = delete;

    // Reads events until `count` keys have come since the last call or
    // timeoutMs has passed, and returns the keys that came.
    std::vector<RecordedKey> take(size_t count, int timeoutMs = 2000);

private:
    void* display = nullptr;
    unsigned long window = 0;
};

} // namespace zentor::test
