// The probe program: probes one VST 2 library in a process of its own and
// reports to the program that started it (the factory's scan) on the child
// report descriptor: its stages, its log text, its records and a failure
// it caught. A plug-in that crashes or hangs takes only this process with
// it; the parent tells which stage it was in. No threads, no toolkit.
//
//   trunel-vst-probe [--trace] <plug-in folder> <library path>

#include "foundation/Log.h"
#include "platform/process/ChildRunner.h"
#include "plugins/vst2/TrunelVST.h"
#include "plugins/vst2/VSTCacheFile.h"
#include "plugins/vst2/VSTProbe.h"
#include "plugins/vst2/VSTProbeReport.h"

#include <unistd.h>

#include <cstring>
#include <iostream>
#include <streambuf>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
// Faults are the parent's business: they end this process by their signal.
// Leaks of the plug-ins are not ours.
extern "C" __attribute__((used)) const char* __asan_default_options()
{
    return "detect_leaks=0:handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0";
}
#endif

namespace
{

using namespace zentor;

class StageReporter : public VSTProbeStageListener
{
public:
    void stageReached(VSTProbeStage stage) override
    {
        std::cout.flush();
        sendProbeFrame('S', std::string(1, char(stage)));
    }
};

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> arguments(argv + 1, argv + argc);
    if (!arguments.empty() && arguments.front() == "--trace")
    {
        setVSTTrace(true);
        arguments.erase(arguments.begin());
    }
    if (arguments.size() != 2)
    {
        std::cerr << "usage: trunel-vst-probe [--trace] <plug-in folder> <library path>\n";
        return 2;
    }
    ProbeLogBuffer buffer;
    std::cout.rdbuf(&buffer);
    StageReporter stages;
    std::vector<VSTCacheEntry> records;
    try
    {
        probeVSTLibrary(arguments[0], arguments[1], records, &stages);
    }
    catch (const VSTLoadingException& failure)
    {
        sendProbeFrame('X', std::string("v") + failure.what());
        records.clear();
    }
    catch (const std::exception& failure)
    {
        sendProbeFrame('X', std::string("s") + failure.what());
        records.clear();
    }
    catch (...)
    {
        sendProbeFrame('X', "u");
        records.clear();
    }
    std::cout.flush();
    for (const VSTCacheEntry& record : records)
        sendProbeFrame('R', formatCacheLine(record));
    sendProbeFrame('S', std::string(1, char(VSTProbeStage::Done)));
    // The plug-in's code may still hang on to this process: leave at once.
    _exit(0);
}
