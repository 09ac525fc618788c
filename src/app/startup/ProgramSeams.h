#pragma once
// The program's composition root: every seam that the core and the canvas
// declare (an interface installed through a setter or a service struct) gets
// its program implementation here, in the order start-up needs them, and is
// removed here in the reverse order. ProgramSeams::states lists every seam
// declared (platform/seams/Seam.h) with whether something is installed in
// it; check() writes one log line for the list and an error line for each
// seam left empty.
//
// Seams installed elsewhere are listed too, as every declared seam is: the
// OSC sinks and the patch files' door to the OSC client (app/startup/OSCStartup.h,
// with the OSC server), the ReWire mixer side's directory (app/startup/ReWireStartup.h),
// the desktop clipboard (the main window, for its life) and the main window
// itself (the instance's window). GUI thread.

#include "canvas/commands/WaitCursor.h"

#include <memory>
#include <string>
#include <vector>

namespace zentor
{

struct ApplicationState;

// The busy cursor of long canvas edits, with the times it was shown.
class ProgramWaitCursor : public canvas::WaitCursor
{
public:
    virtual int timesShown() const = 0;
};

struct SeamState
{
    // The interface, as the declaring layer names it.
    std::string name;
    // The file that declares it, below src/.
    std::string declaredIn;
    bool filled = false;
};

class ProgramSeams
{
public:
    // state must outlive it.
    explicit ProgramSeams(ApplicationState& state);
    // Removes whatever is still installed.
    ~ProgramSeams();
    ProgramSeams(const ProgramSeams&) = delete;
    ProgramSeams& operator=(const ProgramSeams&) = delete;

    // Before the skin is read: the canvas's monitor windows and error box.
    void installCanvasServices();
    // After the skin is destroyed.
    void removeCanvasServices();
    // Right after the GUI timer starts: the instance's and the OSC monitor's
    // idle scheduler.
    void installIdleScheduler();
    // Before the module factory is made: progress windows, device modules,
    // module plug-in hosting, the dialogs of the code below the GUI, the
    // factory's environment.
    void installBeforeFactory();
    // Before the running instance is made: the instance services, monitor
    // windows, the patch services (media pool, worker pool, instance,
    // adapter maker), preset files, the load prompt, the group properties
    // dialog, the wait dialog of the slave device, the parameter pool's error
    // box.
    void installBeforeInstance();
    // After the instance is deleted.
    void removeAfterInstance();
    // After the factory is destroyed.
    void removeAfterFactory();
    // Before the GUI timer is destroyed.
    void removeIdleScheduler();

    // Every declared seam, by name.
    std::vector<SeamState> states() const;
    // Logs "Program seams: <n> of <m> installed" and an error line
    // "Program seam left empty: <name> (declared in <file>)" for each empty
    // one; answers the empty ones' names.
    std::vector<std::string> check() const;

    // The canvas's busy cursor.
    const ProgramWaitCursor& waitCursor() const;

private:
    struct Parts;
    std::unique_ptr<Parts> parts;
};

// The seams of the running program, null before start-up made them or after
// shut-down (the start-up check's test reads them).
const ProgramSeams* runningProgramSeams();

} // namespace zentor
