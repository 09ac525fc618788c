/*
 * Registers the six sync modules and holds the helpers that their sources share. MIDIToSync and
 * SyncCreator call storeTimeSignature from parameterUpdate, which converts choice indices and
 * stores the results with release order. Their ticks begin with startSourceTick and give up when
 * it returns null, then load those values with acquire order.
 */
#include "modules/sync/Sync.h"

#include "engine_records/DSPInfo.h"
#include "factory_binder/BuiltinModuleBinder.h"
#include "model/module/Trunel.h"
#include "modules/sync/MIDIToSync.h"
#include "modules/sync/SyncCreator.h"
#include "modules/sync/SyncExtractor.h"
#include "modules/sync/SyncToDINSync.h"
#include "modules/sync/SyncToMIDI.h"
#include "modules/sync/SyncTransport.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace zentor
{

void bindSyncModules(BuiltinModuleBinder& binder)
{
    binder.bind<SyncTransport>("SyncTransport");
    binder.bind<MIDIToSync>("MIDIToSync");
    binder.bind<SyncToMIDI>("SyncToMIDI");
    binder.bind<SyncToDINSync>("SyncToDINSync");
    binder.bind<SyncCreator>("SyncCreator");
    binder.bind<SyncExtractor>("SyncExtractor");
}

const std::vector<std::string>& numeratorChoices()
{
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const std::vector<std::string> choices = []
    {
        std::vector<std::string> list;
        for (int i = 1; i <= 64; ++i)
            list.push_back(std::to_string(i));
        return list;
    }();
    return choices;
}

const std::vector<std::string>& denominatorChoices()
{
    static const std::vector<std::string> choices = {"1", "2", "4", "8", "16", "32"};
    return choices;
}

int32_t numeratorFromChoice(double index)
{
    // Rounded, then clamped, so an index outside the list lands on its nearest end: 3 gives 4, 70
    // gives 64.
    return std::clamp(int32_t(std::lround(index)), 0, 63) + 1;
}

int32_t denominatorFromChoice(double index)
{
    // The shift must follow the order of denominatorChoices: index 3 gives 8, and indices above 5
    // give 32.
    return int32_t(1) << std::clamp(int32_t(std::lround(index)), 0, 5);
}

void fillHeldValue(float* buffer, float value, uint32_t frames)
{
    // With no frames the last-sample check below would read before the buffer.
    if (frames == 0)
        return;
    // Compares bytes, not numbers: 0.0 and -0.0 count as different, and a NaN matches an identical
    // NaN.
    if (std::memcmp(buffer, &value, sizeof value) == 0 &&
        std::memcmp(buffer + frames - 1, &value, sizeof value) == 0)
        return;
    std::fill(buffer, buffer + frames, value);
}

void storeTimeSignature(const Trunel& module, int32_t id, int32_t numeratorId, int32_t denominatorId,
                        std::atomic<int32_t>& numerator, std::atomic<int32_t>& denominator)
{
    const bool all = id == BuiltinParameter::ChannelsCreated;
    if (all || id == numeratorId)
        numerator.store(numeratorFromChoice(module.getParameterNumber(numeratorId)),
                        std::memory_order_release);
    if (all || id == denominatorId)
        denominator.store(denominatorFromChoice(module.getParameterNumber(denominatorId)),
                          std::memory_order_release);
}

const DSPInfo* startSourceTick(Trunel& module, uint64_t samplePosition)
{
    // Checked before gathering, so a module that is not processing leaves its inputs untouched.
    if (module.getProcessingMode() != ProcessingModeProcess)
        return nullptr;
    const DSPInfo* dsp = module.getDSPInfo();
    if (!dsp)
        return nullptr;
    module.gatherInputs(CycleStamp(samplePosition), true);
    return dsp;
}

} // namespace zentor
