#pragma once
// The base of the spectral modules whose state is a curve over the bins:
// one or more rows of one float per bin of the current settings, a bin
// parameter per row entry (8192 per exposed row, id row x 8192 + bin), and
// the persistence of the first row as custom data ("SampleRate", "FFTSize",
// "valuesForBin") under which a curve saved at one FFT size or sample rate
// comes back resampled onto the bins of another. Presets keep a curve of
// their own in their custom data.
//
// The graph interface (setValue .. isCleared) addresses an entry by its
// combined index row x bins + bin, the way the panels draw the rows.
//
// Threads: process reads and writes the rows and reads the bin frequencies
// on a processing thread; every other operation runs on the GUI thread.
// A row entry is one float read and written whole through relaxed atomic
// accesses (loadEntry, storeEntry) on both sides, without a lock. Settings
// change only while processing is stopped.

#include "model/editors/SpectralCurves.h"
#include "model/module/Trunel.h"
#include "model/parameters/Preset.h"
#include "modules/spectral/SpectralSupport.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace zentor
{

class SpectralUsingGraph : public Trunel, public SpectralCurves
{
public:
    // Bin parameters per exposed row: the bins of the largest FFT size the
    // preferences offer.
    static constexpr int32_t kBinParameters = 8192;
    // Saved values: the largest accepted FFT size and sample rate.
    static constexpr int64_t kLargestSavedFFTSize = 131072;
    static constexpr int64_t kSmallestSavedFFTSize = 512;
    static constexpr double kLargestSavedRate = 1000000.0;

    ~SpectralUsingGraph() override;

    // --- The graph interface ---

    // Raised to getMinimum (NaN too), stored, and when the entry has a
    // parameter, set into it and announced. Indexes outside the rows do
    // nothing.
    void setValue(int32_t index, float value) override;
    // 0 for an index whose bin is outside the rows.
    float getValue(int32_t index) const override;
    // Every row to 0; sets the cleared flag.
    void clearDisplay() override;
    void setHold(bool on) override;
    virtual float getDisplayMinimum() const = 0;
    float getDisplayMaximum() const override = 0;
    float getMaximum() const override = 0;
    virtual float getMinimum() const = 0;
    bool isCleared() const override { return cleared.load(std::memory_order_relaxed); }

    // 0 outside the table or before the first initialisation.
    float getBinFrequency(int32_t bin) const override;
    int32_t getGraphCount() const override { return rowCount; }
    int32_t getBinCount() const { return binCount; }

    // One row entry, read or written whole by either thread.
    static float loadEntry(const float* entry)
    {
        float value;
        __atomic_load(entry, &value, __ATOMIC_RELAXED);
        return value;
    }
    static void storeEntry(float* entry, float value) { __atomic_store(entry, &value, __ATOMIC_RELAXED); }

    // --- Module operations ---

    ContainedGUI* createGUI(wxWindow* window) override;
    void parameterUpdate(int32_t id, Parameter* parameter) override;
    void initialize() override;
    void preDSPInfoChanged() override;
    void postDSPInfoChanged() override;
    void preSave() override;
    void postLoad() override;
    void preSavePresets() override;
    void postLoadPresets() override;

protected:
    // rows: the row count; every row has parameters and is saved unless the
    // subclass lowers setSavedRows.
    explicit SpectralUsingGraph(int32_t rows);

    // The bin parameters of the saved rows, all "unused": range 0 to
    // maximum, step 0.01, 6 decimals. Constructors only.
    void createBinParameters(double maximum);
    // The parameters of the bins in use named prefix, the bin frequency and
    // " Hz", listed and enabled.
    void nameBinParameters(const std::string& prefix);
    // Every bin parameter back to "unused", as constructed.
    void resetBinParameters();
    void setSavedRows(int32_t rows) { savedRows = rows; }
    int32_t getSavedRows() const { return savedRows; }

    // The parameter of row r, bin b, or null (bins from 8192 on have none).
    Parameter* binParameter(int32_t row, int32_t bin) const;
    // Row r (null before the first initialisation).
    float* row(int32_t r) const { return hasRows() ? block.data() + size_t(r) * size_t(binCount) : nullptr; }
    float* binFrequencies() const { return hasRows() ? row(rowCount) : nullptr; }
    // Writes only when set, so that the line stays clean block after block.
    void resetCleared()
    {
        if (cleared.load(std::memory_order_relaxed))
            cleared.store(false, std::memory_order_relaxed);
    }
    void markCleared() { cleared.store(true, std::memory_order_relaxed); }
    // After row 0 entry `bin` was written by setValue or a load into a bin
    // without a parameter, or from its parameter by parameterUpdate.
    virtual void entryChanged(int32_t row, int32_t bin);
    // A row entry read from its parameter by parameterUpdate.
    void readEntry(int32_t row, int32_t bin);

    // The two halves of the persistence: the first row's values and the
    // settings written into custom data, and read back resampled into the
    // module's bin parameters (or a preset's stored values).
    void internalSave(std::map<std::string, std::string>& data, const Preset* preset);
    void internalLoad(const std::map<std::string, std::string>& data, Preset* preset);

private:
    // Decodes a combined index: false when its bin lies outside the rows.
    bool decode(int32_t index, int32_t& r, int32_t& b) const;
    void freeTables();
    bool hasRows() const { return block.data() != nullptr; }
    float savedValue(int32_t bin, const Preset* preset, int32_t row) const;

    const int32_t rowCount;
    // The rows one after the other, binCount floats each, then the bin
    // frequencies: what process reads, in one piece.
    AlignedArray<float> block;
    int32_t binCount = 0;
    std::atomic<bool> cleared{false};
    int32_t savedRows;
    // Names of the construction form, shared by every bin parameter.
    std::string unusedName;
};

} // namespace zentor
