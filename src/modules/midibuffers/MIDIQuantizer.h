#pragma once
// Moves MIDI events forward onto a grid in quarter notes: note starts to
// the next grid line ("Quantize Note Start"), note ends by the shift of
// their start and then, with "Quantize Note End", to the next grid line,
// other messages to the next grid line. Time follows the sync source's
// position while it plays and runs on by itself at its tempo otherwise (120
// bpm without a source). The basic variant reads its grid from an audio
// input (1 quarter note when the value is not above 0). Events that a jump
// of the time base left behind go out at the start of the next block.
//
// Threads: grid and flags go from the parameter side to process through
// atomics. Scheduled events wait in storage reserved outside the processing
// thread; beyond its room they are dropped and counted, and the idle call
// logs the count.

#include "model/module/Trunel.h"
#include "modules/midibuffers/DropReport.h"
#include "modules/midibuffers/TimedEventList.h"

#include <atomic>
#include <cstdint>

namespace zentor
{

class MIDIQuantizer : public Trunel
{
public:
    enum Parameters
    {
        ParameterQuantizeToNext = 0,
        ParameterQuantizeNoteStart = 3,
        ParameterQuantizeNoteEnd = 4
    };
    static constexpr size_t kInputRoom = 1024;
    static constexpr size_t kOutputRoom = 1024;
    static constexpr size_t kScheduleRoom = 8192;
    static constexpr size_t kStartRoom = 512;

    explicit MIDIQuantizer(bool basic = false);
    ~MIDIQuantizer() override;

    // The grid of a "Quantize to next" index, 0 outside the choices.
    static double gridOfChoice(int index);

    void parameterUpdate(int32_t id, Parameter* parameter) override;
    void initialize() override;
    void postDSPInfoChanged() override;
    void nameChannels() override;
    void start() override {}
    // Processing thread.
    void process() override;

    bool isBasic() const { return basic; }
    double grid() const { return gridSize.load(std::memory_order_relaxed); }
    size_t scheduledCount() const { return schedule.size(); }
    size_t noteStartCount() const { return startCount; }
    uint64_t droppedCount() const
    {
        return schedule.droppedCount() + droppedOutput.load() + droppedStarts.load();
    }

private:
    struct NoteStart
    {
        uint8_t note;
        uint32_t tagBits;
        double arrival;
        double scheduled;
    };
    static double nextGridLine(double time, double grid);
    // The place of the key among the note starts (its own when present).
    size_t findStart(uint8_t note, uint32_t tagBits) const;
    void scheduleEvent(const MIDIEvent& event, double arrival, double grid, bool quantizeStart,
                       bool quantizeEnd);

    bool basic;
    std::atomic<double> gridSize{0.0};
    std::atomic<bool> quantizeStart{true};
    std::atomic<bool> quantizeEnd{false};
    double clock = 0.0;
    TimedEventList<double> schedule;
    NoteStart starts[kStartRoom];
    size_t startCount = 0;
    std::atomic<uint64_t> droppedOutput{0};
    std::atomic<uint64_t> droppedStarts{0};
    DropReport report;
};

} // namespace zentor
