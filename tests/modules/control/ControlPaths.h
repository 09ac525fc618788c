#pragma once
// Renders a control module on the block path (blocks of 4 and of 64
// frames) and on the value path from the same input samples, so each table
// of cases runs through all three.

#include "engine_records/InstanceEvent.h"
#include "model/module/Trunel.h"
#include "support/ModuleBench.h"
#include "support/RecordingContext.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace zentor::test
{

enum class Path
{
    Block4,
    Block64,
    Values
};

inline const char* pathName(Path path)
{
    return path == Path::Block4 ? "blocks of 4" : path == Path::Block64 ? "blocks of 64" : "values";
}

constexpr Path allPaths[] = {Path::Block4, Path::Block64, Path::Values};

struct Render
{
    std::string type;
    std::vector<std::pair<int32_t, double>> parameters;
    // Per input, the samples played from frame 0 (then zeros); an empty
    // list leaves that input unconnected.
    std::vector<std::vector<float>> inputs;
    uint64_t frames = 0;
    int sampleRate = 44100;
};

// The outputs (all of them, by output index) over the first `frames` frames.
inline std::vector<std::vector<float>> render(const Render& r, Path path)
{
    ModuleBench bench(r.sampleRate, path == Path::Block4 ? 4 : 64);
    Trunel& module = bench.create(r.type);
    for (const auto& [id, value] : r.parameters)
        bench.setParameter(id, value);
    for (size_t input = 0; input < r.inputs.size(); ++input)
        if (!r.inputs[input].empty())
            bench.setAudioSamples(int(input), r.inputs[input]);
    if (path == Path::Values)
        bench.runValues(r.frames);
    else
        bench.runFrames(r.frames);
    std::vector<std::vector<float>> outputs;
    const size_t count = module.getChannelList(ChannelDirectionOutput).size();
    for (size_t k = 0; k < count; ++k)
    {
        std::vector<float> out = bench.output(int(k));
        out.resize(r.frames);
        outputs.push_back(std::move(out));
    }
    return outputs;
}

// A module outside the bench, in a context that keeps the texts of what it
// posts: renames are seen as they are queued and applied on "GUI idle".
template <class M> class DirectModule
{
public:
    DirectModule() : dsp(48000, 64, 512, 2, 0, false), context(&dsp), module(std::make_unique<M>())
    {
        module->init(&context, &dsp);
    }

    M& operator*() { return *module; }
    M* operator->() { return module.get(); }

    // Sets a parameter and fires its update, as an editor does.
    void set(int32_t id, double value)
    {
        Parameter* parameter = module->getParameter(id);
        module->setParameterDouble(parameter, value);
        module->fireParameterUpdate(parameter, true);
    }
    // The renames queued since the last call, applied in order as GUI idle does.
    std::vector<std::string> idle()
    {
        std::vector<std::string> names;
        for (const InstanceEvent& event : context.takeEvents())
            if (event.kind == InstanceEventRenameTrunel && event.getTrunelId() == module->getUID())
            {
                names.emplace_back(event.getText());
                module->applyName(names.back());
            }
        return names;
    }

    DSPInfo dsp;
    RecordingContext context;
    std::unique_ptr<M> module;
};

} // namespace zentor::test
