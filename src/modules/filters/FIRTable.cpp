/*
 * Convolves the input with an impulse response of adjustable length, set point by point or taken
 * from an audio file in the media pool. Parameter updates write two copies of the response: raw
 * keeps it unfaded, while working is the one process reads and the one that receives the fade-out.
 * The length is an atomic word that process loads once per block. Because a fade is computed from
 * raw and the current length, both have to be in place before fadeTail runs.
 */
#include "modules/filters/FIRTable.h"

#include "engine_records/DSPInfo.h"
#include "foundation/AlignedMemory.h"
#include "media/ZxAudioFile.h"
#include "model/editors/EditorHost.h"
#include "model/parameters/Parameter.h"
#include "modules/MediaPoolShortcut.h"
#include "modules/filters/Filters.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace zentor
{

const char* const FIRTable::kNoFile = "        None";

namespace
{
// Returns null when the allocation fails; the users of the tables test for that. The size is fixed
// at kPoints, so a change of length needs no new memory.
float* zeroedTable()
{
    auto* table = static_cast<float*>(alignedAlloc(FIRTable::kPoints * sizeof(float)));
    if (table)
        std::memset(table, 0, FIRTable::kPoints * sizeof(float));
    return table;
}
} // namespace

FIRTable::FIRTable()
{
    setTypeName("FIR Table");
    addAudioInputs(1);
    addAudioOutputs(2);
    // Parameter ids from 0 to kPoints - 1 double as table indices, which parameterUpdate relies
    // on. The defaults form a unit impulse that passes the input unchanged.
    for (int32_t i = 0; i < kPoints; ++i)
        addNumber(i, "Point " + std::to_string(i))
            .range(-1.0, 1.0)
            .step(0.01)
            .decimals(6)
            .defaultValue(i == 0 ? 1.0 : 0.0);
    addNumber(ParameterLength, "Length").range(1.0, kPoints).step(1.0).decimals(0).defaultValue(kPoints);
    std::vector<std::string> choices{kNoFile};
    MediaPool& pool = Singleton<MediaPool>::instance();
    std::vector<std::string> paths;
    pool.getPaths(MediaPool::kAudio, paths);
    for (const std::string& path : paths)
        choices.push_back(pool.getName(path));
    Parameter& file =
        addText(ParameterAudioFile, "Audio File").defaultValue(kNoFile).control(GuiType::Choice).parameter();
    file.addChoices(choices);
    file.setAttribute("isMediaPoolAudio", "1");
    mediaPoolShortcut(addNumber(ParameterMediaPoolShortcut, kMediaPoolShortcutName))
        .parameter()
        .setExposed(false);
    addToggle(ParameterFade, "Fade out impulse");
    history = zeroedTable();
    raw = zeroedTable();
    working = zeroedTable();
    // Registration comes last, when the choice parameter and the tables that the pool's callbacks
    // lead to exist.
    pool.addUser(this, MediaPool::kAudio);
}

FIRTable::~FIRTable()
{
    // The pool may already be gone at shutdown, so get is used and its result tested.
    if (MediaPool* pool = Singleton<MediaPool>::get())
        pool->removeUser(this, MediaPool::kAudio);
    alignedFree(history);
    alignedFree(raw);
    alignedFree(working);
}

void FIRTable::nameChannels()
{
    nameInput(0, "Audio Input");
    nameOutput(0, "Audio Output");
    nameOutput(1, "Latency in samples");
}

float FIRTable::pointValue(int32_t index) const
{
    double value = 0.0;
    if (Parameter* point = getParameter(index))
        point->getValue(value);
    return static_cast<float>(limitedParameter(value, -1.0, 1.0, 0.0));
}

bool FIRTable::fadeOn() const
{
    bool on = false;
    if (Parameter* fade = getParameter(ParameterFade))
        fade->getValue(on);
    return on;
}

void FIRTable::readLength()
{
    double value = kPoints;
    if (Parameter* parameter = getParameter(ParameterLength))
        parameter->getValue(value);
    // Links, OSC and files do not clamp: the table is never read past its end.
    const int32_t limited = !(value >= 1.0) ? 1 : value >= kPoints ? kPoints : int32_t(value);
    length.store(limited, std::memory_order_release);
}

// Writes the faded end of the response into working, always computed from raw, so repeated calls
// do not fade it twice. Points before the fade are left alone. fadeCurve must hold at least
// fadeLength values.
void FIRTable::fadeTail()
{
    const DSPInfo* dsp = getDSPInfo();
    if (!dsp || !working || !raw)
        return;
    const int32_t fade = int32_t(dsp->fadeLength);
    const int32_t l = getLength();
    // The fade always ends on the curve's last value. With a fade of 64, a length of 100 fades
    // points 36 to 99 with the curve from 0; a length of 10 fades points 0 to 9 with the curve
    // from 54.
    int32_t j = l < fade ? fade - l : 0;
    for (int32_t i = std::max(l - fade, 0); i < l; ++i, ++j)
        working[i] = static_cast<float>((1.0 - dsp->fadeCurve[j]) * raw[i]);
}

void FIRTable::copyRawTable()
{
    if (working && raw)
        std::copy_n(raw, kPoints, working);
}

// With setPoints the file is written into the parameters, whose updates then fill the tables.
// Without it only the tables change, and the stored points and Length keep their values.
void FIRTable::loadFile(const std::string& name, bool setPoints)
{
    MediaPool& pool = Singleton<MediaPool>::instance();
    const ZxAudioFile* file = pool.getAudioFile(pool.getPathFromName(name));
    if (file && file->getNumChannels() > 0 && raw && working)
    {
        // The minimum is taken in 64 bits, so a very long file cannot overflow the cast. Only the
        // first channel is used.
        const int32_t m = int32_t(std::min<uint64_t>(file->getNumFrames(), kPoints));
        const float* samples = file->getChannelData(0);
        if (setPoints)
        {
            Parameter* lengthParameter = getParameter(ParameterLength);
            // Length goes first, so that fades run by the point updates below see the new length.
            // A file of 3 samples sets it to 3 and the points from 3 on to 0.
            setParameterInt(lengthParameter, m);
            fireParameterUpdate(lengthParameter, true);
            for (int32_t j = 0; j < kPoints; ++j)
            {
                Parameter* point = getParameter(j);
                setParameterFloat(point, j < m ? samples[j] : 0.0f);
                fireParameterUpdate(point, true);
            }
        }
        else
            for (int32_t j = 0; j < kPoints; ++j)
                raw[j] = working[j] = j < m ? samples[j] : 0.0f;
    }
    // The name is kept even if no audio was found, so the same choice is not looked up again on
    // the next update.
    loadedName = name;
}

void FIRTable::parameterUpdate(int32_t id, Parameter* parameter)
{
    Trunel::parameterUpdate(id, parameter);
    if (id >= 0 && id < kPoints)
    {
        // This also overwrites a faded value in working, which is why the fade has to be applied
        // again afterwards.
        if (raw && working)
            raw[id] = working[id] = pointValue(id);
        if (fadeOn())
            fadeTail();
        return;
    }
    std::string file;
    if (Parameter* choice = getParameter(ParameterAudioFile))
        choice->getValue(file);
    switch (id)
    {
    case ParameterLength:
        readLength();
        break;
    case ParameterFade:
        if (fadeOn())
            fadeTail();
        else
            copyRawTable();
        break;
    case ParameterAudioFile:
        if (file != loadedName)
            loadFile(file, true);
        if (fadeOn())
            fadeTail();
        break;
    case BuiltinParameter::ChannelsCreated:
        // The order counts: the points fill the tables, a chosen file then replaces them, and the
        // fade comes last because it reads both the table and the length.
        if (raw && working)
            for (int32_t i = 0; i < kPoints; ++i)
                raw[i] = working[i] = pointValue(i);
        readLength();
        if (file != loadedName)
            loadFile(file, false);
        if (fadeOn())
            fadeTail();
        break;
    default:
        break;
    }
}

void FIRTable::process()
{
    const uint32_t frames = getDSPInfo()->blockSize;
    float* out = getSampleOut(0);
    float* latency = getSampleOut(1);
    const int32_t l = getLength();
    if (!history || !working)
    {
        std::fill_n(out, frames, 0.0f);
        std::fill_n(latency, frames, float(l / 2));
        return;
    }
    const float* in = getSampleIn(0);
    for (uint32_t n = 0; n < frames; ++n)
    {
        // Shifting by one leaves the sample from i frames ago at history[i], so the loop below is
        // a direct convolution.
        std::memmove(history + 1, history, size_t(l - 1) * sizeof(float));
        history[0] = in[n];
        double y = 0.0;
        for (int32_t i = l - 1; i >= 0; --i)
            y += double(history[i] * working[i]);
        out[n] = static_cast<float>(y);
        // Integer division drops the half: a length of 101 gives 50.
        latency[n] = float(l / 2);
    }
    // A delay line holding no number starts the next block from silence.
    for (int32_t i = 0; i < l; ++i)
        if (!std::isfinite(history[i]))
        {
            // All kPoints are cleared, beyond the l in use, since a longer length would bring the
            // rest into the sum.
            std::memset(history, 0, kPoints * sizeof(float));
            break;
        }
}

ContainedGUI* FIRTable::createGUI(wxWindow* window)
{
    // Without a panel factory the base class supplies the GUI.
    if (ModulePanelFactory* factory = getModulePanelFactory())
        return factory->createModulePanel("GraphGUI2", *this, window, kPoints);
    return Trunel::createGUI(window);
}

void FIRTable::mediaFileLoaded(const std::string&, const std::string& name)
{
    if (Parameter* choice = getParameter(ParameterAudioFile))
        choice->addChoice(name);
}

void FIRTable::mediaFileUnloaded(const std::string&, const std::string& name)
{
    Parameter* choice = getParameter(ParameterAudioFile);
    if (!choice)
        return;
    choice->removeChoice(name);
    std::string current;
    choice->getValue(current);
    // Only the module that had the unloaded file selected falls back to no file. The update also
    // replaces loadedName, so choosing the file again after a reload loads it anew.
    if (current == name)
    {
        setParameterText(choice, kNoFile);
        fireParameterUpdate(choice, true);
    }
}

} // namespace zentor
