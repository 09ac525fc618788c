#pragma once
// The spectral graph: a spectral source playing one drawn curve as the
// magnitude frame of every spectral frame, with each drawn bin's frequency
// (0 where the curve is 0) as the frequency frame. "PVOC File" loads the
// first analysis frame of a phase-vocoder file of the media pool into the
// curve, and its frequencies in place of the bin centres.
//
// Threads: the media pool's notices, parameter changes and loading run on
// the GUI thread; process reads the row and the frequencies without a lock.

#include "media/MediaPool.h"
#include "modules/spectral/SpectralUsingGraph.h"

#include <string>

namespace zentor
{

class SpectralGraph : public SpectralUsingGraph, public MediaPoolUser
{
public:
    static constexpr int32_t ParameterPVOCFile = 608192;
    static constexpr int32_t ParameterMediaPoolShortcut = 608193;
    static const char* const kNoFile;

    SpectralGraph();
    ~SpectralGraph() override;

    float getDisplayMinimum() const override { return 0.0f; }
    float getDisplayMaximum() const override { return 1.0f; }
    float getMaximum() const override { return 1.0f; }
    float getMinimum() const override { return 0.0f; }

    void parameterUpdate(int32_t id, Parameter* parameter) override;
    void initialize() override;
    void postDSPInfoChanged() override;
    // Processing thread.
    void process() override;

    void mediaFileLoaded(const std::string& path, const std::string& name) override;
    void mediaFileUnloaded(const std::string& path, const std::string& name) override;

private:
    void loadPVOCFile();

    Parameter* fileChoice = nullptr;
};

} // namespace zentor
