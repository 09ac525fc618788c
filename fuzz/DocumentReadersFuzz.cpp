// Feeds arbitrary bytes to the preset readers (TRUNEL_FUZZ_PRESETS: a presets
// file, and the same bytes as a module's compressed presets block) or to the
// catalog readers (TRUNEL_FUZZ_CATALOG: a catalog file and a group file's
// header). The program folder is the build folder, whose "layouts" holds the
// schemas. Run from a build configured with -DTRUNEL_FUZZ=ON and clang:
//   build-fuzz/fuzz/presets_reader_fuzz -max_total_time=20 corpus/ fuzz/presets-seeds/
//   build-fuzz/fuzz/catalog_reader_fuzz -max_total_time=20 corpus/ fuzz/catalog-seeds/
// The sanitized build links the same targets to fuzz/MutatingDriver.cpp.

#include "engine_records/DSPInfo.h"
#include "engine_records/GraphLockOwner.h"
#include "engine_records/TrunelContext.h"
#include "factory/Factory.h"
#include "foundation/Base64.h"
#include "foundation/Prefs.h"
#include "foundation/SettingsKeys.h"
#include "model/module/Trunel.h"
#include "serialization/CatalogSerializer.h"
#include "serialization/DocumentParser.h"
#include "serialization/ParserLibrary.h"
#include "serialization/PresetSerializer.h"

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

// A context that keeps nothing.
class SilentContext : public zentor::TrunelContext, public zentor::GraphLockOwner
{
public:
    // Reports the lock as taken without locking anything, so callers go ahead; GraphUnlock has
    // nothing to undo.
    bool GraphLock() override { return true; }
    void GraphUnlock() override {}
    explicit SilentContext(zentor::DSPInfo* dsp) : dsp(dsp) {}
    void addGuiIdleListener(zentor::GuiIdleListener*) override {}
    void addNonGuiIdleListener(zentor::NonGuiIdleListener*) override {}
    void addFFTSyncListener(zentor::FFTSyncListener*) override {}
    void addPreClockListener(zentor::ClockListener*) override {}
    void addPostClockListener(zentor::ClockListener*) override {}
    // The add methods above drop their listener, so there is never one to remove and each remove
    // answers false.
    bool removeGuiIdleListener(zentor::GuiIdleListener*) override { return false; }
    bool removeNonGuiIdleListener(zentor::NonGuiIdleListener*) override { return false; }
    bool removeFFTSyncListener(zentor::FFTSyncListener*) override { return false; }
    bool removePreClockListener(zentor::ClockListener*) override { return false; }
    bool removePostClockListener(zentor::ClockListener*) override { return false; }
    zentor::SyncSourceManager* getSyncSourceManager() override { return nullptr; }
    zentor::DSPInfo* getDSPInfo() override { return dsp; }
    void pushEvent(int32_t, zentor::InstanceEvent*) override {}

private:
    // Borrowed, not owned: it must outlive the context.
    zentor::DSPInfo* dsp;
};

// Set once by LLVMFuzzerInitialize; each input then overwrites the file at this path.
std::string inputPath;

std::string buildFolder()
{
    char self[4096] = {};
    // readlink writes no terminator, so the string is built from the returned length. A failure or
    // an empty result gives an empty path, which the caller treats as fatal.
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0)
        return std::string();
    std::string path(self, static_cast<size_t>(length));
    // Drops the program's name, then its folder: /work/build-fuzz/fuzz/presets_reader_fuzz becomes
    // /work/build-fuzz.
    for (int up = 0; up < 2; ++up)
        path.erase(path.rfind('/'));
    return path;
}

#ifdef TRUNEL_FUZZ_PRESETS
// The module the presets are read into: one with parameters and presets.
zentor::Trunel& module()
{
    // The statics are built on the first call, in the order they depend on each other, and
    // destroyed in reverse, so the module goes before its context and the context before the DSP
    // record. All inputs share this one module.
    static zentor::DSPInfo dsp(44100, 256, 512, 2, 0, false);
    static SilentContext context(&dsp);
    static std::unique_ptr<zentor::Trunel> made(
        zentor::Factory::instance().createTrunel(&context, "com.zentor.SampleMap"));
    if (!made)
        std::abort();
    return *made;
}

// The bytes as the Presets element of a patch.
void readAsBlock(const uint8_t* data, size_t size)
{
    std::string raw(reinterpret_cast<const char*>(data), size);
    // The terminator becomes part of the packed text and is counted in uSize: a 3-byte input gives
    // uSize 4.
    raw.push_back('\0');
    // compressBound gives the worst-case size, so the output has room for any input. compress then
    // overwrites length with the bytes really used, and only those are encoded.
    uLongf length = compressBound(static_cast<uLong>(raw.size()));
    std::vector<unsigned char> packed(length);
    if (compress(packed.data(), &length, reinterpret_cast<const Bytef*>(raw.data()),
                 static_cast<uLong>(raw.size())) != Z_OK)
        return;
    std::string text;
    // Size and checksum are computed from this very input, so the wrapper stays consistent and
    // only the content inside it varies.
    const int64_t sum = zentor::encodeBase64(packed.data(), length, text);
    const std::string patch = "<Presets uSize=\"" + std::to_string(raw.size()) + "\" checkSum=\"" +
                              std::to_string(sum) + "\">" + text + "</Presets>";
    // A refused document is an ordinary outcome for arbitrary bytes. Any other exception passes
    // through and ends the run, which makes it a finding.
    try
    {
        zentor::DocumentParser parser{zentor::DocumentParser::WithoutValidation{}};
        parser.parseBuffer(patch.data(), patch.size(), "fuzz");
        zentor::PresetSerializer serializer;
        serializer.loadPresetsCompressed(parser.getDocumentElement(), module());
    }
    catch (const zentor::DocumentRefused&)
    {
    }
}
#endif

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // A writable array, because mkdtemp replaces the X characters in place.
    char folder[] = "/tmp/trunel-fuzz-XXXXXX";
    if (mkdtemp(folder) == nullptr)
        std::abort();
    // The home and XDG folders are redirected before the settings are first written below, so
    // lookups through these variables land in the temporary folder.
    setenv("HOME", folder, 1);
    setenv("XDG_CONFIG_HOME", folder, 1);
    setenv("XDG_DATA_HOME", folder, 1);
    inputPath = std::string(folder) + "/input.xml";
    // Without a buffer the streams discard what the readers print. The message below therefore
    // goes through fprintf, which this does not silence.
    std::cout.rdbuf(nullptr);
    std::cerr.rdbuf(nullptr);
    zentor::initializeParserLibrary();
    const std::string program = buildFolder();
    // Stops at once when the schema is not readable, rather than fuzzing without it. The empty
    // path is tested first, as it would otherwise look for /layouts at the root.
    if (program.empty() || access((program + "/layouts/Trunel.xsd").c_str(), R_OK) != 0)
    {
        std::fprintf(stderr, "document_readers_fuzz: no layouts/Trunel.xsd in the build folder %s\n",
                     program.c_str());
        std::abort();
    }
    // The base folder is stored before the factory is first asked for, so it is in place when the
    // factory starts.
    zentor::Prefs::writeString(zentor::SettingsKeys::Application_baseDir_x64, program);
    zentor::Factory::instance();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    {
        // The inner scope closes the stream, which flushes it before the readers open the file by
        // its path. Truncation keeps a short input from ending in the tail of a longer one.
        std::ofstream out(inputPath, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
#ifdef TRUNEL_FUZZ_PRESETS
    zentor::PresetSerializer().loadPresetsFromFile(module(), inputPath);
    readAsBlock(data, size);
#endif
#ifdef TRUNEL_FUZZ_CATALOG
    std::vector<zentor::CatalogEntry> entries;
    try
    {
        // Only CatalogException counts as a normal refusal here; the group reading below runs
        // whether or not this one refused.
        zentor::CatalogSerializer().readCatalogFile(inputPath, entries);
    }
    catch (const zentor::CatalogException&)
    {
    }
    zentor::CatalogSerializer().updateGroupsCache({inputPath}, false, false);
#endif
    return 0;
}
