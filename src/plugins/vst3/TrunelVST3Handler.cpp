// The faces the plug-in's controller calls back: its own edits reach the
// processor through the parameter slots, restart requests, dirty marks.
// Any thread: nothing here allocates, locks or writes to the log directly
// (lines are posted).

#include "plugins/vst3/TrunelVST3.h"

#include "engine_records/InstanceEvent.h"
#include "foundation/Log.h"

#include <cstdio>

namespace zentor
{

// Turns what the plug-in's controller reports into actions of the module. queryInterface gives out
// each face through a cast to its own base, since the addresses of the bases can differ; FUnknown
// is answered with the IComponentHandler face, the run loop with the module's own object, and an
// unknown id with null and kResultFalse. Edits go on to the processor, a latency change is read
// back and stored, a dirty mark becomes an event and a resize goes to the module. The other calls
// only answer, some with a posted line.
vst3::tresult TrunelVST3Handler::queryInterface(const vst3::TUID queriedIid, void** obj)
{
    if (!obj)
        return vst3::kInvalidArgument;
    *obj = nullptr;
    using namespace vst3;
    if (sameId(queriedIid, FUnknown::iid.bytes) || sameId(queriedIid, IComponentHandler::iid.bytes))
        *obj = static_cast<IComponentHandler*>(this);
    else if (sameId(queriedIid, IComponentHandler2::iid.bytes))
        *obj = static_cast<IComponentHandler2*>(this);
    else if (sameId(queriedIid, IComponentHandler3::iid.bytes))
        *obj = static_cast<IComponentHandler3*>(this);
    else if (sameId(queriedIid, IUnitHandler::iid.bytes))
        *obj = static_cast<IUnitHandler*>(this);
    else if (sameId(queriedIid, IPlugFrame::iid.bytes))
        *obj = static_cast<IPlugFrame*>(this);
    else if (sameId(queriedIid, IRunLoop::iid.bytes))
        *obj = static_cast<IRunLoop*>(&module.runLoop());
    return *obj ? kResultOk : kResultFalse;
}

// Edit gestures are not tracked: performEdit acts on each value by itself and needs no beginEdit
// before it.
vst3::tresult TrunelVST3Handler::beginEdit(vst3::ParamID)
{
    return vst3::kResultOk;
}

// The value stays normalized, 0 to 1 by the VST 3 convention, and is passed on without scaling.
vst3::tresult TrunelVST3Handler::performEdit(vst3::ParamID id, vst3::ParamValue valueNormalized)
{
    module.setProcessorValue(id, valueNormalized);
    return vst3::kResultOk;
}

vst3::tresult TrunelVST3Handler::endEdit(vst3::ParamID)
{
    return vst3::kResultOk;
}

// One call can carry several bits, and the two tables fix the order of the lines around the
// latency: kIoTitlesChanged with kLatencyChanged and kIoChanged posts kIoChanged, the new latency,
// then kIoTitlesChanged. Only the latency is acted on, the other bits are just reported.
vst3::tresult TrunelVST3Handler::restartComponent(vst3::int32 flags)
{
    using namespace vst3;
    struct Flag
    {
        int32 bit;
        const char* line;
    };
    static constexpr Flag before[] = {{kMidiCCAssignmentChanged, "kMidiCCAssignmentChanged"},
                                      {kReloadComponent, "kReloadComponent"},
                                      {kIoChanged, "kIoChanged"},
                                      {kParamValuesChanged, "kParamValuesChanged"}};
    static constexpr Flag after[] = {{kParamTitlesChanged, "kParamTitlesChanged"},
                                     {kNoteExpressionChanged, "kNoteExpressionChanged"},
                                     {kIoTitlesChanged, "kIoTitlesChanged"}};
    for (const Flag& flag : before)
        if (flags & flag.bit)
            postLogLine('E', {flag.line});
    if ((flags & kLatencyChanged) && module._audioProcessor)
    {
        uint32 latency = 0;
        // If the call fails, the latency stored before stays as it is and no line gives a new one.
        if (module.guarded("IAudioProcessor::getLatencySamples",
                           [&] { latency = module._audioProcessor->getLatencySamples(); }))
        {
            // Two separate relaxed stores: a reader may briefly see the new count beside the old
            // float, and must not take either as a signal that other data is ready.
            module._latencySamples.store(latency, std::memory_order_relaxed);
            module._latencyValue.store(float(latency), std::memory_order_relaxed);
            // The largest 32-bit count, 4294967295, has ten digits, so it fits with its
            // terminator.
            char number[16];
            std::snprintf(number, sizeof number, "%u", latency);
            postLogLine('I', {module.getName(), " kLatencyChanged to ", number});
        }
    }
    for (const Flag& flag : after)
        if (flags & flag.bit)
            postLogLine('E', {flag.line});
    return kResultOk;
}

vst3::tresult TrunelVST3Handler::setDirty(vst3::TBool state)
{
    // Only a change to dirty is passed on; a state of 0 posts nothing.
    if (state)
        module.postEvent(InstanceEventPatchModified);
    return vst3::kResultOk;
}

vst3::tresult TrunelVST3Handler::requestOpenEditor(vst3::FIDString)
{
    postLogLine('I', {"requestOpenEditor"});
    return vst3::kResultOk;
}

vst3::tresult TrunelVST3Handler::startGroupEdit()
{
    return vst3::kResultOk;
}

vst3::tresult TrunelVST3Handler::finishGroupEdit()
{
    return vst3::kResultOk;
}

vst3::IContextMenu* TrunelVST3Handler::createContextMenu(vst3::IPlugView*, const vst3::ParamID*)
{
    postLogLine('I', {"createContextMenu"});
    // Null tells the plug-in that there is no host menu, so it has nothing to fill or release.
    return nullptr;
}

vst3::tresult TrunelVST3Handler::notifyUnitSelection(vst3::UnitID)
{
    return vst3::kResultOk;
}

vst3::tresult TrunelVST3Handler::notifyProgramListChange(vst3::ProgramListID, vst3::int32)
{
    postLogLine('I', {"notifyProgramListChange"});
    return vst3::kResultOk;
}

vst3::tresult TrunelVST3Handler::resizeView(vst3::IPlugView* view, vst3::ViewRect* newSize)
{
    // Served inside the caller's own call, so a request made during attached() is done before
    // attached() returns.
    return module.resizeView(view, newSize);
}

} // namespace zentor
