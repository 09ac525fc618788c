#pragma once
// The base of a module that wraps a group and shows it to the patch as
// itself (the DSP adapter, the polyphonic module). It forwards to the
// wrapped group once, for every wrapper: the module's own "Mode",
// "Randomize", "Mutate" and "Open UI" (the own four) and, for most
// operations, "Use fades" (the own five) act on the module; every other
// parameter id, and the editor, geometry, custom data and presets, are the
// group's. Without a group the operations fall back to the module base.
//
// A wrapper names the group it forwards to (forwardedGroup) and, where more
// groups run beside it, the groups that start, stop, change parent and hear
// of offline changes with it (runningGroup). GUI thread, except
// fireParameterUpdate and the setters, which run on whichever thread changes
// a parameter.

#include "model/module/Trunel.h"

#include <map>
#include <string>
#include <vector>

namespace zentor
{

class TrunelGroup;

class GroupWrapperTrunel : public Trunel
{
public:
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
    // Own ids (isOwnUpdateId) fire on the module, the others on the group.
    void fireParameterUpdate(Parameter* parameter, bool notifyOrigin) override;
    // The group's parameters without those the module answers itself, then
    // the module's own without "Preset Number".
    void collectExposedParameters(ParameterList& list) override;
    void collectVisibleParameters(ParameterList& list) override;
    void collectParameters(ParameterList& list) override;
    // The group's links, then the module's.
    void getParameterLinks(ParameterLinkList& list) const override;

    // The module, then every running group.
    void setParent(TrunelGroup* parent) override;
    void applyName(const std::string& name) override;
    // The module, then the group's wrapper id.
    void setUID(const std::string& uid) override;
    Geometry& getGeometry(size_t index) override;
    void setGeometry(const Geometry& geometry, size_t index) override;
    void addGeometry(const Geometry& geometry) override;
    GeometryList& getGeometries() override;
    void setGeometries(const GeometryList& list) override;
    int32_t getGUIType() const override;
    void setWindowRect(const Geometry& rect) override;
    const Geometry& getWindowRect() override;
    void saveCustomColour() override;
    void loadCustomColour() override;
    // The module, then every running group.
    void start() override;
    void stop() override;
    // The module, then the group without notifying.
    void setMode(int32_t mode, bool notify) override;
    // The module, then every running group.
    void offlineChanged() override;
    TrunelGUI* getGUI() override;
    // Without a group these reach the module's own editor only where
    // hasEditorWithoutGroup says so.
    void showGUI(wxWindow* parent) override;
    void hideGUI() override;
    void closeGUI() override;
    bool hasFlags(uint32_t mask) const override;
    void setCustomData(const std::string& key, const std::string& value) override;
    std::string& getCustomData(const std::string& key) override;
    bool hasCustomData(const std::string& key) const override;
    std::vector<std::string> getCustomDataKeys() const override;
    // The group's; nothing without a group.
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

    // The group's name; renaming renames the module, then the group.
    const std::string& getName() const override;
    void setName(const std::string& name) override;

protected:
    GroupWrapperTrunel() = default;

    // The group the operations reach; null makes them fall back to the module base.
    virtual TrunelGroup* forwardedGroup() const = 0;
    // The groups that run with the module, from index 0 until the first null;
    // by default the forwarded group alone.
    virtual TrunelGroup* runningGroup(size_t index) const;
    // The ids whose updates fire on the module: by default the own five.
    virtual bool isOwnUpdateId(int32_t id) const;
    // Whether the editor operations reach the module's own editor while
    // there is no group.
    virtual bool hasEditorWithoutGroup() const { return true; }

    static bool isOwnFour(int32_t id);
    static bool isOwnFive(int32_t id);

    // Names the module's channels after the channels of `group` they stand for.
    void nameChannelsAfter(TrunelGroup& group);

private:
    enum class Listing
    {
        Exposed,
        Visible,
        All
    };
    void listParameters(Listing listing, ParameterList& list);
};

} // namespace zentor
