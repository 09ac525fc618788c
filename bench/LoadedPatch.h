#pragma once
// Patches as the program plays them: written as a patch document, read by
// the patch reader into a running instance and run one block at a time with
// the offline timer's cycle (the calls of OfflineTimer::runPass).
//
// The documents end in a two-channel terminal ("com.zentor.DummyTerminal"),
// which gathers its inputs from the instance's post-block list as a patch
// without a device output is processed:
//   - chainDocument: a noise source and `modules` modules of one type in a
//     chain, each cabled on channel 0 to the one before, the last one into
//     the terminal;
//   - sineDocument: `oscillators` sine oscillators, each fed by a frequency
//     constant of its own, one amplitude constant shared by all, all cabled
//     into the terminal.
// The module named kLastName in either document is the one whose output 0
// reaches the terminal (the last of the chain, the last oscillator).
//
// kMonoGainType names a 1-in-1-out gain of 1 that registerMonoGain lists in
// the factory front, for chains of the cheapest module that computes.

#include "engine_records/DSPInfo.h"
#include "model/module/Trunel.h"

#include <cstdint>
#include <memory>
#include <string>

namespace zentor
{
class GroupHandle;
class ParserLibrary;
class Trunel;
class TrunelGroup;
class TrunelInstance;
} // namespace zentor

namespace zentor::bench
{

constexpr const char* kLastName = "Last";
constexpr const char* kMonoGainType = "com.zentor.bench.MonoGain";

// A 1-in-1-out gain of 1: the cheapest module that computes something, and
// a long chain of it keeps its signal.
class MonoGain : public Trunel
{
public:
    MonoGain()
    {
        setTypeName("Mono Gain");
        setChannelCount(ChannelDirectionInput, ChannelKindAudio, 1);
        setChannelCount(ChannelDirectionOutput, ChannelKindAudio, 1);
        setWritesOutputsEveryBlock();
    }
    void process() override
    {
        const float* in = getSampleIn(0);
        float* out = getSampleOut(0);
        for (uint32_t i = 0, n = getDSPInfo()->blockSize; i < n; ++i)
            out[i] = in[i] * gain;
    }

private:
    float gain = 1.0f;
};

std::string chainDocument(int modules, const std::string& type);
std::string sineDocument(int oscillators);

// Writes the text to a file of the given name in the temporary folder
// (named after the process); returns its path.
std::string writeDocument(const std::string& name, const std::string& text);

// Lists kMonoGainType in the factory front; once per process is enough,
// more calls change nothing.
void registerMonoGain();

// One running instance at the given block size, with the factory front and
// the reader's library; the patch it loads is its own until it ends.
class LoadedPatch
{
public:
    explicit LoadedPatch(uint32_t blockSize);
    ~LoadedPatch();
    LoadedPatch(const LoadedPatch&) = delete;
    LoadedPatch& operator=(const LoadedPatch&) = delete;

    // Reads the document as opening it does (its root initialised with the
    // instance's settings) and starts it; false when nothing was read.
    bool load(const std::string& path);
    // Ends the patch read last.
    void close();

    // One block of the offline timer's cycle.
    void cycle();

    TrunelInstance& getInstance() { return *instance; }
    TrunelGroup* getRoot() const;
    // The module of the root of that display name, null when none has it.
    Trunel* find(const std::string& name) const;
    uint32_t getBlockSize() const { return blockSize; }

private:
    uint32_t blockSize;
    std::unique_ptr<ParserLibrary> library;
    std::unique_ptr<TrunelInstance> instance;
    std::unique_ptr<GroupHandle> patch;
};

} // namespace zentor::bench
