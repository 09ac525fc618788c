#pragma once
// What both MIDI monitors share: a ring of the newest event lines, rebuilt
// into one text each block that brought events (or a clear), and handed to
// the slower idle call, which shows it as "MIDI Activity". The plain form has
// no output and works from the clock's post-block list; the passthrough form
// passes every event on unchanged, frozen or not.
//
// Threads: the block work runs on the processing thread and owns the ring;
// the text goes to the GUI thread through a double buffer, so the idle call
// never reads a text being written. "Freeze" and "Clear Buffer" reach the
// processing thread as flags; a clear empties the log at the next block
// (while frozen it only turns the switch off).

#include "engine_records/ClockListener.h"
#include "foundation/IdleListeners.h"
#include "foundation/MIDIEvent.h"
#include "model/editors/IdleSubscription.h"
#include "model/module/Trunel.h"
#include "modules/common/ClockRegistration.h"
#include "modules/monitors/HandOver.h"

#include <atomic>
#include <cstdint>

namespace zentor
{

class MIDIMonitorBase : public Trunel, public ClockListener, public NonGuiIdleListener
{
public:
    enum Parameters
    {
        ParameterFreeze = 0,
        ParameterMIDIActivity = 1,
        ParameterClearBuffer = 2
    };

    static constexpr int32_t lineSize = 64;
    static constexpr size_t textSize = 4096;
    static constexpr int32_t mostLines = 63;

    ~MIDIMonitorBase() override;

    void parameterUpdate(int32_t id, Parameter* parameter) override;
    void postDSPInfoChanged() override;
    void process() override;
    // GUI thread: the "MIDIMonitorGUI" panel from the panel factory.
    ContainedGUI* createGUI(wxWindow* window) override;
    void preDSPInfoChanged() override;
    void initialize() override;

    // Processing thread, from the post-block list (plain form).
    void tick(uint64_t samplePosition, bool beforeBlock) override;
    // GUI thread: shows a rebuilt text.
    void onIdle() override;

    bool isPlain() const { return plain; }
    int32_t getLineCount() const { return lineCount; }
    const ClockRegistration& clockRegistration() const { return clock; }

protected:
    // argument 1: the plain form; any other value the passthrough form.
    // header: the text's first line (empty: none); activity: the default of
    // "MIDI Activity", whose control is read-only unless activityEnabled.
    MIDIMonitorBase(int argument, int32_t lines, const char* header, const char* activity,
                    bool activityEnabled, const char* errorLine);
    // One block of the first MIDI input; position is the block's first sample.
    void logEvents(uint64_t position);
    // Formats the line of one event into `line` (lineSize characters).
    virtual void formatLine(const MIDIEvent& event, uint64_t position, char* line) = 0;

private:
    void rebuildText();

    const bool plain;
    const int32_t lineCount;
    const char* const header;
    const char* const errorLine;
    ClockRegistration clock;
    char lines[mostLines][lineSize];
    // The index of the oldest line.
    int32_t oldest = 0;
    TextHandOver<textSize> text;
    std::atomic<bool> frozen{false};
    std::atomic<bool> clearRequested{false};
    NonGuiIdleSubscription idle;
};

} // namespace zentor
