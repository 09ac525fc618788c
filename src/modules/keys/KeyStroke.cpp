/*
 * Turns key events into sample triggers: onKey records the latest change of each key code under a
 * lock, and process writes the recorded changes out, one per frame, as a key number with a press
 * or release trigger. The held table filters repeated presses, and the pending table carries the
 * changes between the two methods.
 */
#include "modules/keys/KeyStroke.h"

#include "engine_records/DSPInfo.h"
#include "foundation/ScopedLock.h"
#include "model/editors/EditorHost.h"

#include <algorithm>

namespace zentor
{

KeyStroke::KeyStroke() : lock("TKStroke")
{
    setTypeName("Key Stroke");
    setName("Key Stroke");
    addAudioOutputs(3);
    setCapabilityFlags(TrunelFlags::Default & ~(TrunelFlags::RandomizeMutate | TrunelFlags::Presets));
}

void KeyStroke::nameChannels()
{
    nameOutput(OutputKeyNumber, "Key Number");
    nameOutput(OutputKeyDown, "Key Down Trigger");
    nameOutput(OutputKeyUp, "Key Up Trigger");
}

void KeyStroke::onKey(int32_t code, bool down)
{
    // Codes outside the table share entry 0, so they still give a trigger, with key number 0.
    if (code < 0 || code >= kCodeCount)
        code = 0;
    ScopedLock hold(lock);
    const size_t at = size_t(code);
    if (down)
    {
        // A repeated press without a release in between gives no further trigger.
        if (held[at])
            return;
        held[at] = true;
        pending[at] = PendingPress;
        return;
    }
    held[at] = false;
    // Each code has one pending entry, so a newer change replaces one not yet written out.
    pending[at] = PendingRelease;
}

void KeyStroke::process()
{
    const uint32_t frames = getDSPInfo()->blockSize;
    float* number = getSampleOut(OutputKeyNumber);
    float* pressed = getSampleOut(OutputKeyDown);
    float* released = getSampleOut(OutputKeyUp);
    uint32_t frame = 0;
    // Does not wait for onKey: if the lock is taken, this block is silent and the changes stay for
    // a later one.
    if (lock.tryLock())
    {
        // Changes leave in code order, not in order of arrival: a press of 65 and a release of 70
        // give 65, 1, 0 in frame 0 and 70, 0, 1 in frame 1. Those beyond the block's length stay
        // pending.
        for (int32_t code = 0; code < kCodeCount && frame < frames; ++code)
        {
            const int8_t change = pending[size_t(code)];
            if (change == PendingNone)
                continue;
            number[frame] = float(code);
            pressed[frame] = change == PendingPress ? 1.0f : 0.0f;
            released[frame] = change == PendingRelease ? 1.0f : 0.0f;
            pending[size_t(code)] = PendingNone;
            ++frame;
        }
        lock.unlock();
    }
    // Clears the frames after the last change, or the whole block when there was none.
    std::fill(number + frame, number + frames, 0.0f);
    std::fill(pressed + frame, pressed + frames, 0.0f);
    std::fill(released + frame, released + frames, 0.0f);
}

ContainedGUI* KeyStroke::createGUI(wxWindow* window)
{
    ModulePanelFactory* factory = getModulePanelFactory();
    return factory ? factory->createModulePanel("KeyStrokeGUI", *this, window) : nullptr;
}

} // namespace zentor
