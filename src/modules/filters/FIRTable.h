#pragma once
// The FIR table: convolves its input with up to 4096 coefficients, each a
// parameter ("Point 0" .. "Point 4095"), over the first "Length" of them,
// and gives its latency L / 2 on a second output. An audio file of the
// media pool ("Audio File") loads its first channel into the points and its
// length into "Length"; "Fade out impulse" fades the last fade-length points
// of the working table. "Length" is limited to 1 .. 4096 before any index,
// whatever set it.
//
// Threads: point, length and fade updates write the tables on the thread
// that set the parameter, while the processing thread reads them (single
// floats and one atomic length); the media pool calls on the GUI thread.

#include "media/MediaPool.h"
#include "model/module/Trunel.h"

#include <atomic>
#include <string>

namespace zentor
{

class FIRTable : public Trunel, public MediaPoolUser
{
public:
    static constexpr int32_t kPoints = 4096;
    static constexpr int32_t ParameterAudioFile = 1560000;
    static constexpr int32_t ParameterMediaPoolShortcut = 1560001;
    static constexpr int32_t ParameterLength = 1560002;
    static constexpr int32_t ParameterFade = 1560003;
    static const char* const kNoFile;

    FIRTable();
    ~FIRTable() override;

    void parameterUpdate(int32_t id, Parameter* parameter) override;
    void nameChannels() override;
    // Processing thread.
    void process() override;
    void initialize() override {}
    // GUI thread: the graph panel of the 4096 points, from the module-panel
    // factory; the generic panel when none is installed.
    ContainedGUI* createGUI(wxWindow* window) override;

    void mediaFileLoaded(const std::string& path, const std::string& name) override;
    void mediaFileUnloaded(const std::string& path, const std::string& name) override;

    void fadeTail();
    void copyRawTable();

    int32_t getLength() const { return length.load(std::memory_order_acquire); }
    float getWorkingPoint(int32_t index) const { return working[index]; }

private:
    float pointValue(int32_t index) const;
    bool fadeOn() const;
    void readLength();
    // Loads the named pool file into the tables; setPoints also sets the
    // point and length parameters (firing their updates).
    void loadFile(const std::string& name, bool setPoints);

    float* history = nullptr;
    float* raw = nullptr;
    float* working = nullptr;
    std::atomic<int32_t> length{kPoints};
    std::string loadedName;
};

} // namespace zentor
