// Feeds arbitrary bytes to the patch reader as a patch file, through the
// real factory front, the real DSP adapter and polyphonic module (voices
// cloned through voice documents). The program folder is the build folder,
// whose "layouts" holds the schemas, so documents are validated as in the
// program. Run from a build configured with -DTRUNEL_FUZZ=ON and clang:
//   build-fuzz/fuzz/patch_reader_fuzz -dict=fuzz/patch.dict -max_total_time=900
//       corpus/ tests/serialization/data/
// The sanitized build links the same target to fuzz/MutatingDriver.cpp.
// The seeds are the patch documents of the tests; patch.dict holds the
// names and words of the format.

#include "engine_records/DSPInfo.h"
#include "engine_records/GraphLockOwner.h"
#include "engine_records/TrunelContext.h"
#include "factory/Factory.h"
#include "foundation/Prefs.h"
#include "foundation/SettingsKeys.h"
#include "model/groups/TrunelGroup.h"
#include "model/polyphony/VoiceCloner.h"
#include "serialization/ParserLibrary.h"
#include "serialization/PatchServices.h"
#include "serialization/VoiceDocumentCloner.h"
#include "serialization/WrapperModuleMaker.h"
#include "serialization/XMLSerializer.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <unistd.h>

namespace
{

// A context that keeps nothing: renames and other requests are dropped. Its
// graph lock is free, so cables are made as in a running instance.
class SilentContext : public zentor::TrunelContext, public zentor::GraphLockOwner
{
public:
    bool GraphLock() override { return true; }
    void GraphUnlock() override {}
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

// The folder that holds this program's folder: the build folder.
std::string buildFolder()
{
    char self[4096] = {};
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0)
        return std::string();
    std::string path(self, static_cast<size_t>(length));
    for (int up = 0; up < 2; ++up)
        path.erase(path.rfind('/'));
    return path;
}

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
    // The program's log lines would drown the fuzzer's own output.
    std::cout.rdbuf(nullptr);
    std::cerr.rdbuf(nullptr);
    zentor::initializeParserLibrary();

    const std::string program = buildFolder();
    if (program.empty() || access((program + "/layouts/Trunel.xsd").c_str(), R_OK) != 0)
    {
        std::fprintf(stderr, "patch_reader_fuzz: no layouts/Trunel.xsd in the build folder %s\n",
                     program.c_str());
        std::abort();
    }
    zentor::Prefs::writeString(zentor::SettingsKeys::Application_baseDir_x64, program);

    static zentor::WrapperModuleMaker adapters;
    static zentor::VoiceDocumentCloner cloner;
    zentor::PatchServices services = zentor::getPatchServices();
    services.adapters = &adapters;
    zentor::setPatchServices(services);
    zentor::VoiceCloner::install(&cloner);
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
