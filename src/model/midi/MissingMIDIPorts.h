#pragma once
// Where a placeholder of an absent MIDI port files the port's name, so that
// the port is reconnected when it comes back. The engine's device manager
// keeps the names and installs itself here when the engine is part of the
// program; without one installed the names are not kept. GUI thread.

#include <string>

namespace zentor
{

class MissingMIDIPorts
{
public:
    virtual void registerMIDIInputName(const std::string& uniqueId, const std::string& portName) = 0;
    virtual void registerMIDIOutputName(const std::string& uniqueId, const std::string& portName) = 0;
    virtual void unregisterMIDIInputName(const std::string& uniqueId) = 0;
    virtual void unregisterMIDIOutputName(const std::string& uniqueId) = 0;

    // The installed list, or nullptr.
    static MissingMIDIPorts* installed();
    // Replaces the installed list; nullptr removes it.
    static void install(MissingMIDIPorts* ports);

protected:
    ~MissingMIDIPorts() = default;
};

} // namespace zentor
