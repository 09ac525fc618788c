#pragma once
// A module that wraps one group and runs it under DSP settings of its own.
//
// One-sample mode: the group runs with a block size of 1, frame by frame
// through each outer block, so a cable loop inside it delays by one sample.
// Resampling mode: the group runs at the outer sample rate and block size
// times a factor; audio is converted with the speexdsp resampler and MIDI
// frame offsets are scaled. Both run the group through its output
// connector, so a group without output channels is not run.
//
// To the patch the adapter shows the group's channels, name, type name,
// editor and geometries; parameters other than its own "Mode", "Randomize",
// "Mutate", "Open UI" and "Use fades" reach the group.

#include "foundation/Mutex.h"
#include "model/DSPAdapterModule.h"
#include "model/MIDIEventBuffer.h"
#include "model/Trunel.h"

#include <memory>
#include <vector>

struct SpeexResamplerState_;

namespace zentor
{

class TrunelGroup;

class DSPAdapter : public Trunel, public DSPAdapterModule
{
public:
    // `settings` are the DSP settings the group is to run with (copied).
    DSPAdapter(TrunelContext* context, TrunelGroup* group, const DSPInfo* settings, int32_t resampling,
               double factor);
    ~DSPAdapter() override;

    // The group while the adapter holds it; null once released.
    TrunelGroup* getWrappedGroup() override { return group; }
    // The settings the group runs with; replaced by every DSP or factor change.
    const DSPInfo& getInnerDSPInfo() override { return *innerSettings; }
    int32_t isResampling() const { return resampling; }
    bool usesSampleRateFactor() const override { return resampling != 0; }
    double getSampleRateFactor() const override { return factor; }
    int32_t getResampleQuality() const { return resampleQuality; }

    // Resampling mode only: new inner settings and resamplers. GUI thread;
    // waits for the lock the processing thread only tries.
    void setSampleRateFactor(double value);
    // Hands the group back, reset to the outer settings; the adapter no
    // longer owns it.
    TrunelGroup* releaseWrappedGroup();

    // For tests and editors: the lock guarding a factor change.
    Mutex& getLock() { return lock; }

    bool init(TrunelContext* context, DSPInfo* dspInfo) override;
    // New outer settings: new inner settings, resamplers and a reset group.
    void postDSPInfoChanged() override;
    // Processing thread. Resampling mode only tries the lock; while a factor
    // change holds it the block is silent and carries no MIDI.
    void process() override;

    // Forwarding: the adapter's own "Mode", "Randomize", "Mutate", "Open UI"
    // (and, where noted, "Use fades") act on the adapter; every other id and
    // the editor, geometry, custom data and presets reach the group.
    void getDisplayValue(Parameter* parameter, std::string& out) override;
    bool setParameterFrom(Parameter* parameter, Parameter* source) override;
    bool setParameterBool(Parameter* parameter, bool value) override;
    bool setParameterText(Parameter* parameter, const std::string& value) override;
    bool setParameterDouble(Parameter* parameter, double value) override;
    bool setParameterInt(Parameter* parameter, int32_t value) override;
    bool setParameterFloat(Parameter* parameter, float value) override;
    bool setParameter(int32_t id, const std::string& text) override;
    bool setParameterDoubleNotify(Parameter* parameter, double value, int32_t steps) override;
    bool setParameterDoubleNotify2(Parameter* parameter, double value, int32_t steps) override;
    void setParameterState(Parameter* parameter, bool enabled) override;
    void resetChoices(Parameter* parameter) override;
    Parameter* getParameter(int32_t id) const override;
    void addParameterLink(int32_t producerId, Parameter* listener) override;
    void removeParameterLink(int32_t producerId, Parameter* listener) override;
    void fireParameterUpdate(Parameter* parameter, bool notifyOrigin) override;
    void collectExposedParameters(ParameterList& list) override;
    void collectVisibleParameters(ParameterList& list) override;
    void collectParameters(ParameterList& list) override;
    void getParameterLinks(ParameterLinkList& list) const override;

    void setParent(TrunelGroup* parent) override;
    void applyName(const std::string& name) override;
    void setUID(const std::string& uid) override;
    Geometry& getGeometry(size_t index) override;
    void setGeometry(const Geometry& geometry, size_t index) override;
    void addGeometry(const Geometry& geometry) override;
    GeometryList& getGeometries() override;
    void setGeometries(const GeometryList& list) override;
    int32_t getGUIType() const override;
    void setWindowRect(const Geometry& rect) override;
    Geometry& getWindowRect() override;
    void saveCustomColour() override;
    void loadCustomColour() override;
    void start() override;
    void stop() override;
    void setMode(int32_t mode, bool notify) override;
    void offlineChanged() override;
    TrunelGUI* getGUI() override;
    void showGUI(wxWindow* parent) override;
    void hideGUI() override;
    void closeGUI() override;
    bool hasFlags(uint32_t mask) const override;
    void setCustomData(const std::string& key, const std::string& value) override;
    std::string& getCustomData(const std::string& key) override;
    bool hasCustomData(const std::string& key) const override;
    std::vector<std::string> getCustomDataKeys() const override;
    void randomizeParameters() override;
    void mutateParameters() override;
    void getPresetNames(std::vector<std::string>& names) override;
    void prepareSavePresets() override;
    void finishLoadPresets() override;
    int32_t addPreset(bool readOnly, bool withColour) override;
    void resetPreset(int32_t index) override;
    void copyPreset(int32_t from, int32_t to) override;
    int32_t removePreset(int32_t index) override;
    void renamePreset(int32_t index, const std::string& name) override;
    void reorderPresets(const std::vector<int32_t>& order, const std::map<int32_t, bool>& readOnly) override;
    PresetList& getPresets() override;
    void setPresetEntry(int32_t index, int32_t id, Parameter* parameter, const std::string& value,
                        double userMin, double userMax, double mutationFactor, bool locked) override;
    void setPresetEntrySettings(int32_t id, double userMin, double userMax, double mutationFactor,
                                bool locked) override;
    void setPresetCustomData(int32_t index, const std::string& key, const std::string& value) override;
    void clearPresets() override;

    // The group's name; renaming renames the adapter, then the group.
    const std::string& getName() const override;
    void setName(const std::string& name) override;

private:
    static bool isOwnFour(int32_t id);
    static bool isOwnFive(int32_t id);
    DSPInfo* makeResampledSettings() const;
    void makeResamplingObjects();
    void destroyResamplingObjects();
    void resetGroupTo(DSPInfo* settings);
    // The audio output buffers as one array, for the one-sample run; made
    // whenever the channels are (re)built.
    void collectOutputPointers();
    void processOneSample();
    void processResampling();

    TrunelGroup* group;
    DSPInfo* innerSettings = nullptr;
    SpeexResamplerState_* inputResampler = nullptr;
    SpeexResamplerState_* outputResampler = nullptr;
    uint64_t innerPosition = 0;
    int32_t resampling;
    double factor;
    float* resampledBlock = nullptr;
    float** resampledInputs = nullptr;
    std::vector<MIDIEventBuffer> scaledMIDI;
    std::vector<float*> outputPointers;
    Mutex lock;
    int32_t resampleQuality = 4;
};

} // namespace zentor
