#pragma once
// The program's start as a mixer's slave, after the settings store, the
// folders, the log, the command line and the hand-off file have been taken
// care of. The application object calls startSlave from its start-up; the
// program without a window serves the instance's events through
// SlaveIdleLoop until it is told to end. GUI thread.

#include "engine/InstanceServices.h"

#include <vector>

namespace zentor
{

struct ApplicationState;

// Refuses beside another instance ("Another instance is already running,
// aborting."); puts the device manager in slave mode and enumerates its
// devices; installs the device modules, the program's factory environment
// and instance services and builds the factory; makes the running instance
// with the state's sample rate and block size and opens the command line's
// file or "defaultReWire.trunel"; starts processing unless
// "Application.autoProcess" is 0. False when the program must end with a
// non-zero status.
bool startSlave(ApplicationState& state, bool anotherInstanceRunning);

// Stops processing and takes down what startSlave made, in reverse order.
void shutDownSlave(ApplicationState& state);

// The idle lists of a program without a window: GUI-idle listeners at most
// 15 times a second, the others 10 times, until SIGTERM or SIGINT.
class SlaveIdleLoop : public IdleScheduler
{
public:
    // Installs itself as the idle scheduler.
    SlaveIdleLoop();
    ~SlaveIdleLoop() override;
    SlaveIdleLoop(const SlaveIdleLoop&) = delete;
    SlaveIdleLoop& operator=(const SlaveIdleLoop&) = delete;

    void addGuiIdleListener(GuiIdleListener* listener) override;
    bool removeGuiIdleListener(GuiIdleListener* listener) override;
    void addNonGuiIdleListener(NonGuiIdleListener* listener) override;
    bool removeNonGuiIdleListener(NonGuiIdleListener* listener) override;

    // Returns once SIGTERM or SIGINT arrived.
    void runUntilTerminated();

private:
    std::vector<GuiIdleListener*> guiListeners;
    std::vector<NonGuiIdleListener*> otherListeners;
};

} // namespace zentor
