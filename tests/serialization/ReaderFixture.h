#pragma once
// The patch reader under test: the real factory front over a built-in
// factory that knows a few test types and the sample map (everything else
// becomes a placeholder), a maker of fake DSP adapters and polyphonic
// modules, and helpers that write documents and apply the renames that a
// load queues.

#include "PatchFixture.h"

#include "factory/FactoryEnvironment.h"
#include "model/parameters/LateParameters.h"
#include "serialization/VoiceDocumentCloner.h"
#include "serialization/WrapperModuleMaker.h"

#include "support/BuiltinOnlyEnvironment.h"
#include <memory>
#include <string>
#include <vector>

namespace zentor::test
{

// PatchModule with two file-path parameters: 4 "File" (asked for when
// missing) and 5 "Sample" (a media-pool file, never asked for).
class FileModule : public PatchModule
{
public:
    FileModule();
};

// A module that applies its saved parameter state late.
class LateModule : public PatchModule, public LateParameters
{
public:
    LateModule();
};

// Cannot run while the instance processes offline.
class OnlineModule : public PatchModule
{
public:
    OnlineModule();
};

// Declares that it reserves 300 MiB when made, and reserves nothing.
class ReservingModule : public PatchModule
{
public:
    static constexpr uint64_t kReservedBytes = uint64_t(300) << 20;
    ReservingModule();
};

// Fills 4 MiB when made, and declares nothing.
class TouchingModule : public PatchModule
{
public:
    TouchingModule();
    std::vector<unsigned char> block;
};

class ReaderEnvironment : public BuiltinOnlyEnvironment
{
public:
    bool isOfflineInstance(TrunelContext* context) override { return context == offlineInstance; }
    std::unique_ptr<BasicTrunelsFactory> makeBuiltinFactory() override;

    TrunelContext* offlineInstance = nullptr;
};

class FakeAdapterMaker : public PatchAdapterMaker
{
public:
    Trunel* makeDSPAdapter(TrunelContext* context, TrunelGroup* group, const DSPInfo& settings, bool resample,
                           double multiplier) override;
    Trunel* makePolyphonic(TrunelContext* context, TrunelGroup* group, uint32_t voices) override;

    std::vector<FakeDSPAdapter*> adapters;
    std::vector<FakePolyphonic*> polyphonics;
};

// Records what the reader asks of the running instance.
class ReaderInstance : public FakeInstance
{
public:
    void setOffline(TrunelContext&, bool on) override
    {
        offline = on;
        offlineCalls.push_back(on);
    }
    bool isPlaying(TrunelContext&) override { return playing; }
    std::vector<bool> offlineCalls;
    bool playing = false;
};

class ReaderTest : public PatchTest
{
protected:
    ReaderTest();
    ~ReaderTest() override;

    // A document that the parser reads without validation (it starts with a
    // DOCTYPE): a BoardLayout element around the body.
    std::string oldDocument(const std::string& body, const std::string& attributes = "") const;
    // A root group element with id UID_R around the body.
    std::string rootGroup(const std::string& body, const std::string& attributes = "") const;
    std::string write(const std::string& name, const std::string& content);
    // Loads the file with a fresh serializer; the root stays alive in `loaded`.
    TrunelGroup* load(const std::string& path, bool whole = true, std::vector<Trunel*>* editors = nullptr,
                      bool recordEditorStates = true);
    // Loads a document body inside a root group (old-document form).
    TrunelGroup* loadBody(const std::string& body, const std::string& groupAttributes = "");
    // Renames queued to the context, applied as the instance does on idle.
    void applyRenames();

    ReaderEnvironment environment;
    FakeAdapterMaker adapterMaker;
    ReaderInstance readerInstance;
    std::vector<std::unique_ptr<GroupHandle>> loaded;
    // The reading state of the last load.
    std::map<std::string, std::string> lastIdMap;
    LogCapture log;
};

// The reader with the program's real DSP adapters and polyphonic modules,
// whose voices are cloned through a voice document.
class RealWrappersReaderTest : public ReaderTest
{
protected:
    RealWrappersReaderTest()
    {
        PatchServices services = getPatchServices();
        services.adapters = &maker;
        setPatchServices(services);
        VoiceCloner::install(&cloner);
    }
    ~RealWrappersReaderTest() override { VoiceCloner::install(nullptr); }

    WrapperModuleMaker maker;
    VoiceDocumentCloner cloner;
};

} // namespace zentor::test
