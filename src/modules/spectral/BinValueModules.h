#pragma once
// The bin read-outs: one bin of a frequency or magnitude stream, picked by
// the first sample of the block on the audio input, made visible. Displays
// show the value as the module's name; extractors hold it in their value
// parameter (firing its links) and, in-line, play it on their audio output.
// Each is in-line (pulled, passing the spectral stream on) or terminal (no
// outputs, run from the clock's post-block list).
//
// Threads: the update runs on the processing thread and keeps the value
// last seen. A display hands a changed value to the GUI thread, whose idle
// call posts the rename (event 9) with the value's doubleToString text; an
// extractor sets its parameter and fires its links on the processing thread.

#include "engine_records/ClockListener.h"
#include "foundation/IdleListeners.h"
#include "model/editors/IdleSubscription.h"
#include "model/module/Trunel.h"
#include "modules/common/ClockRegistration.h"
#include "modules/monitors/HandOver.h"

#include <cstdint>
#include <string>

namespace zentor
{

class BinValueModule : public Trunel, public ClockListener, public GuiIdleListener
{
public:
    ~BinValueModule() override;

    void initialize() override;
    void preDSPInfoChanged() override;
    void postDSPInfoChanged() override;
    void nameChannels() override;
    // Processing thread (in-line forms).
    void process() override;
    // Processing thread, after each block (terminal forms).
    void tick(uint64_t samplePosition, bool beforeBlock) override;
    // GUI thread (displays).
    void onGuiIdle(double elapsedMs) override;

    bool isTerminal() const { return terminal; }
    // The bin read in the last update.
    int32_t getBinIndex() const { return binIndex; }

protected:
    // kind: ChannelKindFrequency or ChannelKindMagnitude. valueName: the
    // extractor's parameter, null for a display.
    BinValueModule(int32_t kind, int terminalSwitch, const char* plainId, const char* typeName,
                   const char* valueName);

private:
    void update();

    const int32_t kind;
    const bool terminal;
    const bool extractor;
    ClockRegistration clock;
    int32_t binIndex = 0;
    double lastValue = 0.0;
    HandOver<double> changed;
    GuiIdleSubscription idle;
};

class FrequencyValueDisplay : public BinValueModule
{
public:
    explicit FrequencyValueDisplay(int terminal);
};

class MagnitudeValueDisplay : public BinValueModule
{
public:
    explicit MagnitudeValueDisplay(int terminal);
};

class FrequencyValueExtractor : public BinValueModule
{
public:
    explicit FrequencyValueExtractor(int terminal);
};

class MagnitudeValueExtractor : public BinValueModule
{
public:
    explicit MagnitudeValueExtractor(int terminal);
};

} // namespace zentor
