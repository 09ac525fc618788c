#pragma once
// The kinds of the built-in OSC commands (osc/OSCCommands.h) and their
// payload's size: one list for the commands' record and the main window's
// dispatch queue that carries it to the GUI thread (app/mainwindow/MainDispatchQueue.h).

#include <cstddef>
#include <cstdint>

namespace zentor
{

struct OSCCommandKinds
{
    enum Kind : int32_t
    {
        MediaPoolLoad = 0,
        MediaPoolUnload = 1,
        OpenFile = 2,
        TogglePlay = 3,
        ImportFile = 4,
        SaveFile = 5,
        SaveFileAs = 6,
        SaveFileCopy = 7,
        SetOffline = 8,
    };
    static constexpr size_t kPayloadSize = 2048;
};

} // namespace zentor
