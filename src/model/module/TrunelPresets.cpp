/*
 * Keeps a module's presets, which are stored copies of its parameter values and custom data,
 * beside the live values in the module and in data. Storing copies live to the current preset;
 * recalling copies back, after asking the module to store unless that is suspended. A preset is
 * known only by its place in the list, so changes to the list are mirrored in the choices of the
 * preset number parameter, and currentIndex must follow them, with -1 meaning that none is
 * current. Operations given an index out of range change nothing.
 */
#include "model/module/TrunelPresets.h"

#include "foundation/Constants.h"
#include "foundation/Log.h"
#include "foundation/Translation.h"
#include "model/editors/EditorHost.h"
#include "model/module/Trunel.h"
#include "model/parameters/Parameter.h"
#include "model/parameters/ParameterPool.h"
#include "model/parameters/VirtualParameter.h"

namespace zentor
{

namespace
{

// Longest preset name that add makes.
constexpr size_t kPresetNameLimit = 31;

} // namespace

// Returns a raw pointer from new, which this class does not keep; later calls look the parameter
// up in the module by its id. Its choices are filled in by add, one per preset, so choice n stands
// for preset n.
Parameter* TrunelPresets::makeNumberParameter(Trunel& owner, bool integerScaling)
{
    auto* presetNumber =
        new Parameter(&owner, BuiltinParameter::PresetNumber, translate("Preset Number"), 0.0,
                      GuiType::Choice, true, std::string(), 0, 0.0, 0.0, 1.0,
                      integerScaling ? DisplayCurve::Stepped : DisplayCurve::Linear, std::string());
    presetNumber->setAttribute(ParameterAttributes::isDynamicChoice, ParameterAttributeValues::on);
    return presetNumber;
}

Parameter* TrunelPresets::numberParameter() const
{
    return module.getParameter(BuiltinParameter::PresetNumber);
}

// Ids from zero up are stored, and of the negative ones just the two named here. Saving,
// recalling, copying and resetting all ask this, so a change here affects them together.
bool TrunelPresets::isStored(int32_t id)
{
    return id >= 0 || id == BuiltinParameter::Mode || id == BuiltinParameter::UseFades;
}

// Indexing with [] creates a missing entry, so the same code fills a new preset and refreshes an
// old one. Entries whose parameter the module no longer has are left as they are.
void TrunelPresets::storeValues(Preset& preset) const
{
    for (const auto& entry : module.parameters)
        if (isStored(entry.first))
            entry.second->storePresetValue(preset.values[entry.first], true);
}

void TrunelPresets::names(std::vector<std::string>& out) const
{
    for (const auto& preset : presets)
        out.push_back(preset->name);
}

void TrunelPresets::store()
{
    if (currentIndex < 0 || currentIndex >= static_cast<int32_t>(presets.size()))
        return;
    Preset* preset = presets[currentIndex].get();
    // A read-only preset keeps its contents however the live parameters change.
    if (preset->readOnly)
        return;
    storeValues(*preset);
    for (const auto& entry : data)
        preset->customData[entry.first] = entry.second;
}

void TrunelPresets::recall(int32_t index)
{
    if (index < 0 || index >= static_cast<int32_t>(presets.size()))
        return;
    // Must come before the loop overwrites the live values, and while currentIndex still names the
    // preset being left.
    if (!suspendStore)
        module.storePreset();
    Preset* preset = presets[index].get();
    for (const auto& entry : preset->values)
    {
        if (!isStored(entry.first))
            continue;
        // A preset may hold values for parameters the module does not have now; they are skipped
        // but stay in the preset.
        Parameter* parameter = module.getParameter(entry.first);
        if (!parameter)
            continue;
        const PresetValue& value = entry.second;
        parameter->loadPresetValue(value, false);
        switch (parameter->getKind())
        {
        case ParameterKind::Number:
            module.setParameterDouble(parameter, value.doubleValue);
            break;
        case ParameterKind::Text:
            module.setParameterText(parameter, value.textValue);
            break;
        case ParameterKind::Bool:
            module.setParameterInt(parameter, value.boolValue ? 1 : 0);
            break;
        case ParameterKind::Int:
            module.setParameterInt(parameter, value.intValue);
            break;
        }
        // Triggers ("Randomize", "Mutate", "Open UI") are not fired by a recall.
        if (!parameter->isStrictBool() && !dynamic_cast<VirtualParameter*>(parameter))
            module.fireParameterUpdate(parameter, true);
    }
    currentIndex = index;
    // Replaces the live custom data outright, so keys of the preset left behind do not carry over,
    // whereas store merges key by key.
    data = preset->customData;
}

// Appends a preset holding the live values and returns the new count, not an index: the added
// preset is at the result minus one. It does not become current here.
int32_t TrunelPresets::add(bool readOnly, bool withColour)
{
    const bool first = presets.empty();
    if (first)
        presets.reserve(16);
    if (first && withColour)
        module.saveCustomColour();

    // The number is the count plus one, so names can repeat: after removing the first of three
    // presets, the next one added is "Preset 3" again. Code must tell presets apart by index.
    std::string name = translate("Preset") + " " + std::to_string(presets.size() + 1);
    if (name.size() > kPresetNameLimit)
        name.resize(kPresetNameLimit);

    auto added = std::make_unique<Preset>();
    Preset* preset = added.get();
    preset->name = name;
    preset->readOnly = readOnly;
    storeValues(*preset);
    // Only ownership moves into the list; the object stays where it is, so the preset pointer
    // remains valid below.
    presets.push_back(std::move(added));

    Parameter* presetNumber = numberParameter();
    if (presetNumber)
        presetNumber->addChoice(name);
    if (first && withColour)
        preset->customData = data;

    // The number parameter is shown from the first preset on; remove hides it again when the last
    // one goes.
    if (presets.size() == 1 && presetNumber)
    {
        // Asked before "Preset Number" is exposed: it would otherwise be the
        // module's first exposed parameter and answer for the module.
        const bool registered =
            ParameterPool::exists() && ParameterPool::instance().isTrunelRegistered(&module);
        presetNumber->setExposed(true);
        presetNumber->setVisible(true);
        if (registered)
            ParameterPool::instance().addParameter(presetNumber);
    }
    return static_cast<int32_t>(presets.size());
}

void TrunelPresets::copy(int32_t from, int32_t to)
{
    const int32_t count = static_cast<int32_t>(presets.size());
    if (from < 0 || from >= count || to < 0 || to >= count)
        return;
    // The current preset may lag behind the live values, so it is brought up to date before being
    // read as the source.
    if (from == currentIndex)
        module.storePreset();
    Preset* source = presets[from].get();
    Preset* target = presets[to].get();
    if (source->readOnly)
    {
        storeValues(*target);
        for (const auto& entry : data)
            target->customData[entry.first] = entry.second;
    }
    else if (source != target)
    {
        for (const auto& entry : source->values)
            if (isStored(entry.first))
                target->values[entry.first] = entry.second;
        for (const auto& entry : source->customData)
            target->customData[entry.first] = entry.second;
    }
}

// Returns how many presets remain, which for an index out of range is the unchanged count.
int32_t TrunelPresets::remove(int32_t index)
{
    if (index < 0 || index >= static_cast<int32_t>(presets.size()))
        return static_cast<int32_t>(presets.size());

    bool shifted = false;
    if (index == currentIndex)
    {
        // With no current preset, store returns early, so a recall that follows cannot write the
        // removed preset's live values into the one that took its place.
        currentIndex = -1;
    }
    else if (index < currentIndex)
    {
        // The current preset moves down one place; keep naming it.
        --currentIndex;
        shifted = true;
    }

    // List and choices must lose the same position, or every later choice would name the wrong
    // preset.
    presets.erase(presets.begin() + index);
    Parameter* presetNumber = numberParameter();
    if (presetNumber)
        presetNumber->removeChoiceAt(index);

    const int32_t remaining = static_cast<int32_t>(presets.size());
    if (remaining == 0)
    {
        currentIndex = -1;
        if (presetNumber)
        {
            presetNumber->setExposed(false);
            presetNumber->setVisible(false);
            if (ParameterPool::exists())
                ParameterPool::instance().removeParameter(presetNumber);
        }
    }
    else if (currentIndex == -1)
    {
        if (presetNumber)
        {
            // Selects the preset that moved into the gap, or the new last one. Of three presets,
            // removing 1 selects 1, the former 2; removing 2 leaves two, so 1 is selected.
            module.setParameterInt(presetNumber, index < remaining ? index : remaining - 1);
            module.fireParameterUpdate(presetNumber, true);
        }
    }
    else if (shifted && presetNumber)
    {
        // The same preset stays current: only the number shown follows it.
        module.setParameterInt(presetNumber, currentIndex);
    }
    return remaining;
}

void TrunelPresets::rename(int32_t index, const std::string& name)
{
    if (index < 0 || index >= static_cast<int32_t>(presets.size()))
        return;
    presets[index]->name = name;
    if (Parameter* presetNumber = numberParameter())
        presetNumber->setChoiceText(name, index);
}

// Each element of order is the old index of the preset to put at that place: {2, 0, 1} brings the
// third preset to the front. The readOnly map is keyed by old indices too, and presets it does not
// mention keep their flag.
void TrunelPresets::reorder(const std::vector<int32_t>& order, const std::map<int32_t, bool>& readOnly)
{
    const size_t count = presets.size();
    // Checked before anything changes, because the presets are moved out one by one: a repeated
    // index would move an already emptied pointer, and a left out one would lose its preset.
    std::vector<bool> seen(count, false);
    bool permutation = order.size() == count;
    for (size_t i = 0; permutation && i < order.size(); ++i)
    {
        const int32_t old = order[i];
        if (old < 0 || static_cast<size_t>(old) >= count || seen[old])
            permutation = false;
        else
            seen[old] = true;
    }
    if (!permutation)
    {
        logErrorLine() << "reorderPresets: the order is not a permutation of the " << count << " presets of "
                       << module.getUID();
        return;
    }

    // The live values go into the current preset while currentIndex still matches the old order.
    module.storePreset();
    PresetList reordered;
    reordered.reserve(count);
    for (int32_t old : order)
    {
        std::unique_ptr<Preset>& preset = presets[old];
        auto flag = readOnly.find(old);
        if (flag != readOnly.end())
            preset->readOnly = flag->second;
        reordered.push_back(std::move(preset));
    }
    presets.swap(reordered);

    Parameter* presetNumber = numberParameter();
    if (!presetNumber)
        return;
    // The number is read before the choices are cleared and set again after. The position is kept,
    // not the preset: with number 0 and order {2, 0, 1}, the former third preset becomes the
    // selected one.
    int number = 0;
    presetNumber->getValue(number);
    std::vector<std::string> choices;
    module.getPresetNames(choices);
    presetNumber->clearChoices();
    presetNumber->addChoices(choices);
    GUIContainer* container = module.getEditorContainer();
    EditorHost* host = getEditorHost();
    if (container && host)
        host->refreshPresetChoice(container);

    // While this is set, recall skips its store. The live values still belong to the preset
    // selected before the move, and currentIndex may by now name a different one, which they would
    // overwrite.
    suspendStore = true;
    module.setParameterInt(presetNumber, number);
    module.fireParameterUpdate(presetNumber, true);
    module.resetChoices(presetNumber);
    suspendStore = false;
}

// Puts defaults into the stored entries only; the live parameters stay as they are, even for the
// current preset, until it is recalled.
void TrunelPresets::reset(int32_t index)
{
    if (index < 0 || index >= static_cast<int32_t>(presets.size()))
        return;
    Preset* preset = presets[index].get();
    for (auto& entry : preset->values)
    {
        if (!isStored(entry.first))
            continue;
        const Parameter* parameter = module.getParameter(entry.first);
        if (!parameter)
            continue;
        PresetValue& value = entry.second;
        value.userMin = parameter->getDefaultUserMin();
        value.userMax = parameter->getDefaultUserMax();
        parameter->setValueToBasic(value, parameter->getDefaultText());
        value.mutationFactor = parameter->getDefaultMutationFactor();
        value.lockedForRandom = false;
    }
    preset->customData.clear();
}

void TrunelPresets::setEntry(int32_t index, int32_t id, Parameter* parameter, const std::string& value,
                             double userMin, double userMax, double mutationFactor, bool locked)
{
    if (index < 0 || index >= static_cast<int32_t>(presets.size()))
        return;
    auto it = presets[index]->values.find(id);
    // Only entries the preset already holds are changed; an unknown id does not create one.
    if (it == presets[index]->values.end())
        return;
    PresetValue& entry = it->second;
    entry.userMin = userMin;
    entry.userMax = userMax;
    if (parameter)
    {
        parameter->setValueToBasic(entry, value);
        // The flags record whether a limit differs from the default: with a default minimum of 0,
        // passing 0 clears the flag and 0.5 sets it. Without a parameter there is nothing to
        // compare with, so value and flags stay.
        entry.hasUserMin = userMin != parameter->getDefaultUserMin();
        entry.hasUserMax = userMax != parameter->getDefaultUserMax();
    }
    entry.lockedForRandom = locked;
    entry.mutationFactor = mutationFactor;
}

// Applies one parameter's range, mutation factor and lock to every preset that has an entry for
// it, leaving the stored values themselves alone.
void TrunelPresets::setEntrySettings(int32_t id, double userMin, double userMax, double mutationFactor,
                                     bool locked)
{
    const Parameter* parameter = module.getParameter(id);
    for (const auto& preset : presets)
    {
        auto it = preset->values.find(id);
        if (it == preset->values.end())
            continue;
        PresetValue& entry = it->second;
        entry.userMin = userMin;
        entry.userMax = userMax;
        if (parameter && userMin != parameter->getDefaultUserMin())
            entry.hasUserMin = true;
        if (parameter && userMax != parameter->getDefaultUserMax())
            entry.hasUserMax = true;
        entry.lockedForRandom = locked;
        entry.mutationFactor = mutationFactor;
    }
}

void TrunelPresets::setCustomDataOf(int32_t index, const std::string& key, const std::string& value)
{
    if (index < 0 || index >= static_cast<int32_t>(presets.size()))
        return;
    // Writes to the preset alone. If it is the current one, the live data keeps its own value for
    // the key, and the next store copies that over this one.
    presets[index]->customData[key] = value;
}

void TrunelPresets::selectLoaded()
{
    Parameter* presetNumber = numberParameter();
    if (!presetNumber)
        return;
    // Starts at -1, so a getValue that leaves it untouched selects nothing.
    int index = -1;
    presetNumber->getValue(index);
    // A loaded number beyond the list gives -1, and so does any number when there are no presets.
    // This is settled before the update is fired, so whatever reacts to it finds the index already
    // valid.
    currentIndex = index >= 0 && index < static_cast<int32_t>(presets.size()) ? index : -1;
    module.fireParameterUpdate(presetNumber, false);
}

void TrunelPresets::clear()
{
    presets.clear();
    if (Parameter* presetNumber = numberParameter())
        presetNumber->clearChoices();
    // The old index would point into an empty list. The live values and data are kept.
    currentIndex = -1;
}

} // namespace zentor
