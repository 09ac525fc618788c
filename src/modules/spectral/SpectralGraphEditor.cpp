#include "modules/spectral/SpectralGraphEditor.h"

#include "engine/DSPInfo.h"
#include "model/EditorHost.h"

#include <algorithm>

namespace zentor
{

SpectralGraphEditor::SpectralGraphEditor() : SpectralUsingGraph(2)
{
    setTypeId("com.zentor.SpectralGraphEditor");
    setTypeName("Magnitude EQ");
    setSavedRows(1);
    setChannelCount(ChannelDirectionInput, ChannelKindMagnitude, 1);
    setChannelCount(ChannelDirectionOutput, ChannelKindMagnitude, 1);
    createBinParameters(1.0);
}

void SpectralGraphEditor::clearDisplay()
{
    if (float* display = row(1))
        std::fill_n(display, getBinCount(), 0.0f);
    markCleared();
}

ContainedGUI* SpectralGraphEditor::createGUI(wxWindow* window)
{
    if (ModulePanelFactory* factory = getModulePanelFactory())
        if (ContainedGUI* panel = factory->createModulePanel("SpectralEditorGraphGUI", *this, window))
            return panel;
    return Trunel::createGUI(window);
}

void SpectralGraphEditor::parameterUpdate(int32_t id, Parameter* parameter)
{
    SpectralUsingGraph::parameterUpdate(id, parameter);
    if (id == BuiltinParameter::ChannelsCreated && row(0))
        for (int32_t b = 0; b < std::min(getBinCount(), kBinParameters); ++b)
            readEntry(0, b);
}

void SpectralGraphEditor::initialize()
{
    SpectralUsingGraph::initialize();
    nameBinParameters("Mag for ");
}

void SpectralGraphEditor::postDSPInfoChanged()
{
    SpectralUsingGraph::postDSPInfoChanged();
    resetBinParameters();
    initialize();
    postLoad();
}

void SpectralGraphEditor::process()
{
    const DSPInfo& dsp = *getDSPInfo();
    const uint32_t bins = dsp.bins;
    const float* gains = row(0);
    float* peaks = row(1);
    float* const* in = getMagnitudeIn(0);
    for (uint32_t f = 0; f < dsp.framesPerBlock; ++f)
    {
        float* out = getMagnitudeOut(0, int32_t(f));
        if (!gains)
        {
            std::fill_n(out, bins, 0.0f);
            continue;
        }
        const float* x = in[f];
        for (uint32_t b = 0; b < bins; ++b)
        {
            const float value = x[b];
            peaks[b] = value > peaks[b] ? value : peaks[b];
            out[b] = gains[b] * value;
        }
    }
    resetCleared();
}

} // namespace zentor
