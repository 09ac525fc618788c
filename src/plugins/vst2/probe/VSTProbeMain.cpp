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

void send(char kind, const std::string& payload)
{
    const std::string frame = encodeProbeFrame(kind, payload);
    platform::writeChildReport(frame.data(), frame.size());
}

// The log's stream: what the log writes goes to the parent as log text,
// one frame per flush.
class ReportBuffer : public std::streambuf
{
protected:
    int_type overflow(int_type c) override
    {
        if (!traits_type::eq_int_type(c, traits_type::eof()))
            pending.push_back(traits_type::to_char_type(c));
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char* text, std::streamsize count) override
    {
        pending.append(text, size_t(count));
        return count;
    }
    int sync() override
    {
        if (!pending.empty())
            send('T', pending);
        pending.clear();
        return 0;
    }

private:
    std::string pending;
};

class StageReporter : public VSTProbeStageListener
{
public:
    void stageReached(VSTProbeStage stage) override
    {
        std::cout.flush();
        send('S', std::string(1, char(stage)));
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
    ReportBuffer buffer;
    std::cout.rdbuf(&buffer);
    StageReporter stages;
    std::vector<VSTCacheEntry> records;
    try
    {
        probeVSTLibrary(arguments[0], arguments[1], records, &stages);
    }
    catch (const VSTLoadingException& failure)
    {
        send('X', std::string("v") + failure.what());
        records.clear();
    }
    catch (const std::exception& failure)
    {
        send('X', std::string("s") + failure.what());
        records.clear();
    }
    catch (...)
    {
        send('X', "u");
        records.clear();
    }
    std::cout.flush();
    for (const VSTCacheEntry& record : records)
        send('R', formatCacheLine(record));
    send('S', std::string(1, char(VSTProbeStage::Done)));
    // The plug-in's code may still hang on to this process: leave at once.
    _exit(0);
}
