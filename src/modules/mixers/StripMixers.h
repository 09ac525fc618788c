#pragma once
// Strip mixers: N channel strips, each with pan, mute, solo and volume,
// summed into a bus scaled by a master volume. MixerStereoOut sums into a
// stereo bus by a sine/cosine pan law (mono or stereo strips), MixerITUOut
// into five ITU loudspeakers by an angle, MixerStraightOut into one output
// per strip ("Multi Gain": pan, solo and master hidden and without effect).
// Strip s owns parameters 4s (pan), 4s+1 (mute), 4s+2 (solo) and 4s+3
// (volume); the master is 4N. When any strip is soloed, exactly the soloed
// strips sound; otherwise the unmuted ones. Every change ramps linearly
// over gainRampLength samples; a new mixer fades in from silence.
//
// Threads: parameterUpdate runs on the thread that set the parameter and
// only stores the values (atomic words) and counts the change; process
// runs on the processing thread, which works out the targets and prepares
// and runs the ramps, and updates the output meters while the editor is
// shown. Strip names, presets, commands and the editor run on the GUI
// thread; OSC renames are posted to it as module commands.

#include "foundation/PeakMeterState.h"
#include "model/editors/StripMixerModule.h"
#include "model/module/Trunel.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace zentor
{

class Mixer : public Trunel, public StripMixerModule
{
public:
    ~Mixer() override;

    void parameterUpdate(int32_t id, Parameter* parameter) override;
    // Pans through formatPanValue; everything else the base text.
    void getDisplayValue(Parameter* parameter, std::string& out) override;
    // Strip names to and from the custom data "StripName<n>".
    void preSave() override;
    void postLoad() override;
    void storePreset() override;
    // Also restores the preset's strip names and tells the panel.
    void setPreset(int32_t index) override;
    void postDSPInfoChanged() override;
    // The panel "MixerGUI" from the installed module-panel factory.
    ContainedGUI* createGUI(wxWindow* window) override;
    void initialize() override;
    // "MIXER_setStripName_<strip>" renames the strip to the argument.
    bool handleCommand(const std::string& command, const std::string& argument) override;
    void getOSCMethods(std::vector<std::string>& methods) override;
    bool getOSCMethodDescription(const std::string& method, std::string& help) override;
    // "strip_name_set" (strip, name) posts the rename to the GUI thread.
    void oscCallback(const std::string& address, const OSCArgumentList& arguments) override;

    // GUI thread. A strip outside 0 .. N-1 is ignored.
    void setStripName(int32_t strip, const std::string& name) override;
    bool hasStraightOutputs() const override { return false; }
    virtual void formatPanValue(double value, std::string& out) = 0;

    bool hasSolo() const override { return soloAvailable; }
    bool hasPan() const override { return panAvailable; }
    bool hasMaster() const override { return masterAvailable; }
    int32_t getStripCount() const override { return strips; }
    int32_t getMeterCount() const override { return outputs; }
    // The user's name of the strip, else "Strip <n>" counted from 1.
    bool getStripName(int32_t strip, std::string& out) override;
    // Takes each output's new reading into records (one per output, at
    // most 32); true when any output had one. GUI thread.
    bool readOutputMeters(MeterRecord* records) override;

    // For tests: the gain applied now to a strip.
    float getVolumeNow(int32_t strip) const { return volumeNow[size_t(strip)]; }

protected:
    Mixer(uint16_t strips, uint16_t channelsPerStrip, bool hasSolo, bool hasPan, bool hasMaster,
          int32_t outputs, int32_t panGains);

    // The pan gains of a strip at pan value p into targets[k].
    virtual void computePanGains(float pan, float* targets) const = 0;
    // The bus: a frame of the strips' inputs into the outputs at gains
    // `pan` (panGains per strip) and `volume`, times master.
    virtual void mixFrames(uint32_t first, uint32_t last, const float* const* pan, const float* volume,
                           float master) = 0;
    void processBus();
    void updateMeters();
    // The type identifier and name, and the module's name, with the strip
    // count after them.
    void declareTypeBySize(const std::string& identifier, const std::string& name);

    const int32_t strips;
    const int32_t channelsPerStrip;
    const int32_t outputs;
    const int32_t panGains;
    // Current pan gains, gain k of a strip at panIndex(k, strip), and their
    // steps and targets.
    size_t panIndex(int32_t k, int32_t strip) const { return size_t(k) * size_t(strips) + size_t(strip); }
    std::vector<float> panNow, panStep, panTarget;
    std::vector<float> volumeNow, volumeStep, volumeTarget;
    float masterNow = 0.0f, masterStep = 0.0f, masterTarget = 0.0f;

private:
    // Processing thread: a new change's targets, and the ramp to them.
    bool takeChanges();
    // Parameter thread: the parameter's value into its word.
    void storeValue(int32_t id);
    bool sounds(int32_t strip) const;
    void settleGains();
    void renamePorts(int32_t strip, const std::string& name);

    const bool soloAvailable, panAvailable, masterAvailable;
    // Every parameter's value, stored by parameterUpdate.
    std::unique_ptr<std::atomic<float>[]> values;
    std::atomic<uint32_t> changes{0};
    uint32_t seenChanges = 0;
    std::vector<float> panComputed;
    int32_t rampLength = 256;
    int32_t countdown = 0;
    bool rampPending = false;
    std::vector<std::unique_ptr<PeakMeterState>> meters;
    std::map<int32_t, std::string> stripNames;
    bool namesLoaded = false;
};

class MixerStereoOut : public Mixer
{
public:
    MixerStereoOut(uint16_t strips, uint16_t channelsPerStrip);
    void nameChannels() override;
    // Processing thread.
    void process() override;
    void formatPanValue(double value, std::string& out) override;

protected:
    void computePanGains(float pan, float* targets) const override;
    void mixFrames(uint32_t first, uint32_t last, const float* const* pan, const float* volume,
                   float master) override;
};

class MixerITUOut : public Mixer
{
public:
    MixerITUOut(uint16_t strips, uint16_t channelsPerStrip);
    void nameChannels() override;
    void process() override;
    void formatPanValue(double value, std::string& out) override;

protected:
    void computePanGains(float pan, float* targets) const override;
    void mixFrames(uint32_t first, uint32_t last, const float* const* pan, const float* volume,
                   float master) override;
};

class MixerStraightOut : public Mixer
{
public:
    explicit MixerStraightOut(uint16_t strips);
    void nameChannels() override;
    void process() override;
    void setStripName(int32_t strip, const std::string& name) override;
    bool hasStraightOutputs() const override { return true; }
    void formatPanValue(double, std::string&) override {}

protected:
    void computePanGains(float, float*) const override {}
    void mixFrames(uint32_t first, uint32_t last, const float* const* pan, const float* volume,
                   float master) override;
};

} // namespace zentor
