#pragma once
// The lookup table: maps every input sample, read as a position from 0 to
// 511, through a circular table of 512 points ("Point 0" .. "Point 511",
// one period of a sine at first) by one of six rules: truncation, rounding,
// straight lines, a four-point fifth-order spline, a four-point cubic
// Hermite and a six-point fifth-order spline, all in double precision. The
// table sits in one block with two guard points before it and three after,
// copies of the points at the other end, so every rule reads its neighbours
// at one masked index without a branch. A position is taken modulo 512;
// the fractional rules read a negative position from the point below it
// (floor), so the table stays circular there too; positions beyond the
// 32-bit range and NaN are held at the range's ends.
//
// An audio file of the media pool ("Audio File") fills the points with the
// first 512 samples of its first channel (0.0 past its end), each point
// set and fired; a saved patch that names a pooled file fills the table from
// the file and keeps the stored points.
//
// Threads: point updates and file loads write single points on the thread
// that changed the parameter while the processing thread reads them, each
// an atomic word (a block may see a table half old, half new). The media
// pool calls on the GUI thread.

#include "media/MediaPool.h"
#include "model/module/Trunel.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace zentor
{

class LookupTable : public Trunel, public MediaPoolUser
{
public:
    static constexpr int32_t kPoints = 512;
    static constexpr int32_t ParameterInterpolation = 512;
    static constexpr int32_t ParameterAudioFile = 513;
    static constexpr int32_t ParameterMediaPoolShortcut = 514;
    enum Interpolation : int32_t
    {
        Truncation = 0,
        Rounding = 1,
        Linear = 2,
        Spline4 = 3,
        Hermite4 = 4,
        Spline6 = 5
    };
    static const char* const kNoFile;

    LookupTable();
    ~LookupTable() override;

    void parameterUpdate(int32_t id, Parameter* parameter) override;
    void nameChannels() override;
    // The table and its guard points to 0.0, before the first update.
    void initialize() override;
    // Processing thread.
    void process() override;
    // GUI thread: the graph panel of the 512 points from the module-panel
    // factory; the generic panel when none is installed.
    ContainedGUI* createGUI(wxWindow* window) override;

    void mediaFileLoaded(const std::string& path, const std::string& name) override;
    void mediaFileUnloaded(const std::string& path, const std::string& name) override;

    // Point k of the table, k from -2 to 514 (the guard points included).
    float tablePoint(int32_t k) const { return table[k].load(std::memory_order_relaxed); }
    int32_t getInterpolation() const { return interpolation.load(std::memory_order_relaxed); }

private:
    float pointParameter(int32_t index) const;
    void setPoint(int32_t index, float value);
    void copyGuardPoints();
    // Looks the pool name up; the file's first channel into the points (each
    // set and fired) or, without setPoints, straight into the table.
    void loadFile(const std::string& name, bool setPoints);

    alignas(64) std::atomic<float> storage[520];
    std::atomic<float>* const table = storage + 4;
    std::atomic<int32_t> interpolation{Linear};
    std::string lastFile;
};

} // namespace zentor
