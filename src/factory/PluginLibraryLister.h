#pragma once
// Asks one module plug-in library for its types on behalf of the plug-in
// factory's scan. The lister reports each step to the scan as it happens
// (the scan writes the log lines and keeps the types), so the lines come in
// the order of the calls into the library. The default lister loads the
// library into the program; the hosting subsystem installs one that lists
// it in a child process, so that a library that crashes or hangs while it
// is listed only ends that process. GUI thread.

#include "factory/TrunelPluginInterface.h"

#include <cstdint>
#include <string>

namespace zentor
{

class PluginListingReport
{
public:
    virtual ~PluginListingReport() = default;
    // The library did not load; the loader's reason.
    virtual void notLoaded(const std::string& reason) = 0;
    // It lacks an entry point; the loader's reason.
    virtual void noEntryPoints(const std::string& reason) = 0;
    virtual void beforeCount() = 0;
    virtual void counted(uint32_t count) = 0;
    virtual void beforeFill(uint32_t index) = 0;
    // fillTrunelInfo's result and the record it left.
    virtual void filled(uint32_t index, int32_t result, const TrunelInfo& info) = 0;
    // The listing ended abnormally ("signal 11", "timed out"): the library
    // is skipped, with any types it reported.
    virtual void failed(const std::string& how) = 0;
};

class PluginLibraryLister
{
public:
    virtual ~PluginLibraryLister() = default;
    virtual void list(const std::string& path, PluginListingReport& report) = 0;
};

// Lists in the program itself.
class InProcessPluginLister : public PluginLibraryLister
{
public:
    void list(const std::string& path, PluginListingReport& report) override;
};

// Not owned; null restores the in-process lister.
void setPluginLibraryLister(PluginLibraryLister* lister);
PluginLibraryLister& getPluginLibraryLister();

} // namespace zentor
