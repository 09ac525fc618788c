// Loading and tearing down 100 VST 3 modules of the mapping bundle (one
// event bus of 16 channels, 64 parameters, 8 programs) against the same
// plug-in calls made directly, in the same order, in the same run: what
// the module adds is its guard around each call, its channels, parameters,
// maps and log lines. The library stays held by one more user throughout,
// so neither side loads it. Counters are medians: "ms_per_100",
// "direct_ms_per_100" and "ratio_to_direct".

#include "engine_records/DSPInfo.h"
#include "platform/library/SharedLibrary.h"
#include "plugins/vst3/FUID.h"
#include "plugins/vst3/TrunelVST3.h"
#include "plugins/vst3/VST3Host.h"
#include "plugins/vst3/VST3Library.h"
#include "support/NullContext.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

namespace
{

using namespace zentor;
using namespace zentor::vst3;

constexpr int kModules = 100;
// Both sides create this class: the modules take the string as it stands, while loadDirectly
// parses it into a FUID first.
const char kClass[] = "{54524E4C-4D4F-4433-434F-4D5030303031}";

double median(std::vector<double> values)
{
    // The vector comes in by value, so sorting leaves the caller's samples in iteration order. It
    // must not be empty. With the 11 iterations registered below, index 11 / 2 = 5 is the sixth
    // smallest, the exact middle; an even count would give the upper of the two middle values.
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

template <typename Work> double secondsOf(Work&& work)
{
    const auto begin = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

// A component handler that accepts each edit and does nothing with it. Its reference count is a
// constant 1, so no release can delete it: the caller owns it, and it must outlive each controller
// it is set on.
class Handler : public IComponentHandler
{
public:
    tresult queryInterface(const TUID, void** obj) override
    {
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 addRef() override { return 1; }
    uint32 release() override { return 1; }
    tresult beginEdit(ParamID) override { return kResultOk; }
    tresult performEdit(ParamID, ParamValue) override { return kResultOk; }
    tresult endEdit(ParamID) override { return kResultOk; }
    tresult restartComponent(int32) override { return kResultOk; }
};

// Asks an object for another of its interfaces, giving null when it refuses. A successful query
// adds a reference, so each non-null result needs its own release.
template <class Face> Face* query(FUnknown* object)
{
    void* face = nullptr;
    return object->queryInterface(Face::iid.bytes, &face) == kResultOk ? static_cast<Face*>(face) : nullptr;
}

// The plug-in calls of one module's load and teardown, without the module.
int64_t loadDirectly(IPluginFactory* factory, Handler& handler)
{
    // Gathers values the calls hand back. The caller passes the total to DoNotOptimize, which
    // keeps the results in use.
    int64_t sum = 0;
    FUID classId;
    classId.fromRegistryString(kClass);
    void* made = nullptr;
    factory->createInstance(classId.toTUID(), IComponent::iid.bytes, &made);
    // createInstance was asked for the IComponent interface, so the untyped pointer already points
    // to that face and a static_cast is enough. The same holds for the controller below.
    auto* component = static_cast<IComponent*>(made);
    auto* processor = query<IAudioProcessor>(component);
    FUnknown* context = VST3Host::instance().context();
    component->initialize(context);
    TUID controllerId = {};
    // The component names its controller's class, so the controller can only be created after this
    // call.
    component->getControllerClassId(controllerId);
    made = nullptr;
    factory->createInstance(controllerId, IEditController::iid.bytes, &made);
    auto* controller = static_cast<IEditController*>(made);
    controller->initialize(context);
    controller->setComponentHandler(&handler);
    auto* mapping = query<IMidiMapping>(controller);
    auto* units = query<IUnitInfo>(controller);
    // Visits four groups of buses: audio in, audio out, event in, event out. Each bus is activated
    // while the component is still inactive, ahead of setupProcessing and setActive.
    for (MediaType type : {kAudio, kEvent})
        for (BusDirection direction : {kInput, kOutput})
        {
            const int32 buses = component->getBusCount(type, direction);
            for (int32 i = 0; i < buses; ++i)
            {
                BusInfo info{};
                component->getBusInfo(type, direction, i, info);
                component->activateBus(type, direction, i, 1);
                sum += info.channelCount;
            }
        }
    // The block of 128 and the rate of 48000 match the DSPInfo the modules are initialised with;
    // change them together, or the two sides prepare for different work.
    ProcessSetup setup{kRealtime, kSample32, 128, 48000.0};
    processor->setupProcessing(setup);
    // The latency is read between activation and deactivation, as a plug-in may settle it only
    // once it is active.
    component->setActive(1);
    sum += processor->getLatencySamples();
    component->setActive(0);
    auto* processorPoint = query<IConnectionPoint>(processor);
    auto* controllerPoint = query<IConnectionPoint>(controller);
    // The two halves are connected in both directions, since each connect call tells just one side
    // about its peer.
    processorPoint->connect(controllerPoint);
    controllerPoint->connect(processorPoint);
    processor->canProcessSampleSize(kSample32);
    const int32 parameters = controller->getParameterCount();
    const int32 unitCount = units->getUnitCount();
    for (int32 i = 0; i < unitCount; ++i)
    {
        UnitInfo unit{};
        units->getUnitInfo(i, unit);
    }
    for (int32 i = 0; i < parameters; ++i)
    {
        ParameterInfo info{};
        controller->getParameterInfo(i, info);
        sum += info.id;
    }
    BusInfo events{};
    component->getBusInfo(kEvent, kInput, 0, events);
    // 16 channels times 130 numbers make 2080 queries: controllers 0 to 127, then 128 for
    // aftertouch and 129 for pitch bend, which VST 3 numbers after the MIDI controllers. Numbers
    // without an assignment return another result and add nothing.
    for (int16 channel = 0; channel < 16; ++channel)
        for (int16 number = 0; number < 130; ++number)
        {
            ParamID id = 0;
            if (mapping->getMidiControllerAssignment(0, channel, number, id) == kResultOk)
                sum += id;
        }
    UnitInfo first{};
    units->getUnitInfo(0, first);
    const int32 lists = units->getProgramListCount();
    for (int32 l = 0; l < lists; ++l)
    {
        ProgramListInfo list{};
        units->getProgramListInfo(l, list);
        // Program names are asked for by the list's id, not by its index l; the two need not be
        // equal.
        for (int32 k = 0; k < list.programCount; ++k)
        {
            String128 name = {};
            units->getProgramName(list.id, k, name);
        }
    }
    for (int32 channel = 0; channel < 16; ++channel)
    {
        UnitID unit = 0;
        units->getUnitByBus(kEvent, kInput, 0, channel, unit);
    }
    // Teardown mirrors the setup: the halves are disconnected while both still exist, and only
    // then are references dropped.
    processorPoint->disconnect(controllerPoint);
    controllerPoint->disconnect(processorPoint);
    // Seven references are given back in all: five from query, and the controller and component
    // from createInstance. A new query above needs its release here, or the plug-in object
    // outlives the call.
    processorPoint->release();
    controllerPoint->release();
    units->release();
    mapping->release();
    processor->release();
    // The controller lets go of the handler before it is terminated, so it keeps no pointer to an
    // object it does not own.
    controller->setComponentHandler(nullptr);
    controller->terminate();
    component->terminate();
    controller->release();
    component->release();
    return sum;
}

void loadAndDestroy100Modules(benchmark::State& state)
{
    const std::string path = TRUNEL_VST3_MAPPING_BUNDLE;
    bool initFailed = false;
    platform::SharedLibrary* library = loadVST3Library(path, initFailed);
    // A failed load and a missing factory both end as a null factory, so one branch handles both;
    // the library is released there only if it was obtained.
    IPluginFactory* factory = library ? getPluginFactory(*library, path) : nullptr;
    if (!factory)
    {
        if (library)
            releaseVST3Library(path, initFailed);
        state.SkipWithError("the mapping bundle does not load");
        return;
    }
    DSPInfo dsp(48000, 128, 512, 2, 0, false);
    test::NullContext context(&dsp);
    Handler handler;
    std::vector<double> moduleTimes, directTimes, ratios;
    for (auto _ : state)
    {
        const double moduleTime = secondsOf(
            [&]
            {
                // All 100 modules are alive together until the clear, which is inside the timed
                // work so that teardown counts too. The direct side finishes each load and
                // teardown before the next.
                std::vector<std::unique_ptr<TrunelVST3>> modules;
                for (int i = 0; i < kModules; ++i)
                {
                    modules.push_back(std::make_unique<TrunelVST3>(kClass, "Mapping", "Test Vendor", path));
                    modules.back()->setContext(&context);
                    benchmark::DoNotOptimize(modules.back()->init(&context, &dsp));
                }
                modules.clear();
            });
        const double directTime = secondsOf(
            [&]
            {
                for (int i = 0; i < kModules; ++i)
                    benchmark::DoNotOptimize(loadDirectly(factory, handler));
            });
        moduleTimes.push_back(moduleTime);
        directTimes.push_back(directTime);
        // The ratio is taken within one iteration, where both sides ran back to back. The median
        // of these ratios need not equal the ratio of the two medians.
        ratios.push_back(moduleTime / directTime);
    }
    // Seconds become milliseconds: a median of 0.012 s is reported as 12.
    state.counters["ms_per_100"] = median(moduleTimes) * 1e3;
    state.counters["direct_ms_per_100"] = median(directTimes) * 1e3;
    state.counters["ratio_to_direct"] = median(ratios);
    releaseVST3Library(path, false);
}

} // namespace

// Target: ratio_to_direct at most 2.
BENCHMARK(loadAndDestroy100Modules)->Unit(benchmark::kMillisecond)->Iterations(11)->UseRealTime();
