/*
 * Passes magnitudes through while raising a row of maxima per channel, or plays those rows back
 * while hold is on. The rows, inputs and outputs are all created from the same count, so channel c
 * uses row c throughout. Clearing the rows is refused during hold, and process ends each block
 * with resetCleared.
 */
#include "modules/spectral/SpectralGraphAnalyzer.h"

#include "engine_records/DSPInfo.h"
#include "model/editors/EditorHost.h"

#include <algorithm>
#include <string>

namespace zentor
{

SpectralGraphAnalyzer::SpectralGraphAnalyzer(int count) : SpectralUsingGraph(count), channels(count)
{
    setTypeId("com.zentor.SpectralGraphAnalyzer_" + std::to_string(count));
    setTypeName("Spectral Graph Analyzer");
    setChannelCount(ChannelDirectionInput, ChannelKindMagnitude, count);
    setChannelCount(ChannelDirectionOutput, ChannelKindMagnitude, count);
    createBinParameters(1.0);
}

void SpectralGraphAnalyzer::setHold(bool on)
{
    hold.store(on, std::memory_order_relaxed);
}

void SpectralGraphAnalyzer::clearDisplay()
{
    if (!isHeld())
        SpectralUsingGraph::clearDisplay();
}

ContainedGUI* SpectralGraphAnalyzer::createGUI(wxWindow* window)
{
    if (ModulePanelFactory* factory = getModulePanelFactory())
        if (ContainedGUI* panel = factory->createModulePanel("SpectralDisplayGraphGUI", *this, window))
            return panel;
    return Trunel::createGUI(window);
}

void SpectralGraphAnalyzer::initialize()
{
    SpectralUsingGraph::initialize();
    nameBinParameters("Mag for ");
}

void SpectralGraphAnalyzer::postDSPInfoChanged()
{
    SpectralUsingGraph::postDSPInfoChanged();
    resetBinParameters();
    initialize();
}

void SpectralGraphAnalyzer::process()
{
    const DSPInfo& dsp = *getDSPInfo();
    const uint32_t bins = dsp.bins;
    // Hold is read once, so a switch during the block cannot leave some channels live and others
    // held.
    const bool held = isHeld();
    for (int32_t c = 0; c < channels; ++c)
    {
        float* peaks = row(c);
        float* const* in = getMagnitudeIn(c);
        for (uint32_t f = 0; f < dsp.framesPerBlock; ++f)
        {
            float* out = getMagnitudeOut(c, int32_t(f));
            if (!peaks)
            {
                std::fill_n(out, bins, 0.0f);
                continue;
            }
            // This branch writes nothing to the row: if a cleared bin has since received 0.2, 0.5
            // and 0.3, each frame plays 0.5 there.
            if (held)
            {
                for (uint32_t b = 0; b < bins; ++b)
                    out[b] = loadEntry(peaks + b);
                continue;
            }
            const float* x = in[f];
            for (uint32_t b = 0; b < bins; ++b)
            {
                const float value = x[b];
                // A NaN fails this test, so it reaches the output but not the row, where no later
                // value could exceed it.
                if (value > loadEntry(peaks + b))
                    storeEntry(peaks + b, value);
                out[b] = value;
            }
        }
    }
    resetCleared();
}

} // namespace zentor
