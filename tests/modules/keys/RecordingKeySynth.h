#pragma once
// A key synthesizer that records what it is asked to send, installed for the
// test's lifetime in place of the X backend.

#include "modules/keys/KeySynthesizer.h"
#include "platform/keys/KeySynth.h"

#include <ostream>
#include <vector>

namespace zentor::test
{

struct SentKey
{
    int code;
    bool down;
    bool operator==(const SentKey& other) const { return code == other.code && down == other.down; }
};

inline std::ostream& operator<<(std::ostream& out, const SentKey& key)
{
    return out << (key.down ? "press " : "release ") << key.code;
}

inline SentKey press(int code)
{
    return {code, true};
}

inline SentKey release(int code)
{
    return {code, false};
}

class RecordingKeySynth : public platform::KeySynth
{
public:
    RecordingKeySynth() { setKeySynthesizer(this); }
    ~RecordingKeySynth() override { setKeySynthesizer(nullptr); }

    void send(int virtualKey, bool down) override { sent.push_back({virtualKey, down}); }
    // What was sent since the last call.
    std::vector<SentKey> take()
    {
        std::vector<SentKey> taken;
        taken.swap(sent);
        return taken;
    }

private:
    std::vector<SentKey> sent;
};

} // namespace zentor::test
