#include "modules/sync/SyncToDINSync.h"

#include "engine_records/DSPInfo.h"
#include "model/parameters/Parameter.h"
#include "modules/sync/Sync.h"

#include <algorithm>
#include <cmath>

namespace zentor
{

namespace
{

// A grid line within a millionth of a sample of a frame falls on that frame,
// so the rounding of the block positions does not move a pulse by one.
constexpr double kFrameTolerance = 1e-6;

int32_t frameOf(double quarterNotes, double perSample, int32_t low, int32_t high)
{
    return std::clamp(int32_t(quarterNotes / perSample + kFrameTolerance), low, high);
}

// Quarter notes per pulse by "Pulse At" index: 4 / n for 1/n.
constexpr double kDivisions[] = {1, 2, 3, 4, 6, 8, 12, 16, 24, 32, 48, 64, 96, 128, 192, 384};

} // namespace

SyncToDINSync::SyncToDINSync()
{
    setTypeName("Sync To DINSync");
    setName("Sync To DINSync");
    addAudioOutputs(2);
    addChoice(ParameterPulseAt, "Pulse At",
              {"1/1", "1/2", "1/3", "1/4", "1/6", "1/8", "1/12", "1/16", "1/24", "1/32", "1/48", "1/64",
               "1/96", "1/128", "1/192", "1/384"})
        .defaultValue(3);
    addNumber(ParameterMaximumLength, "Calculated Maximum Pulse Length")
        .range(0.001, 999999.0)
        .step(1.0)
        .decimals(0)
        .unit("samples")
        .defaultValue(1000.0)
        .control(GuiType::Label);
    getParameter(ParameterMaximumLength)->setSaved(false);
    getParameter(ParameterMaximumLength)->setExposed(false);
    addToggle(ParameterOverride, "Override Pulse Length");
    addNumber(ParameterUserLength, "User-set Pulse Length")
        .range(0.001, 999999.0)
        .step(1.0)
        .decimals(0)
        .unit("samples")
        .defaultValue(1000.0)
        .control(GuiType::Textbox);
    setCapabilityFlags(getCapabilityFlags() | TrunelFlags::FollowsSync);
}

void SyncToDINSync::nameChannels()
{
    nameOutput(0, "Pulse for beat");
    nameOutput(1, "Playing gate");
}

void SyncToDINSync::updatePulsePeriod()
{
    const long index = std::lround(getParameterNumber(ParameterPulseAt));
    if (index >= 0 && index < long(std::size(kDivisions)))
        period.store(4.0 / kDivisions[index], std::memory_order_release);
}

void SyncToDINSync::parameterUpdate(int32_t id, Parameter* parameter)
{
    Trunel::parameterUpdate(id, parameter);
    bool on = false;
    switch (id)
    {
    case ParameterPulseAt:
        updatePulsePeriod();
        break;
    case ParameterOverride:
        if (Parameter* option = getParameter(ParameterOverride))
            option->getValue(on);
        override.store(on, std::memory_order_release);
        updatePulsePeriod();
        break;
    case ParameterUserLength:
        if (override.load(std::memory_order_acquire))
            userLengthSetting.store(int32_t(getParameterNumber(ParameterUserLength)),
                                    std::memory_order_release);
        updatePulsePeriod();
        break;
    case BuiltinParameter::ChannelsCreated:
        if (Parameter* option = getParameter(ParameterOverride))
            option->getValue(on);
        override.store(on, std::memory_order_release);
        userLengthSetting.store(int32_t(getParameterNumber(ParameterUserLength)), std::memory_order_release);
        updatePulsePeriod();
        break;
    default:
        break;
    }
}

bool SyncToDINSync::handleCommand(const std::string& command, const std::string& argument)
{
    if (command == kShowLengthsCommand)
    {
        showPosted.store(false, std::memory_order_release);
        Parameter* maximum = getParameter(ParameterMaximumLength);
        const int32_t shown = shownMaximum.load(std::memory_order_acquire);
        int32_t current = 0;
        if (maximum && maximum->getValue(current) && current != shown)
        {
            setParameterInt(maximum, shown);
            fireParameterUpdate(maximum, true);
        }
        const int32_t clamped = shownUserLength.exchange(-1, std::memory_order_acq_rel);
        if (clamped >= 0)
        {
            Parameter* user = getParameter(ParameterUserLength);
            setParameterInt(user, clamped);
            // The module's own length is clamped already; what it reads next is the shown one.
            userLengthSetting.store(clamped, std::memory_order_release);
        }
        return true;
    }
    return Trunel::handleCommand(command, argument);
}

void SyncToDINSync::requestShow()
{
    if (!showPosted.exchange(true, std::memory_order_acq_rel))
        postCommand(kShowLengthsCommand, "");
}

void SyncToDINSync::process()
{
    const DSPInfo& dsp = *getDSPInfo();
    const int32_t frames = int32_t(dsp.blockSize);
    float* pulse = getSampleOut(0);
    float* gate = getSampleOut(1);
    const TimePosition* record = getSource() ? getPosition() : nullptr;
    if (!record || record->playing != 1)
    {
        fillHeldValue(pulse, 0.0f, uint32_t(frames));
        fillHeldValue(gate, 0.0f, uint32_t(frames));
        return;
    }
    const TimePosition& t = *record;
    const bool overriding = override.load(std::memory_order_acquire);
    const int32_t setting = userLengthSetting.load(std::memory_order_acquire);
    if (setting != seenUserLengthSetting)
    {
        seenUserLengthSetting = setting;
        userLength = setting;
        if (count > userLength)
            count = 0;
    }
    const double cycle = period.load(std::memory_order_acquire);
    const double q = t.tempo / 60.0 * dsp.blockSeconds;
    const double s = q / frames;
    const double hp = cycle * 0.5;

    if (s > 0.0)
    {
        const int32_t m = int32_t(cycle * 0.5 / s);
        if (m != maximumLength)
        {
            if (count > m)
                count = 0;
            maximumLength = m;
            shownMaximum.store(m, std::memory_order_release);
            requestShow();
        }
    }
    if (overriding && userLength > maximumLength)
    {
        if (count > maximumLength)
            count = 0;
        userLength = maximumLength;
        shownUserLength.store(userLength, std::memory_order_release);
        requestShow();
    }
    auto segmentLength = [&] { return overriding && highPhase && !ended ? userLength : maximumLength; };

    int32_t e = 0;
    const double end = t.ppqPos + q;
    double g = t.ppqPos + hp - (t.ppqPos - std::trunc(t.ppqPos / hp) * hp);
    bool first = true;
    if (hp > 0.0 && s > 0.0)
        for (; g <= end; g += hp)
        {
            const int32_t at = frameOf(g - t.ppqPos, s, 0, frames);
            if (first)
            {
                first = false;
                const int32_t lit = std::clamp(std::min(at, segmentLength() - count), 0, at);
                std::fill(pulse, pulse + lit, level);
                if (!ended)
                    count += lit;
                std::fill(pulse + lit, pulse + at, 0.0f);
            }
            e = at;
            highPhase = !highPhase;
            ended = false;
            count = 0;
            level = highPhase ? 1.0f : 0.0f;
            const int32_t next = g + hp <= end ? frameOf(g + hp - t.ppqPos, s, e, frames) : frames;
            const int32_t length = segmentLength();
            const int32_t lit = std::min(e + length, next);
            std::fill(pulse + e, pulse + lit, level);
            count += lit - e;
            if (lit < next)
            {
                level = 0.0f;
                count = 0;
                ended = true;
                std::fill(pulse + lit, pulse + next, 0.0f);
            }
            e = next;
        }

    if (e < frames)
    {
        const int32_t lit = std::clamp(e + segmentLength() - count, e, frames);
        std::fill(pulse + e, pulse + lit, level);
        if (!ended)
            count += lit - e;
        if (lit < frames)
        {
            level = 0.0f;
            count = 0;
            ended = true;
        }
        std::fill(pulse + lit, pulse + frames, level);
    }
    fillHeldValue(gate, 1.0f, uint32_t(frames));
}

} // namespace zentor
