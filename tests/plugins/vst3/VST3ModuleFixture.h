#pragma once
// A module of a test bundle with its DSP settings and context, the journal
// the bundles write, and log line counts.

#include "VST3TestBundles.h"
#include "engine_records/DSPInfo.h"
#include "plugins/vst3/TrunelVST3.h"
#include "support/LogCapture.h"
#include "support/RecordingContext.h"
#include "support/TempFolder.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace zentor::test
{

// The class the module bundles offer, in registry text.
inline const char kModuleClass[] = "{54524E4C-4D4F-4433-434F-4D5030303031}";

// The journal the bundles append their lifecycle calls to.
class ModuleJournal
{
public:
    ModuleJournal() : variable("TRUNEL_VST3_TEST_JOURNAL", folder.path() + "/journal") {}
    std::vector<std::string> lines() const
    {
        std::vector<std::string> out;
        std::ifstream in(folder.path() + "/journal");
        for (std::string line; std::getline(in, line);)
            out.push_back(line);
        return out;
    }
    size_t count(const std::string& line) const
    {
        const std::vector<std::string> all = lines();
        return size_t(std::count(all.begin(), all.end(), line));
    }
    // The position of the first line, or -1.
    int position(const std::string& line) const
    {
        const std::vector<std::string> all = lines();
        auto found = std::find(all.begin(), all.end(), line);
        return found == all.end() ? -1 : int(found - all.begin());
    }
    void append(const std::string& line) const
    {
        std::ofstream(folder.path() + "/journal", std::ios::app) << line << "\n";
    }
    void clear() const { std::ofstream(folder.path() + "/journal", std::ios::trunc); }

private:
    TempFolder folder;
    ScopedEnv variable;
};

inline size_t moduleErrorLines(const LogCapture& log, const std::string& text)
{
    size_t found = 0;
    for (const std::string& line : log.lines())
        if (line.rfind("E:", 0) == 0 && line.find(text) != std::string::npos)
            ++found;
    return found;
}

inline size_t moduleFaultLines(const LogCapture& log)
{
    return moduleErrorLines(log, " faulted (") + moduleErrorLines(log, " threw");
}

// A module of a bundle with the DSP settings and context it loads into.
struct Module3
{
    explicit Module3(const std::string& shape, const std::string& path = "",
                     const std::string& vendor = "Test Vendor")
        : dsp(48000, 128, 512, 2, 0, false), context(&dsp),
          module(std::make_unique<TrunelVST3>(kModuleClass, shape, vendor,
                                              path.empty() ? testBundlePath(shape) : path))
    {
        module->setContext(&context);
    }
    bool init() { return module->init(&context, &dsp); }
    std::string outputName(int32_t index) const { return module->getChannelList(1)[size_t(index)].name; }
    DSPInfo dsp;
    RecordingContext context;
    std::unique_ptr<TrunelVST3> module;
};

} // namespace zentor::test
