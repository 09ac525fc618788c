#pragma once
// An exported parameter: a parameter of a group that stands for a parameter
// (its target) of a module inside the group.
//
// It keeps its own id, name and control kind and reads everything else from
// the target. Setting it sets the target through the target's owner and
// fires the target's update, so the module, its linked parameters and OSC
// hear of it. A change of the target reaches the exported parameter through
// an ordinary link entry in the target's owner, made at construction with a
// state-listener entry (and a choice-listener entry for a target with
// "isDynamicChoice"); the destructor removes them. The target must outlive
// the exported parameter.

#include "model/parameters/Parameter.h"

namespace zentor
{

class VirtualParameter : public Parameter
{
public:
    // Takes the target's name (announcing the rename) and control kind.
    VirtualParameter(ParameterSource* owner, int32_t id, Parameter* target);
    // With its own name (stored without announcement) and control kind.
    VirtualParameter(ParameterSource* owner, int32_t id, Parameter* target, const std::string& name,
                     int32_t guiType);
    ~VirtualParameter() override;

    Parameter* getTarget() const { return target; }
    void setGuiType(int32_t value) { guiType = value; }

    int32_t getGuiType() const override { return guiType; }
    // A group writes its exported parameters in a form of its own.
    bool isSaved() const override { return false; }
    void setSaved(bool) override {}

    using Parameter::setValue;
    void setValue(double value) override;
    void setValue(float value) override;
    void setValue(bool value) override;
    void setValue(const std::string& value) override;
    void setValue(int value) override;
    void setValueStepUp(double value, int steps) override;
    void setValueStepDown(double value, int steps) override;
    void copyValueFrom(const Parameter& source) override;

    // Passed to the target.
    ParameterKind getKind() const override { return target->getKind(); }
    bool isExposed() const override { return target->isExposed(); }
    bool isEnabled() const override { return target->isEnabled(); }
    void setEnabled(bool value) override { target->setEnabled(value); }
    bool isVisible() const override { return target->isVisible(); }
    bool getValue(bool& out) const override { return target->getValue(out); }
    bool getValue(std::string& out) const override { return target->getValue(out); }
    bool getValue(double& out) const override { return target->getValue(out); }
    bool getValue(float& out) const override { return target->getValue(out); }
    bool getValue(int& out) const override { return target->getValue(out); }
    const std::string& getTextValue() const override { return target->getTextValue(); }
    bool getSerializedValue(std::string& out) const override { return target->getSerializedValue(out); }
    bool getSerializedValue(const PresetValue& preset, std::string& out) const override
    {
        return target->getSerializedValue(preset, out);
    }
    void setValueToBasic(PresetValue& preset, const std::string& text) const override
    {
        target->setValueToBasic(preset, text);
    }
    bool reservedQueryA() const override { return target->reservedQueryA(); }
    bool reservedQueryB() const override { return target->reservedQueryB(); }
    bool fromNormalized(double x, double& out) const override { return target->fromNormalized(x, out); }
    double toNormalized() const override { return target->toNormalized(); }
    uint16_t getDecimals() const override { return target->getDecimals(); }
    double getMin() const override { return target->getMin(); }
    double getMax() const override { return target->getMax(); }
    double getStep() const override { return target->getStep(); }
    double getUserMin() const override { return target->getUserMin(); }
    double getUserMax() const override { return target->getUserMax(); }
    bool setUserMin(double value) override { return target->setUserMin(value); }
    bool setUserMax(double value) override { return target->setUserMax(value); }
    const std::vector<std::string>& getChoices() const override { return target->getChoices(); }
    void addChoices(const std::vector<std::string>& list) override { target->addChoices(list); }
    bool addChoice(const std::string& text) override { return target->addChoice(text); }
    bool insertChoice(const std::string& before, const std::string& text) override
    {
        return target->insertChoice(before, text);
    }
    bool removeChoice(const std::string& text) override { return target->removeChoice(text); }
    bool removeChoiceAt(int index) override { return target->removeChoiceAt(index); }
    void setChoiceText(const std::string& text, int index) override { target->setChoiceText(text, index); }
    void clearChoices() override { target->clearChoices(); }
    void copySettingsFrom(const Parameter& source, bool withValue) override
    {
        target->copySettingsFrom(source, withValue);
    }
    void loadPresetValue(const PresetValue& preset, bool withValue) override
    {
        target->loadPresetValue(preset, withValue);
    }
    void storePresetValue(PresetValue& preset, bool withValue) const override
    {
        target->storePresetValue(preset, withValue);
    }
    const std::string& getUnit() const override { return target->getUnit(); }
    DisplayCurve getDisplayCurve() const override { return target->getDisplayCurve(); }
    void setLockedForRandom(bool value) override { target->setLockedForRandom(value); }
    bool isLockedForRandom() const override { return target->isLockedForRandom(); }
    void setMutationFactor(double value) override { target->setMutationFactor(value); }
    double getMutationFactor() const override { return target->getMutationFactor(); }
    bool isStrictBool() const override { return target->isStrictBool(); }
    void setExposed(bool value) override { target->setExposed(value); }
    double getDefaultUserMin() const override { return target->getDefaultUserMin(); }
    double getDefaultUserMax() const override { return target->getDefaultUserMax(); }
    double getDefaultMutationFactor() const override { return target->getDefaultMutationFactor(); }
    const std::string& getDefaultText() const override { return target->getDefaultText(); }
    void setMax(double value) override { target->setMax(value); }
    void setMin(double value) override { target->setMin(value); }
    bool hasChoices() const override { return target->hasChoices(); }
    bool hasAttribute(const std::string& key) const override { return target->hasAttribute(key); }
    bool getAttribute(const std::string& key, std::string& out) const override
    {
        return target->getAttribute(key, out);
    }
    void setAttribute(const std::string& key, const std::string& value) override
    {
        target->setAttribute(key, value);
    }
    void copyAttributesTo(AttributeMap& map) const override { target->copyAttributesTo(map); }
    void* getObjectAttribute(const std::string& key) const override
    {
        return target->getObjectAttribute(key);
    }
    void setObjectAttribute(const std::string& key, void* object) override
    {
        target->setObjectAttribute(key, object);
    }
    void copyObjectAttributesTo(ObjectAttributeMap& map) const override
    {
        target->copyObjectAttributesTo(map);
    }
    bool stepUp(int steps) override { return target->stepUp(steps); }
    bool stepDown(int steps) override { return target->stepDown(steps); }

private:
    void registerWithTarget();
    // Sets the target through its owner's setter and fires its update when
    // the owner took the value.
    template <class Setter> void setTarget(Setter setter);

    Parameter* target;
    int32_t guiType;
};

} // namespace zentor
