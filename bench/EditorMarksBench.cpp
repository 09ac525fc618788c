// A module's setter with an open editor's change marks against the same
// setter without an editor, in the same run.
//
// One module with 64 number parameters; each stretch sets every parameter
// 100 times through setParameterDouble, once with no editor and once with an
// editor's change marks open, as the program's window opens them. Counters (medians over 50 stretches):
// "ns_per_set" without an editor, "editor_ns_per_set" with one and
// "ratio_to_plain" (expected at most 1.5).

#include "model/module/Trunel.h"
#include "model/parameters/Parameter.h"
#include "model/parameters/ParameterChangeMarks.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

namespace
{

using namespace zentor;

constexpr int kParameters = 64;
constexpr int kRounds = 100;
constexpr int kStretches = 50;

class MarkedModule : public Trunel
{
public:
    MarkedModule()
    {
        for (int id = 0; id < kParameters; ++id)
            adoptParameter(std::make_unique<Parameter>(this, id, "P", 0.0, GuiType::Slider, true,
                                                       std::string(), uint16_t(2), 0.0, 1.0, 0.1,
                                                       DisplayCurve::Linear, std::string("0")));
    }
    void process() override {}
};

double stretchNs(MarkedModule& module, std::vector<Parameter*>& parameters, ParameterChangeMarks* marks)
{
    const auto start = std::chrono::steady_clock::now();
    for (int round = 0; round < kRounds; ++round)
        for (Parameter* parameter : parameters)
            module.setParameterDouble(parameter, round * 0.01);
    const auto end = std::chrono::steady_clock::now();
    if (marks)
    {
        std::vector<int32_t> drained;
        marks->drain(drained);
    }
    return std::chrono::duration<double, std::nano>(end - start).count() / (kRounds * kParameters);
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void BM_SetterWithEditorMarks(benchmark::State& state)
{
    MarkedModule module;
    std::vector<Parameter*> parameters;
    for (int id = 0; id < kParameters; ++id)
        parameters.push_back(module.getParameter(id));
    std::vector<double> plain;
    std::vector<double> marked;
    for (auto _ : state)
    {
        plain.clear();
        marked.clear();
        for (int i = 0; i < kStretches; ++i)
        {
            plain.push_back(stretchNs(module, parameters, nullptr));
            ParameterChangeMarks* marks = module.openEditorMarks(-16, kParameters + 64);
            marked.push_back(stretchNs(module, parameters, marks));
            module.closeEditorMarks();
        }
    }
    const double without = median(plain);
    const double with = median(marked);
    state.counters["ns_per_set"] = without;
    state.counters["editor_ns_per_set"] = with;
    state.counters["ratio_to_plain"] = with / without;
}

BENCHMARK(BM_SetterWithEditorMarks)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
