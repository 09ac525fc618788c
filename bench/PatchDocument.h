#pragma once
// Patch documents for the benchmarks: the setting the patch reader needs as
// the program has it before a document opens, a patch built and saved
// through the patch writer, and work run in a child process of its own (a
// fresh heap, its own peak resident size). TRUNEL_BENCH_LOG set keeps the
// log of the modules and the reader in the output.

#include "engine_records/DSPInfo.h"
#include "factory/Factory.h"
#include "foundation/LookupTables.h"
#include "foundation/Prefs.h"
#include "model/groups/TrunelGroup.h"
#include "model/module/Trunel.h"
#include "model/parameters/Parameter.h"
#include "serialization/ParserLibrary.h"
#include "serialization/XMLSerializer.h"
#include "support/NullContext.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace zentor::bench
{

// One line of /proc/self/status ("VmRSS", "VmHWM"), in bytes.
inline double statusBytes(const char* key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const size_t length = std::strlen(key);
    while (std::getline(status, line))
        if (line.compare(0, length, key) == 0 && line.size() > length && line[length] == ':')
            return std::stod(line.substr(length + 1)) * 1024.0;
    return 0.0;
}

// Sets the peak resident size back to the present one.
inline void resetPeakResident()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
}

// A stream buffer that drops what is written to it: the log of a big load
// is not kept in memory, as the program's log goes to its file.
class DiscardingBuffer : public std::streambuf
{
protected:
    int_type overflow(int_type c) override { return traits_type::not_eof(c); }
    std::streamsize xsputn(const char*, std::streamsize count) override { return count; }
};

// What the patch reader needs, as the program has it before a document
// opens: the settings (in a folder of their own, removed at the end) naming
// the source tree as the program's folder, where the schema is.
struct ReaderSetting
{
    ReaderSetting(int sampleRate, uint32_t blockSize)
        : saved(std::getenv("TRUNEL_BENCH_LOG") ? std::cout.rdbuf() : std::cout.rdbuf(&quiet)),
          settings(makeSettingsFolder()), dsp(sampleRate, blockSize, 512, 2, 0, false), context(&dsp)
    {
        Prefs::open(SettingsLocation{settings + "/user", settings + "/system"});
        Prefs::writeString("Application.baseDir_x64", TRUNEL_BENCH_SOURCE_DIR);
        buildStartupTables();
        Factory::instance();
    }
    ~ReaderSetting()
    {
        Factory::destroy();
        Prefs::open(SettingsLocation{});
        std::error_code ignored;
        std::filesystem::remove_all(settings, ignored);
        std::cout.rdbuf(saved);
    }
    ReaderSetting(const ReaderSetting&) = delete;
    ReaderSetting& operator=(const ReaderSetting&) = delete;

    static std::string makeSettingsFolder()
    {
        char name[] = "/tmp/trunel-bench-settings-XXXXXX";
        const char* made = mkdtemp(name);
        return made ? made : "/tmp/trunel-bench-settings";
    }

    DiscardingBuffer quiet;
    std::streambuf* saved;
    std::string settings;
    ParserLibrary library;
    DSPInfo dsp;
    test::NullContext context;
};

class PatchWriter
{
public:
    explicit PatchWriter(ReaderSetting& setting) : setting(setting)
    {
        auto* group = new TrunelGroup();
        group->applyName("Patch");
        group->init(&setting.context, &setting.dsp);
        root.assign(group);
    }

    Trunel& add(const char* type)
    {
        Trunel* module = Factory::instance().createTrunel(&setting.context, type);
        module->init(&setting.context, &setting.dsp);
        root.get()->addTrunel(module);
        return *module;
    }
    void set(Trunel& module, int32_t parameter, double value)
    {
        Parameter* p = module.getParameter(parameter);
        module.setParameterDouble(p, value);
        module.fireParameterUpdate(p, true);
    }
    void link(Trunel& from, uint32_t output, Trunel& to, uint32_t input)
    {
        root.get()->linkTrunels(TrunelLink{from.getUID(), output, to.getUID(), input}, true);
    }
    bool save(const std::string& path)
    {
        XMLSerializer writer;
        writer.setWholeDocument(true);
        return writer.save(root, path, &setting.context, false);
    }

private:
    ReaderSetting& setting;
    GroupHandle root;
};

// Runs the work in a child process, which writes `count` doubles to the
// pipe; false when the child failed. With TRUNEL_BENCH_IN_PROCESS set the
// work runs in this process (for a heap profiler).
template <class Work> bool inChild(Work&& work, double* values, size_t count)
{
    if (std::getenv("TRUNEL_BENCH_IN_PROCESS"))
        return work(values);
    int ends[2];
    if (pipe(ends) != 0)
        return false;
    std::cout.flush();
    const pid_t child = fork();
    if (child == 0)
    {
        close(ends[0]);
        std::vector<double> result(count, 0.0);
        const bool ok = work(result.data());
        if (ok)
        {
            const ssize_t written = write(ends[1], result.data(), sizeof(double) * count);
            (void)written;
        }
        close(ends[1]);
        _exit(ok ? 0 : 1);
    }
    close(ends[1]);
    size_t got = 0;
    if (child > 0)
    {
        auto* bytes = reinterpret_cast<char*>(values);
        ssize_t n = 0;
        while (got < sizeof(double) * count &&
               (n = read(ends[0], bytes + got, sizeof(double) * count - got)) > 0)
            got += size_t(n);
    }
    close(ends[0]);
    int status = 0;
    if (child > 0)
        waitpid(child, &status, 0);
    return child > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0 && got == sizeof(double) * count;
}

// The root's module that no cable leaves (the patches' last module), or null
// when there is not exactly one.
inline Trunel* findSink(TrunelGroup& root)
{
    std::set<std::string> producers;
    for (const TrunelLink& link : root.getLinks())
        producers.insert(link.sourceId);
    Trunel* sink = nullptr;
    for (const auto& [id, module] : root.getChildren())
        if (!producers.count(id))
        {
            if (sink)
                return nullptr;
            sink = module;
        }
    return sink;
}

// The modules cabled into the module, in cable order.
inline std::vector<Trunel*> producersOf(TrunelGroup& root, const Trunel& module)
{
    std::vector<Trunel*> found;
    for (const TrunelLink& link : root.getLinks())
        if (link.destinationId == module.getUID())
        {
            auto it = root.getChildren().find(link.sourceId);
            if (it != root.getChildren().end())
                found.push_back(it->second);
        }
    return found;
}

} // namespace zentor::bench
