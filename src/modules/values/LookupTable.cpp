/*
 * Reads a table of kPoints values at a position given by the input, with one of six interpolation
 * rules, and wraps at both ends. The points come from one parameter each or from the start of an
 * audio file, and parameterUpdate carries both into table, which process reads through atomic
 * loads. Beside the points lie two guard points below and three above, copies from the opposite
 * end. Whoever writes points must keep these in step, through setPoint for one or copyGuardPoints
 * after many.
 */
#include "modules/values/LookupTable.h"

#include "engine_records/DSPInfo.h"
#include "foundation/Translation.h"
#include "media/ZxAudioFile.h"
#include "model/editors/EditorHost.h"
#include "model/parameters/Parameter.h"
#include "modules/MediaPoolShortcut.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace zentor
{

const char* const LookupTable::kNoFile = "        None";

namespace
{

using Table = const std::atomic<float>*;

double at(Table y, int32_t k)
{
    return double(y[k].load(std::memory_order_relaxed));
}

// Inside the 32-bit range, so that every conversion below is defined; NaN
// goes to the lower end.
float heldPosition(float x)
{
    // 2147483520 is the largest float below 2^31; the next one is 2^31 itself, which an int32_t
    // cannot hold.
    return x > -2147483648.0f ? (x < 2147483520.0f ? x : 2147483520.0f) : -2147483648.0f;
}

// The point at or below x (modulo 512) and the distance above it, in [0, 1).
void split(float x, int32_t& base, double& f)
{
    int32_t i = int32_t(x);
    // The conversion truncates toward zero, so a negative x with a fraction needs one less: -0.25
    // gives 0, then -1, with a distance of 0.75 and, after the mask, point 511.
    i -= int32_t(x < float(i));
    f = double(x) - double(i);
    // The mask wraps negative positions too, but works only while kPoints is a power of two.
    base = i & (LookupTable::kPoints - 1);
}

template <int32_t Rule> float lookUp(Table y, float input)
{
    const float x = heldPosition(input);
    // Truncates toward zero, unlike split: -0.25 reads point 0 here, while the interpolating rules
    // place it between points 511 and 0.
    if constexpr (Rule == LookupTable::Truncation)
        return y[int32_t(x) & (LookupTable::kPoints - 1)].load(std::memory_order_relaxed);
    else if constexpr (Rule == LookupTable::Rounding)
    {
        // Halves go up: 2.5 reads point 3 and -0.5 reads point 0. The sum is made in double
        // because in float the value just below 0.5 would round up to 1.
        const auto k = int64_t(std::floor(double(x) + 0.5));
        return y[int32_t(k & (LookupTable::kPoints - 1))].load(std::memory_order_relaxed);
    }
    else
    {
        int32_t i = 0;
        double f = 0.0;
        split(x, i, f);
        // Only the base is masked, not its neighbours: for base 511, i + 1 is 512, a guard point
        // holding a copy of point 0.
        const double y0 = at(y, i), y1 = at(y, i + 1);
        // Between 0.2 and 0.6 at a distance of 0.25 this gives 0.3.
        if constexpr (Rule == LookupTable::Linear)
            return float((y1 - y0) * f + y0);
        const double ym1 = at(y, i - 1), y2 = at(y, i + 2);
        // A fifth-degree polynomial in f that gives y0 at 0 and approaches y1 toward 1. Its slope
        // at the lower point is half the difference of the two neighbours, (y1 - ym1) / 2.
        if constexpr (Rule == LookupTable::Spline4)
            return float(
                (((((y0 - y1) * 15.0 + (y2 - ym1) * 5.0 + ((y1 - y0) * 6.0 + (ym1 - y2) * 2.0) * f) * f +
                   ((y1 - y0) * 9.0 + (ym1 - y2) * 3.0)) *
                      f +
                  (y1 - 2.0 * y0 + ym1)) *
                     f +
                 (y1 - ym1)) *
                    (f * 0.5) +
                y0);
        // A cubic through y0 and y1 with the slopes (y1 - ym1) / 2 and (y2 - y0) / 2 at its ends.
        // The next segment starts with the same slope, so the curve has no kink at the points.
        if constexpr (Rule == LookupTable::Hermite4)
            return float(
                ((((y0 - y1) * 1.5 + (y2 - ym1) * 0.5) * f + (ym1 - 2.5 * y0 + 2.0 * y1 - 0.5 * y2)) * f +
                 (y1 - ym1) * 0.5) *
                    f +
                y0);
        // The widest reach of all rules, and the reason for the number of guard points: base 0
        // reads down to -2 and base 511 up to 514.
        const double ym2 = at(y, i - 2), y3 = at(y, i + 3);
        const double c = double(1.0f / 24.0f);
        return float((((((((ym1 - y2) * 25.0 + (y1 - y0) * 50.0 + (y3 - ym2) * 5.0) * f +
                          (126.0 * y0 - 124.0 * y1 + 61.0 * y2 - 64.0 * ym1 - 12.0 * y3 + 13.0 * ym2)) *
                             f +
                         (66.0 * y1 - 70.0 * y0 - 33.0 * y2 + 39.0 * ym1 + 7.0 * y3 - 9.0 * ym2)) *
                            f +
                        (16.0 * (y1 + ym1) - ym2 - 30.0 * y0 - y2)) *
                           f +
                       (2.0 * (ym2 - y2) + 16.0 * (y1 - ym1))) *
                          (f * c) +
                      y0));
    }
}

// The rule is a template argument, so it is chosen once per block and the loop has no branch on
// it.
template <int32_t Rule> void lookUpBlock(Table y, const float* in, float* out, uint32_t frames)
{
    for (uint32_t n = 0; n < frames; ++n)
        out[n] = lookUp<Rule>(y, in[n]);
}

} // namespace

LookupTable::LookupTable()
{
    setTypeName("Lookup Table");
    setName("Lookup Table");
    addAudioInputs(1);
    addAudioOutputs(1);
    // Clears the whole storage, guard points included, so that a read before the first update
    // gives 0.
    for (std::atomic<float>& point : storage)
        point.store(0.0f, std::memory_order_relaxed);
    const double twoPi = 8.0 * std::atan(1.0);
    // The parameter id is the point's index, which parameterUpdate relies on. The defaults are one
    // sine period: 0 at point 0, 1 at point 128 and -1 at point 384.
    for (int32_t i = 0; i < kPoints; ++i)
        addNumber(i, "Point " + std::to_string(i))
            .range(-1.0, 1.0)
            .step(0.01)
            .decimals(6)
            .defaultValue(std::sin(twoPi * i / kPoints));
    addChoice(
        ParameterInterpolation, "Interpolation",
        {"Truncation", "Rounding", "2-point linear", "4-point spline4", "4-point hermite", "6-point spline"})
        .defaultValue(Linear)
        .mirror(interpolation);
    // The entry for no file comes first, followed by the names of the audio files already in the
    // pool; later ones are added by mediaFileLoaded.
    std::vector<std::string> choices{translate(kNoFile)};
    MediaPool& pool = Singleton<MediaPool>::instance();
    std::vector<std::string> paths;
    pool.getPaths(MediaPool::kAudio, paths);
    for (const std::string& path : paths)
        choices.push_back(pool.getName(path));
    Parameter& file = addText(ParameterAudioFile, "Audio File")
                          .defaultValue(translate(kNoFile))
                          .control(GuiType::Choice)
                          .parameter();
    file.addChoices(choices);
    file.setAttribute("isMediaPoolAudio", "1");
    mediaPoolShortcut(addNumber(ParameterMediaPoolShortcut, kMediaPoolShortcutName))
        .parameter()
        .setExposed(false);
    pool.addUser(this, MediaPool::kAudio);
}

LookupTable::~LookupTable()
{
    // The pointer from get is tested, so the call is left out when the pool no longer exists.
    if (MediaPool* pool = Singleton<MediaPool>::get())
        pool->removeUser(this, MediaPool::kAudio);
}

void LookupTable::nameChannels()
{
    nameInput(0, "Index [0,511]");
    nameOutput(0, "Value");
}

void LookupTable::initialize()
{
    // This clears the table but not the parameters; the ChannelsCreated update fills it from them
    // again.
    for (std::atomic<float>& point : storage)
        point.store(0.0f, std::memory_order_relaxed);
}

float LookupTable::pointParameter(int32_t index) const
{
    double value = 0.0;
    if (Parameter* point = getParameter(index))
        point->getValue(value);
    return static_cast<float>(value);
}

void LookupTable::setPoint(int32_t index, float value)
{
    table[index].store(value, std::memory_order_relaxed);
    // Points 0 to 2 are copied to 512 to 514, and points 510 and 511 to -2 and -1. Without the
    // copies, interpolation across the wrap would use old values.
    if (index <= 2)
        table[kPoints + index].store(value, std::memory_order_relaxed);
    else if (index >= kPoints - 2)
        table[index - kPoints].store(value, std::memory_order_relaxed);
}

void LookupTable::copyGuardPoints()
{
    // Must run after the points themselves are written, since it copies from them.
    for (int32_t k : {-2, -1})
        table[k].store(tablePoint(k + kPoints), std::memory_order_relaxed);
    for (int32_t k : {0, 1, 2})
        table[kPoints + k].store(tablePoint(k), std::memory_order_relaxed);
}

void LookupTable::loadFile(const std::string& name, bool setPoints)
{
    MediaPool& pool = Singleton<MediaPool>::instance();
    const std::string path = pool.getPathFromName(name);
    const ZxAudioFile* file = path.empty() ? nullptr : pool.getAudioFile(path);
    if (file && file->getNumChannels() > 0)
    {
        // The minimum is taken in 64 bits before the conversion, so a very long file cannot
        // overflow the int32_t. Only the first channel is used, and a file of 100 frames leaves
        // points 100 to 511 at 0.
        const auto frames = int32_t(std::min<uint64_t>(file->getNumFrames(), kPoints));
        const float* samples = file->getChannelData(0);
        for (int32_t j = 0; j < kPoints; ++j)
        {
            const float value = j < frames ? samples[j] : 0.0f;
            // Without setPoints the values go into the table alone and the point parameters keep
            // theirs; otherwise each parameter is set and an update fired for it.
            if (!setPoints)
            {
                table[j].store(value, std::memory_order_relaxed);
                continue;
            }
            Parameter* point = getParameter(j);
            setParameterFloat(point, value);
            fireParameterUpdate(point, true);
        }
        // The direct stores above bypass setPoint, so the guard points have to be renewed here.
        copyGuardPoints();
    }
    // Remembered even when nothing could be loaded, so the same name is not tried again on the
    // next update.
    lastFile = name;
}

void LookupTable::parameterUpdate(int32_t id, Parameter* parameter)
{
    Trunel::parameterUpdate(id, parameter);
    // Point ids are handled first and return early, so setting 512 points does not read the file
    // name 512 times.
    if (id >= 0 && id < kPoints)
    {
        setPoint(id, pointParameter(id));
        return;
    }
    std::string file;
    if (id == ParameterAudioFile || id == BuiltinParameter::ChannelsCreated)
        getParameter(ParameterAudioFile)->getValue(file);
    switch (id)
    {
    case ParameterAudioFile:
        // A repeated update with the same name must not load again, as that would overwrite points
        // edited since.
        if (file != lastFile)
            loadFile(file, true);
        break;
    case BuiltinParameter::ChannelsCreated:
    {
        for (int32_t i = 0; i < kPoints; ++i)
            table[i].store(pointParameter(i), std::memory_order_relaxed);
        // The loop above writes the table directly, so the guard points follow in one go. A file
        // is loaded after this and therefore wins over the parameters.
        copyGuardPoints();
        if (file != lastFile)
            loadFile(file, false);
        break;
    }
    default:
        break;
    }
}

void LookupTable::process()
{
    const uint32_t frames = getDSPInfo()->blockSize;
    const float* in = getSampleIn(0);
    float* out = getSampleOut(0);
    // The rule is read once, so a change made during a block takes effect in the next one.
    switch (getInterpolation())
    {
    case Truncation:
        lookUpBlock<Truncation>(table, in, out, frames);
        break;
    case Rounding:
        lookUpBlock<Rounding>(table, in, out, frames);
        break;
    case Linear:
        lookUpBlock<Linear>(table, in, out, frames);
        break;
    case Spline4:
        lookUpBlock<Spline4>(table, in, out, frames);
        break;
    case Hermite4:
        lookUpBlock<Hermite4>(table, in, out, frames);
        break;
    case Spline6:
        lookUpBlock<Spline6>(table, in, out, frames);
        break;
    default:
        // A rule from a hand-edited patch: none of the six, silence.
        std::fill_n(out, frames, 0.0f);
        break;
    }
}

ContainedGUI* LookupTable::createGUI(wxWindow* window)
{
    // Falls through to the base's editor both without a factory and when the factory returns no
    // panel.
    if (ModulePanelFactory* factory = getModulePanelFactory())
        if (ContainedGUI* panel = factory->createModulePanel("GraphGUI", *this, window, kPoints))
            return panel;
    return Trunel::createGUI(window);
}

void LookupTable::mediaFileLoaded(const std::string&, const std::string& name)
{
    if (Parameter* choice = getParameter(ParameterAudioFile))
        choice->addChoice(name);
}

void LookupTable::mediaFileUnloaded(const std::string&, const std::string& name)
{
    Parameter* choice = getParameter(ParameterAudioFile);
    if (!choice)
        return;
    std::string current;
    // Read before the choice is removed, so that the comparison below sees the selection as it
    // was.
    choice->getValue(current);
    choice->removeChoice(name);
    // Unloading a file that is not selected only shortens the list; the selection and the points
    // stay.
    if (current != name)
        return;
    setParameterText(choice, translate(kNoFile));
    fireParameterUpdate(choice, true);
}

} // namespace zentor
