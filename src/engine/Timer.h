#pragma once
// The fallback driver of an instance: what runs its processing cycles when
// no audio device and no slave device does. SysTimer runs them at the block
// rate in real time, OfflineTimer back to back. The device manager owns one
// per registered instance and starts and stops it on the GUI thread under
// the instance's play/stop lock.

#include "model/module/Contextual.h"

namespace zentor
{

class TrunelInstance;

class Timer : public virtual Contextual
{
public:
    ~Timer() override = default;

    // Starts running cycles for the instance (which becomes the context);
    // true when the timer now runs.
    virtual bool startTimer(TrunelInstance* instance) = 0;
    // True when the call stopped a running timer.
    virtual bool stopTimer() = 0;
    virtual bool isRunning() const = 0;
    // Ends the timer object; the owner forgets the pointer at once and stops
    // the timer first.
    virtual void dispose() { delete this; }

    // The instance given to the last startTimer, or null.
    TrunelInstance* getInstance() const { return instance; }

protected:
    void setInstance(TrunelInstance* target);

private:
    TrunelInstance* instance = nullptr;
};

} // namespace zentor
