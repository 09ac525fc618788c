#pragma once
// A group played as a polyphonic instrument: several copies of it run side
// by side, one note per voice. Voice 0 is the wrapped group itself (the
// template, which the user edits); the others are clones whose parameters
// follow the template's. There is one voice slot more than the voice count,
// so a stolen voice can finish its release.
//
// The group's last audio output is its activity output: non-zero while a
// voice sounds, exactly 0 once it is silent. The module does not expose it.
//
// The lock "POLY" guards the voices and their states: the GUI thread holds
// it while the voice count changes, processing only tries it and renders a
// silent block when it is busy.

#include "foundation/Mutex.h"
#include "model/PolyphonicModule.h"
#include "model/Trunel.h"
#include "model/VoiceAllocator.h"

#include <vector>

namespace zentor
{

class ProgressWindow;
class TrunelGroup;

class PolyphonicTrunel : public Trunel, public PolyphonicModule, private VoiceSinkControl
{
public:
    PolyphonicTrunel(TrunelContext* context, TrunelGroup* group, unsigned voices);
    ~PolyphonicTrunel() override;

    uint64_t getVoiceCount() const override { return voiceCount; }
    uint64_t getSlotCount() const { return slotCount; }
    // GUI thread: clones or deletes voices under the lock; every slot becomes free.
    void setVoiceCount(unsigned count);
    const std::vector<TrunelGroup*>& getVoices() const { return voices; }
    void getVoices(std::vector<Trunel*>& out) override;
    // Undoes the polyphony: the template group, now owned by the caller.
    TrunelGroup* takeFirstVoice();

    int32_t getNoteProtection() const { return allocator.getNoteProtection(); }
    void setNoteProtection(int32_t value) { allocator.setNoteProtection(value); }
    int32_t getVoiceAllocationMode() const override { return allocator.getNoteProtection(); }
    int32_t getVoiceStealingMode() const override { return allocator.getVoiceStealingMode(); }
    void setVoiceAllocationMode(int32_t mode) override { setNoteProtection(mode); }
    void setVoiceStealingMode(int32_t value) override { allocator.setVoiceStealingMode(value); }
    bool getRetrigger() const override { return allocator.getRetrigger(); }
    void setRetrigger(bool on) override { allocator.setRetrigger(on); }
    int32_t chooseVoiceToSteal(int32_t note, float detune);

    const VoiceAllocator& getAllocator() const { return allocator; }
    Mutex& getLock() { return lock; }

    // Rebuilds the voice states and the channels, named after the template's.
    bool init(TrunelContext* context, DSPInfo* dspInfo) override;
    // Processing thread: hands the notes out and runs the sounding voices.
    // Only tries the lock; while it is busy the audio outputs are silent.
    void process() override;

    // Forwarding to the template voice: the module's own "Mode",
    // "Randomize", "Mutate", "Open UI" (and, where noted, "Use fades") act on
    // the module; every other id and the editor, geometry, custom data and
    // presets are the template's.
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
    // Without the links that make the voices follow the template.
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
    // The module, then each voice while every result so far is true.
    bool resetDSPInfo(DSPInfo* dspInfo) override;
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

    // The template's name; renaming renames the module, then the template.
    const std::string& getName() const override;
    void setName(const std::string& name) override;

private:
    void setVoiceSinksProcessing(int32_t slot) override;
    // Clones the template `count` times; the progress window, when given,
    // shows each voice.
    void cloneVoices(unsigned count, ProgressWindow* progress);
    void removeLastVoice();
    void templateParameters(ParameterList& list);
    void rebuildVoiceStates();
    TrunelGroup* templateVoice() const { return voices.empty() ? nullptr : voices.front(); }
    static bool isOwnFive(int32_t id);
    static bool isOwnFour(int32_t id);
    static bool isOwnSix(int32_t id);

    VoiceAllocator allocator;
    uint64_t voiceCount = 0;
    uint64_t slotCount = 0;
    std::vector<TrunelGroup*> voices;
    // One MIDI list per MIDI input of the group and slot: the slot's events
    // go to the first, the others stay empty.
    std::vector<std::vector<MIDIEventBuffer>> voiceMIDI;
    int32_t groupMIDIInputs = 0;
    Mutex lock;
};

} // namespace zentor
