/*
 * Plays a stored curve as a steady spectrum and fills that curve from an analysis file picked by
 * name. Media pool notices keep the list of names current; a change of name brings parameterUpdate
 * to loadPVOCFile, which writes magnitudes to row 0 and frequencies to the bin frequency array.
 * process reads both arrays afresh for every frame, so an edit needs no hand-over. Either array
 * may be absent, which loading and playing both test for.
 */
#include "modules/spectral/SpectralGraph.h"

#include "engine_records/DSPInfo.h"
#include "foundation/Constants.h"
#include "foundation/Log.h"
#include "foundation/Translation.h"
#include "media/PVOCFile.h"
#include "model/parameters/Parameter.h"
#include "modules/MediaPoolShortcut.h"
#include "modules/spectral/SpectralSupport.h"

#include <algorithm>
#include <vector>

namespace zentor
{

const char* const SpectralGraph::kNoFile = "        None";

SpectralGraph::SpectralGraph() : SpectralUsingGraph(1)
{
    setTypeId("com.zentor.SpectralGraph");
    setTypeName("Spectral Graph");
    setChannelCount(ChannelDirectionOutput, ChannelKindMagnitude, 1);
    setChannelCount(ChannelDirectionOutput, ChannelKindFrequency, 1);
    createBinParameters(1.0);
    Singleton<MediaPool>::instance().addUser(this, MediaPool::kPVOC);
    fileChoice = &declarePVOCFileChoice(addText(ParameterPVOCFile, "PVOC File"), kNoFile);
    mediaPoolShortcut(addNumber(ParameterMediaPoolShortcut, kMediaPoolShortcutName))
        .hidden()
        .parameter()
        .setVisible(true);
}

SpectralGraph::~SpectralGraph()
{
    // The pool may already be gone at this point, so it is asked for with get and tested, not with
    // instance as in the constructor.
    if (MediaPool* pool = Singleton<MediaPool>::get())
        pool->removeUser(this, MediaPool::kPVOC);
}

void SpectralGraph::parameterUpdate(int32_t id, Parameter* parameter)
{
    SpectralUsingGraph::parameterUpdate(id, parameter);
    if (id == BuiltinParameter::ChannelsCreated || id == ParameterPVOCFile)
        loadPVOCFile();
}

void SpectralGraph::initialize()
{
    SpectralUsingGraph::initialize();
    nameBinParameters("Mag for ");
}

void SpectralGraph::postDSPInfoChanged()
{
    SpectralUsingGraph::postDSPInfoChanged();
    resetBinParameters();
    initialize();
    loadPVOCFile();
    postLoad();
}

namespace
{

// The test is exact: one value other than zero is enough, however small, and a NaN counts too.
bool hasEnergy(const float* amplitudes, int32_t bins)
{
    for (int32_t b = 0; b < bins; ++b)
        if (amplitudes[b] != 0.0f)
            return true;
    return false;
}

} // namespace

void SpectralGraph::loadPVOCFile()
{
    float* curve = row(0);
    float* centres = binFrequencies();
    if (!fileChoice || !curve || !centres)
        return;
    std::string name;
    fileChoice->getValue(name);
    MediaPool& pool = Singleton<MediaPool>::instance();
    // A name the pool has no file for ends the load before anything is written, so the curve stays
    // as it was.
    const PVOCFile* file = pool.getPVOCFile(pool.getPathFromName(name));
    // A file without frames has nothing to load.
    if (!file || file->getNumFrames() <= 0 || file->getFFTSize() <= 0)
        return;
    const int32_t fileBins = file->getFFTSize() / 2;
    const int32_t bins = getBinCount();
    // Analysis files often open with empty frames: the curve is the first
    // frame with energy.
    int32_t frame = 0;
    while (frame < file->getNumFrames() && !hasEnergy(file->getAmplitudes()[frame], fileBins))
        ++frame;
    if (frame == file->getNumFrames())
    {
        logInfo(getName() + ": every frame of " + name + " is silent");
        frame = 0;
    }
    const float* amplitudes = file->getAmplitudes()[frame];
    const float* frequencies = file->getFrequencies()[frame];
    for (int32_t b = 0; b < bins; ++b)
    {
        // File and graph may differ in size. An FFT size of 1024 gives 512 file bins, so in a
        // graph of 1024 bins the entries 512 to 1023 become 0 and keep the frequencies they had; a
        // graph of 256 bins takes only the lowest 256.
        const float value = b < fileBins ? amplitudes[b] : 0.0f;
        if (b < fileBins)
            centres[b] = frequencies[b];
        // A bin with a parameter is set through it, so that the change is also announced; the
        // other bins go straight into the row.
        if (Parameter* parameter = binParameter(0, b))
        {
            setParameterFloat(parameter, value);
            fireParameterUpdate(parameter, true);
        }
        else
            storeEntry(curve + b, value);
    }
}

void SpectralGraph::process()
{
    const DSPInfo& dsp = *getDSPInfo();
    const float* curve = row(0);
    const float* centres = binFrequencies();
    const uint32_t bins = dsp.bins;
    for (uint32_t f = 0; f < dsp.framesPerBlock; ++f)
    {
        float* magnitudes = getMagnitudeOut(0, int32_t(f));
        float* frequencies = getFrequencyOut(0, int32_t(f));
        if (!curve || !centres)
        {
            std::fill_n(magnitudes, bins, 0.0f);
            std::fill_n(frequencies, bins, 0.0f);
            continue;
        }
        for (uint32_t b = 0; b < bins; ++b)
        {
            const float value = loadEntry(curve + b);
            magnitudes[b] = value;
            // A NaN counts as no value.
            frequencies[b] = value < 0.0f || value > 0.0f ? centres[b] : 0.0f;
        }
    }
}

void SpectralGraph::mediaFileLoaded(const std::string&, const std::string& name)
{
    if (fileChoice)
        fileChoice->addChoice(name);
}

void SpectralGraph::mediaFileUnloaded(const std::string&, const std::string& name)
{
    if (!fileChoice)
        return;
    std::string current;
    // The selection is read before its entry is removed, so the comparison below does not depend
    // on what the removal does to the text.
    fileChoice->getValue(current);
    fileChoice->removeChoice(name);
    if (current == name)
    {
        setParameterText(fileChoice, translate(kNoFile));
        fireParameterUpdate(fileChoice, true);
    }
}

} // namespace zentor
