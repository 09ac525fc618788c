#pragma once
// A module that records to a file (the recorder modules). The module class
// implements this beside Trunel; the canvas finds it with dynamic_cast to
// show that it records. GUI thread.

namespace zentor
{

class RecordingModule
{
public:
    virtual ~RecordingModule() = default;
    virtual bool isRecording() const = 0;
};

} // namespace zentor
