/*
 * Keeps rows of per-bin values in step between a float block, a fixed set of bin parameters, and
 * text saved with the module or its presets. Edits arrive through setValue or parameterUpdate and
 * end in the block; bins beyond the parameter set live in the block alone. internalSave writes the
 * values with their sample rate and FFT size, and internalLoad uses these to map them onto the
 * current bins. The tables exist from a successful initialize until the settings change, and most
 * methods do nothing or return 0 in between. A settings change therefore saves first, frees the
 * tables afterwards and needs initialize again.
 */
#include "modules/spectral/SpectralUsingGraph.h"

#include "engine_records/DSPInfo.h"
#include "foundation/Constants.h"
#include "foundation/Log.h"
#include "foundation/TextConversions.h"
#include "foundation/Translation.h"
#include "model/editors/EditorHost.h"
#include "model/parameters/Parameter.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace zentor
{

namespace
{

// These keys are part of the saved format. internalLoad gives up without the values key and
// assumes the current rate or size when one of the others is missing.
const char* const kSampleRateKey = "SampleRate";
const char* const kFFTSizeKey = "FFTSize";
const char* const kValuesKey = "valuesForBin";

// The bin frequency as a name shows it: six significant digits, right-aligned
// in eight characters.
std::string frequencyText(double frequency)
{
    std::string text = numberToText(frequency, NumberFormat::General, 6);
    // A frequency of 172.266 has seven characters and gets one leading blank.
    if (text.size() < 8)
        text.insert(0, 8 - text.size(), ' ');
    return text;
}

// The leading decimal integer of a text (blanks, a sign, digits), saturated
// to the 64-bit range; 0 when there are no digits.
int64_t leadingInteger(const std::string& text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    int64_t value = 0;
    // The limit lies far enough below a tenth of the maximum that value * 10 plus a digit cannot
    // overflow. A saturated value stays above it, so further digits leave it saturated, and its
    // negation still fits.
    const int64_t limit = std::numeric_limits<int64_t>::max() / 10 - 9;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = value >= limit ? std::numeric_limits<int64_t>::max() : value * 10 + (text[i] - '0');
    return negative ? -value : value;
}

bool isPowerOfTwo(int64_t value)
{
    // Subtracting 1 flips the lowest set bit and those below it, so a single-bit value leaves
    // nothing: 1024 & 1023 is 0, while 1536 & 1535 is 1024.
    return value > 0 && (value & (value - 1)) == 0;
}

// Saved bins (or groups) onto the current bins by frequency: each value
// lands on the bin below its frequency, the bins skipped between two
// targets are joined by a straight line, the last of several on one target
// wins and targets past the bins are dropped.
class FrequencyResampler
{
public:
    FrequencyResampler(std::vector<float>& out, double currentSpacing)
        : out(out), inverseSpacing(1.0 / currentSpacing)
    {
    }

    // Frequencies must arrive in ascending order, because a line is drawn only upward from the
    // last target. With value 1 on bin 2 and then 4 on bin 5, the step is 1 and bins 3 and 4
    // receive 2 and 3.
    void place(float value, double frequency)
    {
        const double position = std::floor(frequency * inverseSpacing);
        const int64_t bins = int64_t(out.size());
        // A target outside the bins, NaN included, becomes the count itself, which marks it as
        // dropped. Keeping that mark in last also stops any line from being drawn out of a dropped
        // target.
        const int64_t t = position >= 0.0 && position < double(bins) ? int64_t(position) : bins;
        if (t < bins)
        {
            out[size_t(t)] = value;
            if (t > last + 1)
            {
                const float from = out[size_t(last)];
                const float step = float((out[size_t(t)] - from) / float(t - last));
                for (int64_t j = last + 1; j < t; ++j)
                    out[size_t(j)] = from + step * float(j - last);
            }
        }
        last = t;
    }

private:
    std::vector<float>& out;
    const double inverseSpacing;
    // Starting at 0 means that a first target above bin 1 is joined to whatever out[0] already
    // held.
    int64_t last = 0;
};

} // namespace

SpectralUsingGraph::SpectralUsingGraph(int32_t rows) : rowCount(rows), savedRows(rows) {}

SpectralUsingGraph::~SpectralUsingGraph() = default;

// Creates a fixed number of parameters whatever the FFT size, with id r * kBinParameters + b, the
// layout that binParameter and parameterUpdate rely on. They start hidden and disabled until
// nameBinParameters claims them, and are not saved themselves because preSave stores the values as
// text.
void SpectralUsingGraph::createBinParameters(double maximum)
{
    unusedName = translate("unused");
    for (int32_t r = 0; r < savedRows; ++r)
        for (int32_t b = 0; b < kBinParameters; ++b)
        {
            Parameter& parameter = addNumber(r * kBinParameters + b, unusedName)
                                       .untranslated()
                                       .range(0.0, maximum)
                                       .decimals(6)
                                       .hidden()
                                       .parameter();
            parameter.setSaved(false);
            parameter.setAttribute(ParameterAttributes::isDisabled, "1");
        }
}

// Needs the tables, since binCount is 0 without them and nothing is named. Parameters past the
// current bins are left alone, so names from a larger spectrum remain until resetBinParameters
// runs.
void SpectralUsingGraph::nameBinParameters(const std::string& prefix)
{
    const DSPInfo* dsp = getDSPInfo();
    if (!dsp)
        return;
    const std::string translated = translate(prefix);
    const int32_t named = std::min(binCount, kBinParameters);
    for (int32_t b = 0; b < named; ++b)
    {
        const std::string name =
            translated + frequencyText(dsp->sampleRate / double(dsp->fftSize) * b) + " Hz";
        for (int32_t r = 0; r < savedRows; ++r)
            if (Parameter* parameter = binParameter(r, b))
            {
                parameter->setName(name);
                parameter->setSaved(false);
                parameter->setExposed(true);
                parameter->setVisible(true);
                parameter->setAttribute(ParameterAttributes::isDisabled, "0");
            }
    }
}

void SpectralUsingGraph::resetBinParameters()
{
    for (int32_t r = 0; r < savedRows; ++r)
        for (int32_t b = 0; b < kBinParameters; ++b)
            if (Parameter* parameter = binParameter(r, b))
            {
                parameter->setName(unusedName);
                parameter->setSaved(false);
                parameter->setExposed(false);
                parameter->setVisible(false);
                parameter->setAttribute(ParameterAttributes::isDisabled, "1");
            }
}

// Null means that the entry has no parameter, and callers then fall back on the block.
Parameter* SpectralUsingGraph::binParameter(int32_t r, int32_t b) const
{
    if (r < 0 || r >= savedRows || b < 0 || b >= kBinParameters)
        return nullptr;
    return getParameter(r * kBinParameters + b);
}

bool SpectralUsingGraph::decode(int32_t index, int32_t& r, int32_t& b) const
{
    if (binCount <= 0 || !hasRows() || index < 0)
        return false;
    // The row is clamped so that an index past the end shows up as too large a bin. With 512 bins
    // and 2 rows, index 600 is row 1, bin 88, while 1100 leaves bin 588 and is refused.
    r = std::min(index / binCount, rowCount - 1);
    b = index - r * binCount;
    return b < binCount;
}

void SpectralUsingGraph::setValue(int32_t index, float value)
{
    const float minimum = getMinimum();
    // The negated comparison turns NaN into the minimum as well. No upper limit is applied.
    if (!(value >= minimum))
        value = minimum;
    int32_t r = 0;
    int32_t b = 0;
    if (!decode(index, r, b))
        return;
    storeEntry(row(r) + b, value);
    Parameter* parameter = binParameter(r, b);
    if (!parameter)
    {
        // Without a parameter there is no update to fire, so the change is reported directly.
        entryChanged(r, b);
        return;
    }
    parameter->setValue(value);
    fireParameterUpdate(parameter, true);
}

float SpectralUsingGraph::getValue(int32_t index) const
{
    int32_t r = 0;
    int32_t b = 0;
    return decode(index, r, b) ? loadEntry(row(r) + b) : 0.0f;
}

void SpectralUsingGraph::clearDisplay()
{
    if (hasRows())
        for (size_t i = 0; i < size_t(binCount) * size_t(rowCount); ++i)
            storeEntry(block.data() + i, 0.0f);
    markCleared();
}

void SpectralUsingGraph::setHold(bool) {}

float SpectralUsingGraph::getBinFrequency(int32_t bin) const
{
    if (!hasRows() || bin < 0 || bin >= binCount)
        return 0.0f;
    return binFrequencies()[bin];
}

ContainedGUI* SpectralUsingGraph::createGUI(wxWindow* window)
{
    // A missing factory and a factory that returns no panel both fall through to the base module's
    // GUI.
    if (ModulePanelFactory* factory = getModulePanelFactory())
        if (ContainedGUI* panel = factory->createModulePanel("SpectralGraphGUI", *this, window))
            return panel;
    return Trunel::createGUI(window);
}

void SpectralUsingGraph::parameterUpdate(int32_t id, Parameter* parameter)
{
    Trunel::parameterUpdate(id, parameter);
    // Negative ids must leave before the division: it truncates toward zero, so -1 would pass as
    // row 0 with bin -1.
    if (id < 0)
        return;
    const int32_t r = id / kBinParameters;
    const int32_t b = id % kBinParameters;
    // Ids beyond the saved rows belong to other parameters and are not treated as bins.
    if (r < savedRows && b < binCount && hasRows())
        readEntry(r, b);
}

void SpectralUsingGraph::readEntry(int32_t r, int32_t b)
{
    float value = 0.0f;
    if (Parameter* parameter = binParameter(r, b))
        parameter->getValue(value);
    storeEntry(row(r) + b, value);
    entryChanged(r, b);
}

void SpectralUsingGraph::entryChanged(int32_t, int32_t) {}

void SpectralUsingGraph::initialize()
{
    Trunel::initialize();
    freeTables();
    const DSPInfo* dsp = getDSPInfo();
    if (!dsp)
        return;
    const int32_t bins = int32_t(dsp->bins);
    // The extra row holds the bin centre frequencies.
    if (!block.allocatePacked(size_t(bins) * size_t(rowCount + 1)))
    {
        freeTables();
        return;
    }
    // Set only after the allocation succeeded, so a failure leaves the count at 0 and index
    // lookups are refused.
    binCount = bins;
    const double spacing = dsp->sampleRate / double(dsp->fftSize);
    float* centres = binFrequencies();
    for (int32_t b = 0; b < bins; ++b)
        centres[b] = float(spacing * b);
}

void SpectralUsingGraph::freeTables()
{
    block.reset();
    binCount = 0;
}

// Saves before the settings change, while the values still match the rate and FFT size recorded
// beside them.
void SpectralUsingGraph::preDSPInfoChanged()
{
    Trunel::preDSPInfoChanged();
    preSave();
}

// Dropping the tables sets the bin count to 0, so value access is refused until initialize has
// built them for the new size.
void SpectralUsingGraph::postDSPInfoChanged()
{
    Trunel::postDSPInfoChanged();
    freeTables();
}

void SpectralUsingGraph::preSave()
{
    Trunel::preSave();
    std::map<std::string, std::string> data;
    internalSave(data, nullptr);
    // Entries are set key by key, so this step names no other custom data of the module.
    for (const auto& entry : data)
        setCustomData(entry.first, entry.second);
}

// Has to run after initialize, since without rows the saved text is not applied. Once the text is
// loaded, the rows are refilled from the parameters and an update is fired for each one.
void SpectralUsingGraph::postLoad()
{
    Trunel::postLoad();
    if (!hasRows())
        return;
    internalLoad(getCustomDataMap(), nullptr);
    for (int32_t r = 0; r < savedRows; ++r)
        for (int32_t b = 0; b < std::min(binCount, kBinParameters); ++b)
            if (Parameter* parameter = binParameter(r, b))
            {
                float value = 0.0f;
                parameter->getValue(value);
                storeEntry(row(r) + b, value);
                setParameterFloat(parameter, value);
                fireParameterUpdate(parameter, true);
            }
}

void SpectralUsingGraph::preSavePresets()
{
    Trunel::preSavePresets();
    for (const std::unique_ptr<Preset>& preset : getPresets())
        internalSave(preset->customData, preset.get());
}

void SpectralUsingGraph::postLoadPresets()
{
    Trunel::postLoadPresets();
    for (const std::unique_ptr<Preset>& preset : getPresets())
        internalLoad(preset->customData, preset.get());
}

// Picks the source in order: the preset's stored value when a preset is given, else the live
// parameter, else the block. A preset stores values by parameter id, so a bin without a parameter
// reads as 0 there.
float SpectralUsingGraph::savedValue(int32_t b, const Preset* preset, int32_t r) const
{
    Parameter* parameter = binParameter(r, b);
    if (preset)
    {
        if (!parameter)
            return 0.0f;
        // A stored value the preset lacks is made empty.
        return float(const_cast<Preset*>(preset)->values[parameter->getId()].doubleValue);
    }
    if (parameter)
    {
        float value = 0.0f;
        parameter->getValue(value);
        return value;
    }
    return hasRows() ? loadEntry(row(r) + b) : 0.0f;
}

void SpectralUsingGraph::internalSave(std::map<std::string, std::string>& data, const Preset* preset)
{
    const DSPInfo* dsp = getDSPInfo();
    if (!dsp)
        return;
    data[kSampleRateKey] = std::to_string(dsp->sampleRateInt);
    data[kFFTSizeKey] = std::to_string(dsp->fftSize);
    const int32_t bins = int32_t(dsp->bins);
    std::string text;
    text.reserve(size_t(bins) * size_t(savedRows) * 10);
    for (int32_t r = 0; r < savedRows; ++r)
        for (int32_t b = 0; b < bins; ++b)
        {
            double value = 0.0;
            // A live parameter is read as a double here, because savedValue would round it to
            // float first.
            Parameter* parameter = preset ? nullptr : binParameter(r, b);
            if (parameter)
                parameter->getValue(value);
            else
                value = double(savedValue(b, preset, r));
            // Values are written row after row, each followed by a comma, so 2 rows of 512 bins
            // make 1024 values.
            text += doubleToString(value, true);
            text += ',';
        }
    data[kValuesKey] = text;
}

// Rescales the saved values when the rate or FFT size differs, then writes them to the preset, or
// to the live parameters and block when preset is null. An unusable rate or size is logged and
// leaves the current values unchanged.
void SpectralUsingGraph::internalLoad(const std::map<std::string, std::string>& data, Preset* preset)
{
    const DSPInfo* dsp = getDSPInfo();
    const auto found = data.find(kValuesKey);
    if (!dsp || found == data.end())
        return;

    std::vector<std::string> pieces;
    splitString(found->second, ",", pieces);
    std::vector<float> v;
    v.reserve(pieces.size());
    bool malformed = false;
    for (const std::string& piece : pieces)
    {
        double value = 0.0;
        if (!ZStringToDouble(piece, &value))
            malformed = true;
        // An unreadable piece still takes its place in the list, otherwise all later values would
        // slide down a bin.
        v.push_back(float(value));
    }
    if (malformed)
        logError("SpectralUsingGraph::internalLoad1");

    int64_t savedRate = int64_t(dsp->sampleRateInt);
    bool valid = true;
    const auto rateText = data.find(kSampleRateKey);
    if (rateText != data.end())
    {
        double rate = 44100.0;
        if (!ZStringToDouble(rateText->second, &rate))
            logError("SpectralUsingGraph::internalLoad2");
        // NaN fails these comparisons, so it is refused along with fractional and out-of-range
        // rates.
        valid = rate >= 1.0 && rate <= kLargestSavedRate && std::floor(rate) == rate;
        if (valid)
            savedRate = int64_t(rate);
    }
    int64_t savedSize = int64_t(dsp->fftSize);
    const auto sizeText = data.find(kFFTSizeKey);
    if (sizeText != data.end())
        savedSize = leadingInteger(sizeText->second);
    // The branches below divide the larger size by the smaller and rely on a whole ratio.
    valid = valid && isPowerOfTwo(savedSize) && savedSize >= kSmallestSavedFFTSize &&
            savedSize <= kLargestSavedFFTSize;

    const int64_t n = int64_t(dsp->fftSize);
    const int64_t bins = n / 2;
    if (!valid || bins <= 0)
    {
        logError("SpectralUsingGraph::internalLoad3");
        return;
    }
    const int64_t savedBins = savedSize / 2;
    if (int64_t(v.size()) < savedBins)
    {
        logError("SpectralUsingGraph::internalLoad3");
        // A short text is padded with zeros, so the indexing below stays inside the list for all
        // saved bins.
        v.resize(size_t(savedBins), 0.0f);
    }

    std::vector<float> out(static_cast<size_t>(bins));
    // Starts from the current values, so bins that no saved value reaches keep what they had.
    for (int64_t b = 0; b < bins; ++b)
        out[size_t(b)] = savedValue(int32_t(b), preset, 0);

    const bool sameRate = savedRate == int64_t(dsp->sampleRateInt);
    if (sameRate && savedSize == n)
        std::copy_n(v.begin(), size_t(bins), out.begin());
    else if (sameRate && savedSize > n)
    {
        // Averages k neighbours: from size 2048 to 1024, bin i becomes the mean of saved bins 2i
        // and 2i + 1.
        const int64_t k = savedSize / n;
        const float scale = 1.0f / float(k);
        for (int64_t i = 0; i < bins; ++i)
        {
            float sum = 0.0f;
            for (int64_t j = 0; j < k; ++j)
                sum += v[size_t(k * i + j)];
            out[size_t(i)] = sum * scale;
        }
    }
    else if (sameRate)
    {
        // Spreads each saved bin over m bins: from 512 to 1024, saved values 1 and 3 begin the
        // result with 1, 2, 3. The last saved bin has no successor and is held flat.
        const int64_t m = n / savedSize;
        for (int64_t i = 0; i < savedBins; ++i)
        {
            const float step = i + 1 < savedBins ? (v[size_t(i + 1)] - v[size_t(i)]) / float(m) : 0.0f;
            for (int64_t j = 0; j < m; ++j)
                out[size_t(i * m + j)] = v[size_t(i)] + float(j) * step;
        }
    }
    else
    {
        // At another rate bins match by frequency, not index. From 48000 to 44100 at size 1024,
        // saved bins 11 and 12 (515.625 and 562.5 Hz) land on bins 11 and 13, and bin 12 is
        // interpolated.
        const double savedSpacing = double(savedRate) / double(savedSize);
        const double currentSpacing = double(dsp->sampleRateInt) / double(n);
        if (savedSize >= n)
        {
            const int64_t k = savedSize / n;
            const float scale = 1.0f / float(k);
            FrequencyResampler resampler(out, currentSpacing);
            for (int64_t i = 0; i < bins; ++i)
            {
                float sum = 0.0f;
                float frequencies = 0.0f;
                for (int64_t j = k * i; j < k * i + k; ++j)
                {
                    sum += v[size_t(j)];
                    frequencies += float(double(j) * savedSpacing);
                }
                // A group of one passes its frequency on in double precision; larger groups use
                // the mean of the float sum.
                if (k == 1)
                    resampler.place(sum, double(i) * savedSpacing);
                else
                    resampler.place(sum * scale, double(frequencies * scale));
            }
        }
        else
        {
            const double inverse = 1.0 / currentSpacing;
            for (int64_t i = 0; i < savedBins; ++i)
            {
                // h and s are the bins where this saved value and the next one land. From 512 at
                // 48000 to 1024 at 44100, saved bins 1 and 2 land on bins 2 and 4, so bin 3 gets
                // the midpoint.
                const int64_t h = int64_t(std::floor(double(float(double(i) * savedSpacing)) * inverse));
                const int64_t s = int64_t(std::floor(double(float(double(i + 1) * savedSpacing)) * inverse));
                // Clipping s to the bin count keeps h + j inside the output, and a start beyond
                // the bins gives no span at all.
                const int64_t c = std::min(s, bins) - h;
                if (h < bins)
                    out[size_t(h)] = v[size_t(i)];
                if (c > 0)
                {
                    const float step =
                        i + 1 < savedBins ? (v[size_t(i + 1)] - v[size_t(i)]) / float(c) : 0.0f;
                    for (int64_t j = 1; j < c; ++j)
                        out[size_t(h + j)] = v[size_t(i)] + float(j) * step;
                }
            }
        }
    }

    for (int64_t b = 0; b < bins; ++b)
    {
        Parameter* parameter = binParameter(0, int32_t(b));
        // A preset takes only bins that have a parameter. For the live module the remaining bins
        // go straight into the block and are reported one by one, while postLoad fires the updates
        // for the parameters set here.
        if (preset)
        {
            if (parameter)
                preset->values[parameter->getId()].doubleValue = double(out[size_t(b)]);
        }
        else if (parameter)
            parameter->setValue(out[size_t(b)]);
        else if (hasRows())
        {
            storeEntry(row(0) + b, out[size_t(b)]);
            entryChanged(0, int32_t(b));
        }
    }
}

} // namespace zentor
