#pragma once
// A module's presets, the current one among them and the module's custom
// data, kept in step with the built-in "Preset Number" parameter, a choice
// of the presets' names that is exposed while there is at least one preset.
//
// The module holds one as a member and forwards its preset operations here;
// where an operation stores, recalls, sets or fires, it calls the module's
// own (virtual) operations, so a module class that overrides them is heard
// as before.
//
// Threads. GUI thread only.

#include "model/parameters/Preset.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace zentor
{

class Parameter;
class Trunel;

class TrunelPresets
{
public:
    using PresetList = std::vector<std::unique_ptr<Preset>>;
    using CustomDataMap = std::map<std::string, std::string>;

    explicit TrunelPresets(Trunel& owner) : module(owner) {}
    TrunelPresets(const TrunelPresets&) = delete;
    TrunelPresets& operator=(const TrunelPresets&) = delete;

    // The module's "Preset Number" parameter, not yet exposed; stepped when
    // the setting of integer scaling is on.
    static Parameter* makeNumberParameter(Trunel& owner, bool integerScaling);

    PresetList& list() { return presets; }
    const PresetList& list() const { return presets; }
    void names(std::vector<std::string>& out) const;
    // -1 when no preset is current (nothing is stored or recalled then).
    int32_t current() const { return currentIndex; }
    void clearCurrent() { currentIndex = -1; }
    // While set, a recall does not first store the current preset.
    void setSuspendStore(bool suspend) { suspendStore = suspend; }

    // The operations behind the module's preset operations of the same
    // meaning (Trunel.h says what each does).
    void store();
    void recall(int32_t index);
    int32_t add(bool readOnly, bool withColour);
    void copy(int32_t from, int32_t to);
    int32_t remove(int32_t index);
    void rename(int32_t index, const std::string& name);
    void reorder(const std::vector<int32_t>& order, const std::map<int32_t, bool>& readOnly);
    void reset(int32_t index);
    void setEntry(int32_t index, int32_t id, Parameter* parameter, const std::string& value, double userMin,
                  double userMax, double mutationFactor, bool locked);
    void setEntrySettings(int32_t id, double userMin, double userMax, double mutationFactor, bool locked);
    void setCustomDataOf(int32_t index, const std::string& key, const std::string& value);
    void selectLoaded();
    void clear();

    CustomDataMap& customData() { return data; }
    const CustomDataMap& customData() const { return data; }

private:
    // Presets keep the module's own parameters, the mode and "Use fades".
    static bool isStored(int32_t id);
    // The current values of the stored parameters into the preset.
    void storeValues(Preset& preset) const;
    Parameter* numberParameter() const;

    Trunel& module;
    CustomDataMap data;
    PresetList presets;
    int32_t currentIndex = -1;
    bool suspendStore = false;
};

} // namespace zentor
