#pragma once
// A MIDI backend of scripted ports: the test plugs and unplugs inputs and
// outputs by name, injects messages into open inputs (on the test's thread,
// standing for the backend's) and reads what open outputs sent. A rescan
// takes the ports plugged at that moment. A name in refusedNames cannot be
// opened.

#include "platform/midi/MIDIBackend.h"

#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace zentor::test
{

class LoopbackMIDIBackend : public platform::MIDIBackend
{
public:
    std::string interfaceName() const override { return "Loopback"; }
    bool isAvailable() const override { return true; }
    void rescan() override;
    int inputCount() const override { return int(visibleInputs.size()); }
    int outputCount() const override { return int(visibleOutputs.size()); }
    bool inputName(int index, std::string& name) const override;
    bool outputName(int index, std::string& name) const override;
    std::unique_ptr<platform::MIDIBackendPort> openInput(int index, platform::MIDIInputCallback callback,
                                                         void* user) override;
    std::unique_ptr<platform::MIDIBackendPort> openOutput(int index) override;

    // Plugging raises the ports-changed notice.
    void plugInput(const std::string& name, int at = -1);
    void plugOutput(const std::string& name, int at = -1);
    // The first port of that name.
    void unplugInput(const std::string& name);
    void unplugOutput(const std::string& name);

    // Hands the message to every open input of that name; false when none is open.
    bool inject(const std::string& name, uint32_t message, uint32_t milliseconds = 0);
    // What the open outputs of that name sent, in order.
    std::vector<uint32_t> sent(const std::string& name) const;

    std::set<std::string> refusedNames;

    struct Port;

private:
    friend struct Port;
    std::vector<std::string> inputs;
    std::vector<std::string> outputs;
    std::vector<std::string> visibleInputs;
    std::vector<std::string> visibleOutputs;
    std::vector<Port*> open;
    mutable std::mutex lock;
    std::vector<std::pair<std::string, uint32_t>> output;
};

} // namespace zentor::test
