// Every filter module stays finite and bounded whatever its controls hold:
// noise in, each control parameter and control input in turn (and then all
// of them together) at its minimum, its maximum, 0, -1e9, 1e9, NaN and both
// infinities, at three sample rates, on the audio path and the value path.

#include "model/module/Trunel.h"
#include "model/parameters/Parameter.h"
#include "support/ModuleBench.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace zentor::test
{
namespace
{

// Louder than any setting inside the controls' ranges makes noise of 1.
constexpr float kStabilityBound = 1.0e7f;
constexpr double kNyquistMark = -1.0; // an input range whose top is half the rate

float stabilityNoiseAt(uint64_t frame)
{
    uint32_t x = uint32_t(frame) * 2654435761u + 97u;
    x ^= x >> 15;
    x *= 0x2c1b3c6du;
    x ^= x >> 12;
    return float(x & 0xFFFF) / 32767.5f - 1.0f;
}

struct StabilityControl
{
    bool parameter; // else an audio input
    int32_t id;     // parameter id or audio input index
    double nominal; // what it holds while another control is driven
    double minimum = 0.0;
    double maximum = 0.0; // kNyquistMark: half the sample rate
};

struct StabilityModule
{
    const char* type;
    std::vector<StabilityControl> controls;
    bool valuePath;
    const char* zeroes = nullptr; // the FIR's list
};

StabilityControl parameter(int32_t id, double nominal)
{
    return {true, id, nominal};
}

StabilityControl input(int32_t index, double nominal, double minimum, double maximum)
{
    return {false, index, nominal, minimum, maximum};
}

const std::vector<StabilityModule>& stabilityModules()
{
    static const std::vector<StabilityModule> modules = {
        {"com.zentor.BiquadFilter",
         {parameter(0, 0), input(1, 1000, 0, kNyquistMark), input(2, 1, 0, 10), input(3, 6, -96, 96)},
         true},
        {"com.zentor.BasicFilter", {parameter(0, 0), input(1, 1000, 0, kNyquistMark)}, true},
        {"com.zentor.CrossoverFilter", {parameter(0, 0), input(1, 1000, 0, kNyquistMark)}, true},
        {"com.zentor.CombFilter", {parameter(0, 0.9), parameter(1, 0.5), input(1, 5, 0, 1000)}, true},
        {"com.zentor.AllpassFilter", {parameter(0, 0.7), input(1, 5, 0, 1000)}, true},
        {"com.zentor.CombFilter2",
         {parameter(0, 0.9), input(1, 100.5, 0, 65535), input(2, 3000, 0, kNyquistMark)},
         true},
        {"com.zentor.AllpassFilter2", {input(1, 100.5, 0, 65535)}, true},
        {"com.zentor.FIR", {parameter(0, 0), parameter(2, 1)}, false, "0.25,0.5,0.25,-0.1"},
        {"com.zentor.FIRTable",
         {parameter(0, 1), parameter(4095, 0), parameter(1560002, 64), parameter(1560003, 0)},
         false},
        {"com.zentor.BasicMoogVCF", {input(1, 1000, 0, kNyquistMark), input(2, 0.5, 0, 1)}, false},
        {"com.zentor.MoogVCF", {parameter(0, 0.58), parameter(1, 2)}, false},
        {"com.zentor.LadderFilter", {input(1, 1000, 0, kNyquistMark), input(2, 0.5, 0, 1)}, false},
    };
    return modules;
}

// The values each control takes: its range's ends, then the hostile ones.
std::vector<double> stabilityValues(double minimum, double maximum)
{
    const double inf = std::numeric_limits<double>::infinity();
    return {minimum, maximum, 0.0, -1e9, 1e9, std::numeric_limits<double>::quiet_NaN(), inf, -inf};
}

// The types a module has: every choice of its first parameter when that is a
// drop-down type choice, else one.
std::vector<int> stabilityTypes(const std::string& type)
{
    if (type == "com.zentor.BiquadFilter")
        return {0, 1, 2, 3, 4, 5, 6, 7};
    if (type == "com.zentor.BasicFilter")
        return {0, 1, 2, 3, 4, 5};
    if (type == "com.zentor.CrossoverFilter")
        return {0, 1};
    return {-1};
}

struct StabilityResult
{
    size_t samples = 0;
    size_t bad = 0;
    float first = 0.0f;
};

void checkSamples(const std::vector<float>& samples, StabilityResult& result)
{
    for (float v : samples)
    {
        ++result.samples;
        if (!std::isfinite(v) || std::fabs(v) > kStabilityBound)
        {
            if (result.bad++ == 0)
                result.first = v;
        }
    }
}

std::string stabilityControlName(const StabilityModule& module, int driven)
{
    if (driven < 0)
        return "all";
    const StabilityControl& control = module.controls[size_t(driven)];
    return (control.parameter ? "parameter " : "input ") + std::to_string(control.id);
}

// Holds every control at its nominal value, or `value` for `driven` (an
// index into the controls, or -1 for all of them but the type).
void holdControls(ModuleBench& bench, const StabilityModule& module, int type, int driven, double value)
{
    for (size_t c = 0; c < module.controls.size(); ++c)
    {
        const StabilityControl& control = module.controls[c];
        const bool drive = driven < 0 || size_t(driven) == c;
        const bool isType = control.parameter && control.id == 0 && type >= 0;
        double held = drive ? value : control.nominal;
        if (isType)
            held = driven >= 0 && size_t(driven) == c ? value : double(type);
        if (control.parameter)
            bench.setParameter(control.id, held);
        else
            bench.setAudioInput(control.id, float(held));
    }
}

// One module, rate, type and path: every setting in turn on one module, 2048
// frames each (512 on the value path).
void runStability(const StabilityModule& module, int rate, int type, bool valuePath)
{
    ModuleBench bench(rate, 256);
    Trunel& trunel = bench.create(module.type);
    if (module.zeroes)
    {
        bench.setParameterText(1, module.zeroes);
        bench.deliverCommands();
    }
    bench.setAudioInput(0, stabilityNoiseAt);
    for (int driven = -1; driven < int(module.controls.size()); ++driven)
    {
        double minimum = 0.0, maximum = 0.0;
        if (driven >= 0)
        {
            const StabilityControl& control = module.controls[size_t(driven)];
            if (control.parameter)
            {
                Parameter* p = trunel.getParameter(control.id);
                ASSERT_NE(p, nullptr) << module.type << " parameter " << control.id;
                minimum = p->getMin();
                maximum = p->getMax();
            }
            else
            {
                minimum = control.minimum;
                maximum = control.maximum == kNyquistMark ? rate / 2.0 : control.maximum;
            }
        }
        std::vector<double> values = stabilityValues(minimum, maximum);
        if (driven < 0)
            values.erase(values.begin(), values.begin() + 2); // all together: the hostile values
        for (double value : values)
        {
            // Each setting starts from rest, as after a stop: a jump between
            // far-apart settings can ring long in a recursive form.
            bench.stop();
            holdControls(bench, module, type, driven, value);
            bench.start();
            bench.clearOutputs();
            // The value path's pulls cost far more than a frame of a block.
            if (valuePath)
                bench.runValues(512);
            else
                bench.run(8);
            StabilityResult result;
            for (const ChannelEntry& entry : trunel.getChannelList(ChannelDirectionOutput))
                checkSamples(bench.output(entry.index), result);
            EXPECT_GE(result.samples, 512u) << module.type;
            EXPECT_EQ(result.bad, 0u)
                << module.type << " at " << rate << " Hz, type " << type
                << (valuePath ? ", value path" : ", audio path") << ", "
                << stabilityControlName(module, driven) << " = " << value << ": " << result.bad << " of "
                << result.samples << " samples out of bounds, first " << result.first;
        }
    }
    EXPECT_TRUE(bench.realtimeGuard().counts().clean()) << bench.realtimeGuard().describe();
}

TEST(FilterStability, EveryControlAtAnyValueKeepsTheOutputFiniteAndBounded)
{
    for (const StabilityModule& module : stabilityModules())
        for (int rate : {44100, 48000, 96000})
            for (int type : stabilityTypes(module.type))
                for (bool valuePath : {false, true})
                    if (!valuePath || module.valuePath)
                        runStability(module, rate, type, valuePath);
}

} // namespace
} // namespace zentor::test
