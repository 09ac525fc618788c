#pragma once
// The key stroke: each key pressed or released while its editor window has
// the keyboard focus becomes one frame of its outputs, "Key Number" (the
// code) with a 1.0 on "Key Down Trigger" or on "Key Up Trigger". Each key is
// reported at most once per block, with its last change since the previous
// block, lower codes first; keys that do not fit into a block stay pending
// for the next one.
//
// onKey runs on the GUI thread and process on the processing thread; the
// fixed tables they share are guarded by the lock "TKStroke", which process
// only tries (when it is busy the block is silent and the keys wait).

#include "foundation/Mutex.h"
#include "model/editors/EditorPorts.h"
#include "model/module/Trunel.h"

#include <array>
#include <cstdint>

namespace zentor
{

class KeyStroke : public Trunel, public KeyStrokeTarget
{
public:
    enum Outputs
    {
        OutputKeyNumber = 0,
        OutputKeyDown = 1,
        OutputKeyUp = 2
    };
    // Codes from 0 to kCodeCount - 1; the panel passes 0 for the others.
    static constexpr int32_t kCodeCount = 300;

    KeyStroke();

    void nameChannels() override;
    // Processing thread.
    void process() override;
    ContainedGUI* createGUI(wxWindow* window) override;

    // A key pressed (down) or released in the editor window; the repeats of
    // a held key change nothing. A code outside 0 to 299 counts as 0. GUI thread.
    void onKey(int32_t code, bool down) override;

private:
    enum Pending : int8_t
    {
        PendingNone = 0,
        PendingPress = 1,
        PendingRelease = 2
    };

    Mutex lock;
    std::array<bool, kCodeCount> held{};
    std::array<int8_t, kCodeCount> pending{};
};

} // namespace zentor
