/*
 * Stands in for a MIDI system in memory: lists of names play the devices, messages sent to outputs
 * are recorded, and injected ones go to the callbacks of open inputs. Plugging and unplugging
 * change the lists and raise the notice, but names and ports are looked up in the copies that
 * rescan() makes, so a change shows only after the next rescan. The lock covers the open ports and
 * the recorded output, not the name lists.
 */
#include "support/LoopbackMIDIBackend.h"

#include <algorithm>

namespace zentor::test
{

// Listed in the backend from construction to destruction. The backend must outlive its ports, as
// the destructor takes its lock and edits its list.
struct LoopbackMIDIBackend::Port : public platform::MIDIBackendPort
{
    Port(LoopbackMIDIBackend& backend, std::string name, bool isInput)
        : backend(backend), name(std::move(name)), isInput(isInput)
    {
        std::lock_guard<std::mutex> hold(backend.lock);
        backend.open.push_back(this);
    }
    ~Port() override
    {
        std::lock_guard<std::mutex> hold(backend.lock);
        backend.open.erase(std::find(backend.open.begin(), backend.open.end(), this));
    }
    bool start() override { return true; }
    void stop() override {}
    void reset() override {}
    void send(uint32_t message) override
    {
        // The low byte of the message is its status byte, from which the length follows. Messages
        // of length 0 are dropped, as is anything sent to an input.
        if (isInput || platform::shortMessageLength(uint8_t(message)) == 0)
            return;
        std::lock_guard<std::mutex> hold(backend.lock);
        backend.output.emplace_back(name, message);
    }

    LoopbackMIDIBackend& backend;
    std::string name;
    bool isInput;
    platform::MIDIInputCallback callback = nullptr;
    void* user = nullptr;
};

void LoopbackMIDIBackend::rescan()
{
    // After a plug at position 0, index 0 still names the old first port until this copy is made.
    visibleInputs = inputs;
    visibleOutputs = outputs;
}

bool LoopbackMIDIBackend::inputName(int index, std::string& name) const
{
    if (index < 0 || index >= int(visibleInputs.size()))
        return false;
    name = visibleInputs[size_t(index)];
    return true;
}

bool LoopbackMIDIBackend::outputName(int index, std::string& name) const
{
    if (index < 0 || index >= int(visibleOutputs.size()))
        return false;
    name = visibleOutputs[size_t(index)];
    return true;
}

std::unique_ptr<platform::MIDIBackendPort>
LoopbackMIDIBackend::openInput(int index, platform::MIDIInputCallback callback, void* user)
{
    std::string name;
    // A refused name stays listed and can be looked up; only opening it fails.
    if (!inputName(index, name) || refusedNames.count(name))
        return nullptr;
    auto port = std::make_unique<Port>(*this, name, true);
    port->callback = callback;
    port->user = user;
    return port;
}

std::unique_ptr<platform::MIDIBackendPort> LoopbackMIDIBackend::openOutput(int index)
{
    std::string name;
    if (!outputName(index, name) || refusedNames.count(name))
        return nullptr;
    return std::make_unique<Port>(*this, name, false);
}

void LoopbackMIDIBackend::plugInput(const std::string& name, int at)
{
    // A negative position appends; otherwise it must lie between 0 and the size. Position 1 in A,
    // B gives A, new, B.
    inputs.insert(at < 0 ? inputs.end() : inputs.begin() + at, name);
    raisePortsChanged();
}

void LoopbackMIDIBackend::plugOutput(const std::string& name, int at)
{
    outputs.insert(at < 0 ? outputs.end() : outputs.begin() + at, name);
    raisePortsChanged();
}

void LoopbackMIDIBackend::unplugInput(const std::string& name)
{
    // Of equal names only the first goes. The notice is raised even when the name was not listed.
    auto it = std::find(inputs.begin(), inputs.end(), name);
    if (it != inputs.end())
        inputs.erase(it);
    raisePortsChanged();
}

void LoopbackMIDIBackend::unplugOutput(const std::string& name)
{
    auto it = std::find(outputs.begin(), outputs.end(), name);
    if (it != outputs.end())
        outputs.erase(it);
    raisePortsChanged();
}

bool LoopbackMIDIBackend::inject(const std::string& name, uint32_t message, uint32_t milliseconds)
{
    // The ports are collected under the lock but called after its release: a callback that sends
    // to an output takes the same lock, which is not recursive.
    std::vector<Port*> targets;
    {
        std::lock_guard<std::mutex> hold(lock);
        for (Port* port : open)
            if (port->isInput && port->name == name)
                targets.push_back(port);
    }
    for (Port* port : targets)
        port->callback(port->user, message, milliseconds);
    // False when no open input has the name; several with the same name all get the message.
    return !targets.empty();
}

std::vector<uint32_t> LoopbackMIDIBackend::sent(const std::string& name) const
{
    std::lock_guard<std::mutex> hold(lock);
    std::vector<uint32_t> messages;
    // Entries hold the port's name, not the port, so messages are still found after it is closed,
    // in the order they were sent.
    for (const auto& [port, message] : output)
        if (port == name)
            messages.push_back(message);
    return messages;
}

} // namespace zentor::test
