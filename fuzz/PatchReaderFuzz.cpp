// Feeds arbitrary bytes to the patch reader as a patch file, through the
// real factory front. Run from a build configured with -DTRUNEL_FUZZ=ON and
// clang:
//   build-fuzz/fuzz/patch_reader_fuzz -max_total_time=600 corpus/ tests/serialization/data/
// The seeds are the patch documents of the tests.

#include "engine/DSPInfo.h"
#include "engine/TrunelContext.h"
#include "factory/Factory.h"
#include "model/TrunelGroup.h"
#include "serialization/ParserLibrary.h"
#include "serialization/XMLSerializer.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

namespace
{

// A context that keeps nothing: renames and other requests are dropped.
class SilentContext : public zentor::TrunelContext
{
public:
    explicit SilentContext(zentor::DSPInfo* dsp) : dsp(dsp) {}
    void addGuiIdleListener(zentor::GuiIdleListener*) override {}
    void addNonGuiIdleListener(zentor::NonGuiIdleListener*) override {}
    void addFFTSyncListener(zentor::FFTSyncListener*) override {}
    void addPreClockListener(zentor::ClockListener*) override {}
    void addPostClockListener(zentor::ClockListener*) override {}
    bool removeGuiIdleListener(zentor::GuiIdleListener*) override { return false; }
    bool removeNonGuiIdleListener(zentor::NonGuiIdleListener*) override { return false; }
    bool removeFFTSyncListener(zentor::FFTSyncListener*) override { return false; }
    bool removePreClockListener(zentor::ClockListener*) override { return false; }
    bool removePostClockListener(zentor::ClockListener*) override { return false; }
    zentor::SyncSourceManager* getSyncSourceManager() override { return nullptr; }
    zentor::DSPInfo* getDSPInfo() override { return dsp; }
    void pushEvent(int32_t, zentor::InstanceEvent*) override {}

private:
    zentor::DSPInfo* dsp;
};

std::string inputPath;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Settings and caches go to a folder of the run, not to the user's.
    char folder[] = "/tmp/trunel-fuzz-XXXXXX";
    if (mkdtemp(folder) == nullptr)
        std::abort();
    setenv("HOME", folder, 1);
    setenv("XDG_CONFIG_HOME", folder, 1);
    setenv("XDG_DATA_HOME", folder, 1);
    inputPath = std::string(folder) + "/input.trunel";
    zentor::initializeParserLibrary();
    zentor::Factory::instance();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    {
        std::ofstream out(inputPath, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    static zentor::DSPInfo dsp(44100, 256, 512, 2, 0, false);
    static SilentContext context(&dsp);
    zentor::XMLSerializer serializer;
    serializer.load(inputPath, &context, nullptr);
    return 0;
}
