#pragma once
// Where the main window reads the streaming thread's disk load. The
// streaming thread installs its reader when it starts and removes it before
// it ends; without one the load is unknown. GUI thread.

namespace zentor
{

class DiskLoadSource
{
public:
    virtual ~DiskLoadSource() = default;
    // The mean of the recent load values, as a fraction.
    virtual float averageLoad() = 0;
};

// Not owned; null removes it.
void setDiskLoadSource(DiskLoadSource* source);
DiskLoadSource* getDiskLoadSource();

} // namespace zentor
