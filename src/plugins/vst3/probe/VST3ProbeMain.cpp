// The VST 3 probe program: probes one library in a process of its own and
// reports to the program that started it (the VST 3 factory's scan) on the
// child report descriptor: its stages, its log text, its records and a
// failure it caught. A plug-in that crashes or hangs takes only this
// process with it; the parent tells which stage it was in. No threads, no
// toolkit.
//
//   trunel-vst3-probe <library path>

#include "foundation/Log.h"
#include "platform/process/ChildRunner.h"
#include "plugins/vst2/VSTProbeReport.h"
#include "plugins/vst3/VST3CacheFile.h"
#include "plugins/vst3/VST3Probe.h"

#include <unistd.h>

#include <iostream>
#include <streambuf>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
// Faults are the fault guard's and the parent's business; leaks of the
// plug-ins are not ours.
extern "C" __attribute__((used)) const char* __asan_default_options()
{
    return "detect_leaks=0:allow_user_segv_handler=1:handle_segv=0:handle_sigbus=0:handle_sigfpe=0:"
           "handle_sigill=0:handle_abort=0";
}
#endif

namespace
{

using namespace zentor;

class StageReporter : public VST3ProbeStageListener
{
public:
    void stageReached(VST3ProbeStage stage) override
    {
        std::cout.flush();
        sendProbeFrame('S', std::string(1, char(stage)));
    }
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: trunel-vst3-probe <library path>\n";
        return 2;
    }
    ProbeLogBuffer buffer;
    std::cout.rdbuf(&buffer);
    std::cerr.rdbuf(&buffer);
    StageReporter stages;
    std::vector<VST3ClassRecord> records;
    try
    {
        probeVST3Library(argv[1], records, &stages);
    }
    catch (const VST3LoadingException& failure)
    {
        sendProbeFrame('X', std::string("v") + failure.what());
        records.clear();
    }
    catch (const std::exception& failure)
    {
        sendProbeFrame('X', std::string("s") + failure.what());
        records.clear();
    }
    catch (const VST3ProbeFault& failure)
    {
        sendProbeFrame('X', "u" + failure.reason);
        records.clear();
    }
    catch (...)
    {
        sendProbeFrame('X', "u");
        records.clear();
    }
    std::cout.flush();
    for (const VST3ClassRecord& record : records)
        sendProbeFrame('R', formatVST3RecordLine(record));
    sendProbeFrame('S', std::string(1, char(VST3ProbeStage::Done)));
    // The plug-in's code may still hang on to this process: leave at once.
    _exit(0);
}
