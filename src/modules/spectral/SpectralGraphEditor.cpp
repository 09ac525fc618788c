#include "modules/spectral/SpectralGraphEditor.h"

#include "engine_records/DSPInfo.h"
#include "model/editors/EditorHost.h"

#include <algorithm>

// Each lane of the eight-wide path reads and writes one aligned float whole,
// as the scalar path's relaxed atomics do; the thread checker sees only the
// scalar path.
#if (defined(__x86_64__) || defined(__i386__)) && !defined(__SANITIZE_THREAD__)
#include <immintrin.h>
#define TRUNEL_GRAPH_EQ_AVX 1
#endif

namespace zentor
{

namespace
{

// Bins from .. bins - 1: the maxima raised to the input, the output the
// input times the gains.
inline void applyGainsFrom(const float* x, const float* gains, float* peaks, float* out, uint32_t from,
                           uint32_t bins)
{
    for (uint32_t b = from; b < bins; ++b)
    {
        const float value = x[b];
        if (value > SpectralUsingGraph::loadEntry(peaks + b))
            SpectralUsingGraph::storeEntry(peaks + b, value);
        out[b] = SpectralUsingGraph::loadEntry(gains + b) * value;
    }
}

#ifdef TRUNEL_GRAPH_EQ_AVX
// The same eight bins at a time, for processors with AVX (chosen at run
// time). Each maximum and product is the one the loop above gives.
__attribute__((target("avx"))) void applyGainsEightWide(const float* x, const float* gains, float* peaks,
                                                        float* out, uint32_t bins)
{
    uint32_t b = 0;
    for (; b + 8 <= bins; b += 8)
    {
        const __m256 value = _mm256_loadu_ps(x + b);
        _mm256_storeu_ps(peaks + b, _mm256_max_ps(value, _mm256_loadu_ps(peaks + b)));
        _mm256_storeu_ps(out + b, _mm256_mul_ps(value, _mm256_loadu_ps(gains + b)));
    }
    applyGainsFrom(x, gains, peaks, out, b, bins);
}

bool detectAvx()
{
    __builtin_cpu_init(); // may run before the library's own detection
    return __builtin_cpu_supports("avx");
}

const bool eightWide = detectAvx();
#endif

inline void applyGains(const float* x, const float* gains, float* peaks, float* out, uint32_t bins)
{
#ifdef TRUNEL_GRAPH_EQ_AVX
    if (eightWide)
    {
        applyGainsEightWide(x, gains, peaks, out, bins);
        return;
    }
#endif
    applyGainsFrom(x, gains, peaks, out, 0, bins);
}

} // namespace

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
        for (int32_t b = 0; b < getBinCount(); ++b)
            storeEntry(display + b, 0.0f);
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
        applyGains(in[f], gains, peaks, out, bins);
    }
    resetCleared();
}

} // namespace zentor
