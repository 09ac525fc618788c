#pragma once
// The recording part of the file recorder modules: the canvas asks
// isRecording (RecordingModule) to mark a recording module's box, and the
// module has the canvas redrawn when its recording starts or ends.

#include "engine_records/InstanceEvent.h"
#include "engine_records/TrunelContext.h"
#include "model/services/RecordingModule.h"

namespace zentor
{

class DataRecorder : public RecordingModule
{
public:
    // Posts the canvas redraw (event 0) to the context; nothing without one.
    // Any thread: the event is built on the stack.
    void notifyContext(TrunelContext* context)
    {
        if (!context)
            return;
        InstanceEvent event(InstanceEventRedrawCanvas);
        context->pushEvent(InstanceEventRedrawCanvas, &event);
    }
};

} // namespace zentor
