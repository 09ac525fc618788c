/*
 * Mixes channel strips into the outputs through a base class that owns the gains and three mixers
 * that supply the mixing loop. Parameter changes land in an atomic array and bump a count; each
 * block processBus takes them, ramps all gains together and calls the derived mixFrames for runs
 * of frames. Strip names live apart from the audio: they sit in a map, pass through custom data
 * when presets are stored or loaded, and can be changed by command or OSC.
 */
#include "modules/mixers/StripMixers.h"

#include "engine_records/DSPInfo.h"
#include "foundation/TextConversions.h"
#include "foundation/Translation.h"
#include "model/editors/EditorHost.h"
#include "model/parameters/Parameter.h"
#include "modules/common/GainParameter.h"
#include "modules/mixers/MixerRamps.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace zentor
{

namespace
{

const double stripQuarterPi = std::atan(1.0);
const double stripHalfPi = 2.0 * std::atan(1.0);
const double stripPi = 4.0 * std::atan(1.0);
// A zero-based strip number follows this prefix: MIXER_setStripName_2 names the third strip.
// oscCallback builds the command and handleCommand cuts the number off again.
constexpr char kSetStripName[] = "MIXER_setStripName_";
constexpr char kRefreshAll[] = "UI_CONTAINED_MIXERGUI_StripNames_Refresh_All";
constexpr char kRefreshStrip[] = "UI_CONTAINED_MIXERGUI_StripNames_Refresh_";
constexpr char kStripNameMethod[] = "strip_name_set";
constexpr size_t kMaxMeters = 32;

std::string stripNameKey(int32_t strip)
{
    return "StripName" + std::to_string(strip);
}

} // namespace

// --- Mixer ---

Mixer::Mixer(uint16_t stripCount, uint16_t stripChannels, bool hasSolo, bool hasPan, bool hasMaster,
             int32_t outputCount, int32_t panGainCount)
    : strips(stripCount), channelsPerStrip(stripChannels), outputs(outputCount), panGains(panGainCount),
      panNow(size_t(panGainCount) * stripCount), panStep(size_t(panGainCount) * stripCount),
      panTarget(size_t(panGainCount) * stripCount), volumeNow(stripCount), volumeStep(stripCount),
      volumeTarget(stripCount), soloAvailable(hasSolo), panAvailable(hasPan), masterAvailable(hasMaster),
      values(new std::atomic<float>[size_t(4 * stripCount + 1)]), panComputed(stripCount, -1.0f)
{
    addAudioInputs(strips * channelsPerStrip);
    addAudioOutputs(outputs);
    // Four ids per strip in fixed order: pan 4s, mute 4s + 1, solo 4s + 2, volume 4s + 3, then the
    // master at 4 x strips. With 8 strips, strip 2 owns ids 8 to 11 and the master is 32, so
    // values needs 33 entries.
    for (int32_t s = 0; s < strips; ++s)
    {
        const std::string number = std::to_string(s + 1);
        NumberDeclaration pan = addNumber(4 * s, translate("Pan Channel ") + number)
                                    .range(0.0, stripHalfPi)
                                    .step(0.01)
                                    .decimals(3);
        pan.defaultValue(stripQuarterPi);
        // Controls a mixer lacks are hidden, not left out, so the id arithmetic holds for each
        // kind of mixer.
        if (!hasPan)
            pan.hidden();
        addToggle(4 * s + 1, translate("Mute Channel ") + number);
        ToggleDeclaration solo = addToggle(4 * s + 2, translate("Solo Channel ") + number);
        if (!hasSolo)
            solo.hidden();
        gainParameter(addNumber(4 * s + 3, translate("Volume Channel ") + number), 0.01).defaultValue(1.0);
    }
    NumberDeclaration master = gainParameter(addNumber(4 * strips, "Master Volume"), 0.01).defaultValue(1.0);
    if (!hasMaster)
        master.hidden();
    for (int32_t id = 0; id <= 4 * strips; ++id)
        values[size_t(id)].store(0.0f, std::memory_order_relaxed);
}

Mixer::~Mixer() = default;

void Mixer::initialize()
{
    meters.clear();
    for (int32_t k = 0; k < outputs; ++k)
        meters.push_back(std::make_unique<PeakMeterState>());
    for (int32_t s = 0; s < strips; ++s)
    {
        // Gains restart from silence, and the next change taken fades them up from there.
        volumeNow[size_t(s)] = 0.0f;
        for (int32_t k = 0; k < panGains; ++k)
            panNow[panIndex(k, s)] = 0.0f;
    }
    masterNow = 0.0f;
    rampLength = gainRampLength(getDSPInfo()->sampleRate);
    countdown = 0;
}

void Mixer::postDSPInfoChanged()
{
    rampLength = gainRampLength(getDSPInfo()->sampleRate);
    // Ends a running ramp: rampPending stays set, so the next block finds no ramp frames and jumps
    // to the targets, unless a new change starts another ramp at the new length.
    countdown = 0;
}

void Mixer::parameterUpdate(int32_t id, Parameter* parameter)
{
    Trunel::parameterUpdate(id, parameter);
    if (id == BuiltinParameter::ChannelsCreated)
        for (int32_t which = 0; which <= 4 * strips; ++which)
            storeValue(which);
    else if (id >= 0 && id <= 4 * strips)
        storeValue(id);
    else
        return;
    // Released after the values are stored, so takeChanges, which acquires the count, sees them.
    // Loading all parameters counts as one change.
    changes.fetch_add(1, std::memory_order_release);
}

void Mixer::storeValue(int32_t id)
{
    double value = 0.0;
    if (Parameter* parameter = getParameter(id))
        parameter->getValue(value);
    values[size_t(id)].store(float(value), std::memory_order_relaxed);
}

// Solo beats mute: once one strip is soloed, the soloed strips sound, even muted ones, and the
// rest are silent. With strip 0 both muted and soloed and strip 1 untouched, strip 0 is heard and
// strip 1 is not. Mute decides when no solo is on or the mixer has none.
bool Mixer::sounds(int32_t strip) const
{
    auto on = [this](int32_t id) { return values[size_t(id)].load(std::memory_order_relaxed) != 0.0f; };
    if (soloAvailable)
        for (int32_t s = 0; s < strips; ++s)
            if (on(4 * s + 2))
                return on(4 * strip + 2);
    return !on(4 * strip + 1);
}

// Changes made since the last block merge into one ramp. Each gain gets a new step from where it
// stands now, even one that was not changed, so the single countdown fits them all.
bool Mixer::takeChanges()
{
    const uint32_t now = changes.load(std::memory_order_acquire);
    if (now == seenChanges)
        return false;
    seenChanges = now;
    for (int32_t s = 0; s < strips; ++s)
    {
        const size_t i = size_t(s);
        // Mute and solo work as a volume target of zero, so they fade instead of cutting. Every
        // strip is looked at again because a solo elsewhere can silence it.
        volumeTarget[i] = sounds(s) ? values[size_t(4 * s + 3)].load(std::memory_order_relaxed) : 0.0f;
        const float pan = values[size_t(4 * s)].load(std::memory_order_relaxed);
        // The pan law runs only for a moved pan. panComputed starts at -1, below the pan range, so
        // the first pass computes each strip.
        if (panGains > 0 && pan != panComputed[i])
        {
            float targets[5] = {};
            computePanGains(pan, targets);
            for (int32_t k = 0; k < panGains; ++k)
                panTarget[panIndex(k, s)] = targets[k];
            panComputed[i] = pan;
        }
    }
    masterTarget = masterAvailable ? values[size_t(4 * strips)].load(std::memory_order_relaxed) : 1.0f;

    // The ramp from the gains now, over the full length.
    const float length = float(rampLength);
    for (int32_t s = 0; s < strips; ++s)
    {
        const size_t i = size_t(s);
        volumeStep[i] = (volumeTarget[i] - volumeNow[i]) / length;
        for (int32_t k = 0; k < panGains; ++k)
            panStep[panIndex(k, s)] = (panTarget[panIndex(k, s)] - panNow[panIndex(k, s)]) / length;
    }
    masterStep = (masterTarget - masterNow) / length;
    countdown = rampLength;
    rampPending = true;
    return true;
}

// Puts in the exact targets, since repeated float additions can end slightly beside them. The
// steps may stay as they are: they are read only while rampPending is set, and takeChanges
// rewrites them first.
void Mixer::settleGains()
{
    rampPending = false;
    for (int32_t s = 0; s < strips; ++s)
    {
        volumeNow[size_t(s)] = volumeTarget[size_t(s)];
        for (int32_t k = 0; k < panGains; ++k)
            panNow[panIndex(k, s)] = panTarget[panIndex(k, s)];
    }
    masterNow = masterTarget;
}

void Mixer::processBus()
{
    takeChanges();
    const uint32_t frames = getDSPInfo()->blockSize;
    const float* pan[5] = {};
    // Each pointer starts a row with one gain for all strips side by side, so mixFrames can read
    // pan[k][s]. A ramp changes the rows in place, so the pointers stay valid; without pan gains
    // they stay null.
    for (int32_t k = 0; k < panGains; ++k)
        pan[k] = panNow.data() + panIndex(k, 0);
    uint32_t f = 0;
    if (rampPending)
    {
        // A ramp of 256 frames in blocks of 100 takes 100, 100 and 56 frames; the last 44 of the
        // third block are mixed in one go at the settled gains.
        const uint32_t m = countdown > 0 ? std::min(uint32_t(countdown), frames) : 0;
        countdown -= int32_t(m);
        for (; f < m; ++f)
        {
            // One frame at a time, because the gains differ from frame to frame. Mixing comes
            // before stepping, so the first ramp frame still has the old gain.
            mixFrames(f, f + 1, pan, volumeNow.data(), masterNow);
            for (int32_t s = 0; s < strips; ++s)
            {
                volumeNow[size_t(s)] += volumeStep[size_t(s)];
                for (int32_t k = 0; k < panGains; ++k)
                    panNow[panIndex(k, s)] += panStep[panIndex(k, s)];
            }
            masterNow += masterStep;
        }
        if (countdown == 0)
            settleGains();
    }
    if (f < frames)
        mixFrames(f, frames, pan, volumeNow.data(), masterNow);
    updateMeters();
}

void Mixer::updateMeters()
{
    GUIContainer* container = getEditorContainer();
    EditorHost* host = getEditorHost();
    if (!container || !host || !host->isShown(container))
        return;
    const DSPInfo& dsp = *getDSPInfo();
    for (int32_t k = 0; k < outputs && size_t(k) < meters.size(); ++k)
        meters[size_t(k)]->update(getSampleOut(k), int(dsp.blockSize), dsp.sampleRate, dsp.blockSeconds);
}

// Fills record k from output k, so the caller's array needs room for each output, up to
// kMaxMeters. True means at least one meter delivered a reading; clipped is left as it was in the
// records without one.
bool Mixer::readOutputMeters(MeterRecord* records)
{
    bool any = false;
    for (size_t k = 0; k < meters.size() && k < kMaxMeters; ++k)
    {
        bool clipped = false;
        MeterRecord& record = records[k];
        if (meters[k]->takeReading(&clipped, &record.displayMaximum, &record.heldPeak,
                                   &record.lastPeakSample))
        {
            record.clipped = clipped ? 1 : 0;
            any = true;
        }
    }
    return any;
}

void Mixer::getDisplayValue(Parameter* parameter, std::string& out)
{
    const int32_t id = parameter ? parameter->getId() : -1;
    // The master id is a multiple of four too, and the strip test keeps it out: with 8 strips, 32
    // / 4 is 8 and goes to the base class. A null parameter becomes id -1 and goes there as well.
    if (id >= 0 && id % 4 == 0 && id / 4 < strips)
    {
        double value = 0.0;
        parameter->getValue(value);
        formatPanValue(value, out);
        return;
    }
    Trunel::getDisplayValue(parameter, out);
}

ContainedGUI* Mixer::createGUI(wxWindow* window)
{
    ModulePanelFactory* factory = getModulePanelFactory();
    return factory ? factory->createModulePanel("MixerGUI", *this, window) : nullptr;
}

// --- Strip names ---

void Mixer::renamePorts(int32_t strip, const std::string& name)
{
    if (channelsPerStrip == 2)
    {
        setChannelName(ChannelDirectionInput, 2 * strip, name);
        setChannelName(ChannelDirectionInput, 2 * strip + 1, name);
    }
    else
        setChannelName(ChannelDirectionInput, strip, name);
}

void Mixer::setStripName(int32_t strip, const std::string& name)
{
    if (strip < 0 || strip >= strips)
        return;
    stripNames[strip] = name;
    renamePorts(strip, name);
}

// Loads the stored names on first use. A strip without one gets a name counted from one, so strip
// 0 reads as number 1; the result is true in either case.
bool Mixer::getStripName(int32_t strip, std::string& out)
{
    if (!namesLoaded)
        postLoad();
    const auto found = stripNames.find(strip);
    out = found != stripNames.end() ? found->second : translate("Strip ") + std::to_string(strip + 1);
    return true;
}

void Mixer::preSave()
{
    for (const auto& [strip, name] : stripNames)
        setCustomData(stripNameKey(strip), name);
}

void Mixer::postLoad()
{
    Trunel::postLoad();
    if (namesLoaded)
        return;
    // Ports go back to their default names first, so a strip without a stored name does not keep
    // one from the preset before.
    nameChannels();
    stripNames.clear();
    for (int32_t s = 0; s < strips; ++s)
        if (hasCustomData(stripNameKey(s)))
            setStripName(s, getCustomData(stripNameKey(s)));
    namesLoaded = true;
}

void Mixer::storePreset()
{
    // The names have to be in the custom data before the base class stores the preset.
    preSave();
    Trunel::storePreset();
}

void Mixer::setPreset(int32_t index)
{
    Trunel::setPreset(index);
    // postLoad returns early while namesLoaded is set, so clearing it makes the names be read
    // again. The refresh goes out last, when getStripName already has the new names.
    namesLoaded = false;
    postLoad();
    postCommand(kRefreshAll, "");
}

bool Mixer::handleCommand(const std::string& command, const std::string& argument)
{
    const bool handled = Trunel::handleCommand(command, argument);
    const size_t prefix = std::strlen(kSetStripName);
    if (command.compare(0, prefix, kSetStripName) != 0)
        return handled;
    setStripName(std::atoi(command.c_str() + prefix), argument);
    return true;
}

void Mixer::getOSCMethods(std::vector<std::string>& methods)
{
    Trunel::getOSCMethods(methods);
    methods.push_back(kStripNameMethod);
}

bool Mixer::getOSCMethodDescription(const std::string& method, std::string& help)
{
    if (Trunel::getOSCMethodDescription(method, help))
        return true;
    if (method != kStripNameMethod)
        return false;
    help = "Set the name for an input strip:\n strip number: [int] name: [string]";
    return true;
}

void Mixer::oscCallback(const std::string& address, const OSCArgumentList& arguments)
{
    std::vector<std::string> parts;
    splitString(address, "/", parts);
    if (parts.empty() || parts.back() != kStripNameMethod)
    {
        Trunel::oscCallback(address, arguments);
        return;
    }
    if (arguments.size() != 2 || arguments[0].kind != OSCArgument::Int32 ||
        arguments[1].kind != OSCArgument::String || arguments[0].intValue < 0 ||
        arguments[0].intValue >= strips)
        return;
    // This method leaves stripNames alone and posts the command that handleCommand understands,
    // the rename first and the refresh second.
    const std::string strip = std::to_string(arguments[0].intValue);
    postCommand(kSetStripName + strip, arguments[1].text);
    postCommand(kRefreshStrip + strip, "");
}

void Mixer::declareTypeBySize(const std::string& identifier, const std::string& name)
{
    const std::string size = std::to_string(strips);
    setTypeId(identifier + size);
    setTypeName(name + size);
    setName(name + size);
}

// --- MixerStereoOut ---

MixerStereoOut::MixerStereoOut(uint16_t strips, uint16_t channelsPerStrip)
    : Mixer(strips, channelsPerStrip, true, true, true, 2, 2)
{
    declareTypeBySize(channelsPerStrip == 2 ? "com.zentor.StereoMixer" : "com.zentor.MonoMixer",
                      channelsPerStrip == 2 ? "Stereo Mixer " : "Mono Mixer ");
}

void MixerStereoOut::nameChannels()
{
    const std::string strip = translate("Channel Strip");
    for (int32_t s = 0; s < strips; ++s)
    {
        const std::string base = strip + " " + std::to_string(s + 1);
        if (channelsPerStrip == 2)
        {
            setChannelName(ChannelDirectionInput, 2 * s, base + " " + translate("Left"));
            setChannelName(ChannelDirectionInput, 2 * s + 1, base + " " + translate("Right"));
        }
        else
            setChannelName(ChannelDirectionInput, s, base);
    }
    nameOutput(0, "Mix Left");
    nameOutput(1, "Mix Right");
}

void MixerStereoOut::computePanGains(float pan, float* targets) const
{
    // The squares of cosine and sine add up to 1, so the power stays even across the pan: the
    // centre gives both sides about 0.707, the left end 1 and 0.
    targets[0] = std::cos(pan);
    targets[1] = std::sin(pan);
}

void MixerStereoOut::formatPanValue(double value, std::string& out)
{
    if (value == 0.0)
        out = translate("Left");
    else if (std::fabs(value - stripQuarterPi) <= 1e-6)
        out = translate("Center");
    else if (value >= stripHalfPi - 1e-6)
        out = translate("Right");
    else
        out = doubleToString(value);
}

namespace
{

// Two strips' products into the bus, added in strip order (the first pair
// stores instead of adding, the last one scales the sums by the master).
// The strip counts are even.
template <bool First, bool Last>
void addStrips(float* __restrict left, float* __restrict right, const float* __restrict inLeftA,
               const float* __restrict inRightA, const float* __restrict inLeftB,
               const float* __restrict inRightB, const float* gainLeft, const float* gainRight,
               const float* volume, float master, uint32_t first, uint32_t last)
{
    // The restrict pointers require that neither bus block overlaps the other or an input. The two
    // inputs of a mono strip may be one block, as they are only read.
    const float leftA = gainLeft[0], rightA = gainRight[0], volumeA = volume[0];
    const float leftB = gainLeft[1], rightB = gainRight[1], volumeB = volume[1];
    for (uint32_t f = first; f < last; ++f)
    {
        const float l = inLeftA[f] * leftA * volumeA;
        const float r = inRightA[f] * rightA * volumeA;
        // The first pair overwrites what the block held before, so no clearing pass is needed.
        // With 4 strips the first call stores strips 0 and 1, and the second adds 2 and 3 and
        // applies the master once.
        const float sumLeft = First ? l : left[f] + l;
        const float sumRight = First ? r : right[f] + r;
        const float busLeft = sumLeft + inLeftB[f] * leftB * volumeB;
        const float busRight = sumRight + inRightB[f] * rightB * volumeB;
        left[f] = Last ? busLeft * master : busLeft;
        right[f] = Last ? busRight * master : busRight;
    }
}

} // namespace

void MixerStereoOut::mixFrames(uint32_t first, uint32_t last, const float* const* pan, const float* volume,
                               float master)
{
    // Over the frames, strip 0 first and each next strip added in turn: the
    // same sums for one frame of a ramp as for a steady block.
    float* left = getSampleOut(0);
    float* right = getSampleOut(1);
    const int32_t stride = channelsPerStrip;
    for (int32_t s = 0; s < strips; s += 2)
    {
        const float* inLeftA = getSampleIn(stride * s);
        // With one channel per strip this is the left input again, so a mono signal feeds both
        // sides; with two it is the next port: strip 3 reads inputs 6 and 7.
        const float* inRightA = getSampleIn(stride * s + stride - 1);
        const float* inLeftB = getSampleIn(stride * (s + 1));
        const float* inRightB = getSampleIn(stride * (s + 1) + stride - 1);
        const float* gainLeft = pan[0] + s;
        const float* gainRight = pan[1] + s;
        const bool firstPair = s == 0, lastPair = s + 2 >= strips;
        if (firstPair && lastPair)
            addStrips<true, true>(left, right, inLeftA, inRightA, inLeftB, inRightB, gainLeft, gainRight,
                                  volume + s, master, first, last);
        else if (firstPair)
            addStrips<true, false>(left, right, inLeftA, inRightA, inLeftB, inRightB, gainLeft, gainRight,
                                   volume + s, master, first, last);
        else if (lastPair)
            addStrips<false, true>(left, right, inLeftA, inRightA, inLeftB, inRightB, gainLeft, gainRight,
                                   volume + s, master, first, last);
        else
            addStrips<false, false>(left, right, inLeftA, inRightA, inLeftB, inRightB, gainLeft, gainRight,
                                    volume + s, master, first, last);
    }
}

void MixerStereoOut::process()
{
    processBus();
}

// --- MixerITUOut ---

MixerITUOut::MixerITUOut(uint16_t strips, uint16_t channelsPerStrip)
    : Mixer(strips, channelsPerStrip, true, true, true, 5, 5)
{
    declareTypeBySize("com.zentor.MonoITUMixer", "Mono ITU Mixer ");
}

void MixerITUOut::nameChannels()
{
    const std::string strip = translate("Channel Strip");
    for (int32_t s = 0; s < strips; ++s)
        setChannelName(ChannelDirectionInput, s, strip + " " + std::to_string(s + 1));
    const char* names[5] = {"Mix Ls", "Mix Lf", "Mix C", "Mix Rf", "Mix Rs"};
    for (int k = 0; k < 5; ++k)
        nameOutput(k, names[k]);
}

void MixerITUOut::computePanGains(float pan, float* targets) const
{
    // Turns the pan range into a full circle, positive to the left: 0 becomes pi, pi / 8 becomes
    // pi / 2, the centre pi / 4 becomes 0 and pi / 2 becomes -pi. Both ends of the pan are thus
    // the same point at the back.
    fiveSpeakerGains(-(4.0 * double(pan) - stripPi), targets);
}

// Shows the angle of computePanGains in degrees: pan 0 reads 180, pi / 8 reads 90 and pi / 2 reads
// -180.
void MixerITUOut::formatPanValue(double value, std::string& out)
{
    // + 0.0: the centre reads 0.0, not -0.0.
    out = doubleToString(-(4.0 * value - stripPi) * 180.0 / stripPi + 0.0);
}

void MixerITUOut::mixFrames(uint32_t first, uint32_t last, const float* const* pan, const float* volume,
                            float master)
{
    float* out[5];
    for (int k = 0; k < 5; ++k)
        out[k] = getSampleOut(k);
    for (uint32_t f = first; f < last; ++f)
    {
        // Sums are kept in double and written once per frame after all strips are read, so the
        // outputs need no clearing.
        double sums[5] = {};
        for (int32_t s = 0; s < strips; ++s)
        {
            const float in = getSampleIn(s)[f];
            for (int k = 0; k < 5; ++k)
                sums[k] += double(in * pan[k][s] * volume[s]);
        }
        for (int k = 0; k < 5; ++k)
            out[k][f] = float(master * sums[k]);
    }
}

void MixerITUOut::process()
{
    processBus();
}

// --- MixerStraightOut ---

MixerStraightOut::MixerStraightOut(uint16_t strips) : Mixer(strips, 1, false, false, false, strips, 0)
{
    declareTypeBySize("com.zentor.MultiGain", "Multi Gain ");
}

void MixerStraightOut::nameChannels()
{
    const std::string input = translate("Sample Input Channel ");
    const std::string output = translate("Sample Output Channel ");
    for (int32_t s = 0; s < strips; ++s)
    {
        setChannelName(ChannelDirectionInput, s, input + std::to_string(s + 1));
        setChannelName(ChannelDirectionOutput, s, output + std::to_string(s + 1));
    }
}

void MixerStraightOut::setStripName(int32_t strip, const std::string& name)
{
    Mixer::setStripName(strip, name);
    // The base method drops a strip out of range without reporting it, so the range is tested
    // again before the output is named.
    if (strip >= 0 && strip < strips)
        setChannelName(ChannelDirectionOutput, strip, name);
}

// Each strip goes to its own output and overwrites it. The pan and master arguments stay unnamed
// because this mixer uses neither: its pan pointers are null, and its master target is fixed at 1.
void MixerStraightOut::mixFrames(uint32_t first, uint32_t last, const float* const*, const float* volume,
                                 float)
{
    for (int32_t s = 0; s < strips; ++s)
    {
        const float* in = getSampleIn(s);
        float* out = getSampleOut(s);
        const float v = volume[s];
        for (uint32_t f = first; f < last; ++f)
            out[f] = in[f] * v;
    }
}

void MixerStraightOut::process()
{
    processBus();
}

} // namespace zentor
