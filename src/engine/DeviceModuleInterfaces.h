#pragma once
// The device modules as the device manager sees them. The audio device and
// the slave (host-link) device modules implement these; the manager starts
// and stops their streams around play and stop and deletes a module that
// still holds its device at exit (hence the virtual destructors).

#include <string>

namespace zentor
{

class AudioDeviceModule
{
public:
    virtual ~AudioDeviceModule() = default;
    // Opens and starts the stream; true when it runs. GUI thread, under the
    // instance's play/stop lock.
    virtual bool onPlay() = 0;
    // Stops and closes the stream; false when it was not open.
    virtual bool onStop() = 0;
    // While it plays: whether its device went away under it (the stream
    // ended on its own, or no callback came for a while although none is
    // running); then the message for the user. GUI thread.
    virtual bool deviceLost(std::string& message)
    {
        (void)message;
        return false;
    }
    // Stopped after its device went away: whether the device takes a
    // stream again. Never blocks: it may start a question whose answer a
    // later call reads. GUI thread.
    virtual bool deviceReturned() { return false; }
};

class SlaveDeviceModule
{
public:
    virtual ~SlaveDeviceModule() = default;
    // Starts the host link and waits for the other application.
    virtual bool onPlay() = 0;
    virtual bool onStop() = 0;
};

} // namespace zentor
