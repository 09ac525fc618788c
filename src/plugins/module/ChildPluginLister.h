#pragma once
// Lists a module plug-in library in a child process: runs the plug-in
// lister program (PluginLister.c) on it through a ChildRunner and replays
// the steps it wrote, in order, to the scan. A listing that ends by a
// signal, the time limit or a bad exit is reported as failed, with the
// signal ("signal 11"), "timed out" or the exit status. GUI thread.

#include "factory/PluginLibraryLister.h"
#include "plugins/module/ChildRunner.h"

#include <string>

namespace zentor
{

class ChildPluginLister : public PluginLibraryLister
{
public:
    static constexpr int kDefaultTimeoutMs = 10000;
    // The lister program's path; runner not owned.
    ChildPluginLister(std::string listerProgram, ChildRunner& runner, int timeoutMs = kDefaultTimeoutMs);

    void list(const std::string& path, PluginListingReport& report) override;

private:
    std::string program;
    ChildRunner& runner;
    int timeoutMs;
};

} // namespace zentor
