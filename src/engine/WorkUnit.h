#pragma once
// A piece of work that the pool's main worker runs off the audio path, once
// for every time it was queued (the MIDI output drivers send their messages
// this way). Not owned by the worker.

namespace zentor
{

class WorkUnit
{
public:
    virtual ~WorkUnit() = default;
    // On the main worker's thread.
    virtual void run() = 0;
};

} // namespace zentor
