#pragma once
// One named, typed value of a module.
//
// A parameter belongs to a ParameterSource (in practice a module), which
// creates it, keeps it under its id and deletes it. It keeps its value in the
// storage of its kind, a range, a user range inside it that controls, links
// and randomising use, and a display curve that maps a normalized position
// between 0 and 1 onto the user range. A parameter tells nobody of a change:
// its owner's setters and update operations do (ParameterSource).
//
// The first parameter constructed loads the process-wide rounding flag
// (parameterUsesRoundBehavior) from "Parameter.useRoundBehavior".
//
// Setters never clamp: controls, links and stepping keep values in range.
// Every conversion of a number to an integer or a choice index truncates
// toward zero (truncateToInt32: NaN gives 0, values beyond the 32-bit range
// give its nearest end).
//
// No lock. A parameter is read and written by the thread that handles the
// change; the numeric setters, getters and positions do not allocate, so
// they may run on the audio thread.

#include "foundation/NamedObject.h"
#include "model/module/TrunelStorage.h"
#include "model/parameters/ParameterSource.h"
#include "model/parameters/PresetValue.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace zentor
{

class ParameterSource;
class Trunel;

// An atomic of the owner that follows a parameter's value, for the
// processing thread to read: the owner's update stores the value there
// (Parameter::publishMirror). Int targets take the value as a whole number,
// clamped into lowest..highest when `clamped`.
struct ValueMirror
{
    enum class Target : uint8_t
    {
        None,
        Float,
        Double,
        Int,
        Bool,
    };
    Target target = Target::None;
    void* atomic = nullptr;
    bool clamped = false;
    int32_t lowest = 0;
    int32_t highest = 0;
};

enum class ParameterKind : int32_t
{
    Number = 0,
    Text = 1,
    Bool = 2,
    Int = 3,
};

// How a normalized position maps to a value. Numbers outside 0..6 may be
// stored (from documents); they map nothing.
enum class DisplayCurve : int32_t
{
    Linear = 0,
    Square = 1,
    Cube = 2,
    Frequency = 3, // 20 * 2^(10x), whatever the user range
    Gain = 4,      // cube; the value is a linear gain shown in decibels
    Decibel = 5,   // the value is in decibels; positions linear in amplitude
    Stepped = 6,   // whole steps from the user minimum to the user maximum
};

// Control kinds, with the names that patch documents use for them.
namespace GuiType
{
constexpr int32_t NoGui = 0;
constexpr int32_t Slider = 1;
constexpr int32_t Checkbox = 2;
constexpr int32_t Choice = 3;
constexpr int32_t Textbox = 4;
constexpr int32_t Textarea = 5;
constexpr int32_t Button = 6;
constexpr int32_t Label = 10;
constexpr int32_t Led = 11;
constexpr int32_t LargeLabel = 13;
constexpr int32_t Knob = 14;
constexpr int32_t VerticalSlider = 15;
constexpr int32_t GateLed = 16;
constexpr int32_t SwitchButton = 17;
constexpr int32_t MediumLabel = 18;
constexpr int32_t SliderNoText = 19;
} // namespace GuiType

// The document name of a control kind ("slider"), or null for a number
// without a name.
const char* guiTypeName(int32_t guiType);
// The control kind of a document name; false for an unknown name.
bool guiTypeFromName(const std::string& name, int32_t& guiType);

class Parameter : public NamedObject
{
public:
    using AttributeMap = std::map<std::string, std::string>;
    using ObjectAttributeMap = std::map<std::string, void*>;

    // In every form `flags` sets both exposed and visible; enabled and saved
    // start true; the name is stored without a rename announcement.

    // Text parameter; locked for random, all numbers 0.
    Parameter(ParameterSource* owner, int32_t id, const std::string& name, const std::string& defaultText,
              int32_t guiType, bool flags, const std::string& unit, DisplayCurve displayCurve);
    // Number parameter; the user range is the range. An empty default text
    // is made from the default.
    Parameter(ParameterSource* owner, int32_t id, const std::string& name, double defaultValue,
              int32_t guiType, bool flags, const std::string& unit, uint16_t decimals, double min, double max,
              double step, DisplayCurve displayCurve, const std::string& defaultText);
    // Int parameter, step 1.
    Parameter(ParameterSource* owner, int32_t id, const std::string& name, int32_t defaultValue,
              int32_t guiType, bool flags, const std::string& unit, int32_t min, int32_t max,
              DisplayCurve displayCurve);
    // Bool parameter, range 0 to 1.
    Parameter(ParameterSource* owner, int32_t id, const std::string& name, bool defaultValue, int32_t guiType,
              bool flags, DisplayCurve displayCurve);

    ~Parameter() override;
    // Parameter objects live in the module storage's parameter blocks.
    static void* operator new(size_t bytes)
    {
        return TrunelStorage::allocateSized(bytes, TrunelStorage::Area::Parameters);
    }
    static void operator delete(void* object, size_t bytes)
    {
        TrunelStorage::releaseSized(object, bytes, TrunelStorage::Area::Parameters);
    }
    Parameter(const Parameter&) = delete;
    Parameter& operator=(const Parameter&) = delete;

    ParameterSource* getSource() const { return owner; }
    // The owner as a module; null when the owner is no module.
    Trunel* getTrunel() const { return owner ? owner->asTrunel() : nullptr; }

    virtual ParameterKind getKind() const { return kind; }
    virtual int32_t getGuiType() const { return sharedFields().guiType; }
    virtual bool isExposed() const { return setting(SettingExposed); }
    virtual bool isEnabled() const { return setting(SettingEnabled); }
    virtual void setEnabled(bool value) { setSetting(SettingEnabled, value); }
    virtual bool isSaved() const { return setting(SettingSaved); }
    virtual void setSaved(bool value) { setSetting(SettingSaved, value); }
    virtual bool isVisible() const { return setting(SettingVisible); }
    virtual void setVisible(bool value) { setSetting(SettingVisible, value); }

    // The value in another type; true for the four kinds. The text form is
    // the display text. Reading a Text without choices as a number leaves
    // the output as it was when the text is no number, so preset it.
    virtual bool getValue(bool& out) const;
    virtual bool getValue(std::string& out) const;
    virtual bool getValue(double& out) const;
    virtual bool getValue(float& out) const;
    virtual bool getValue(int& out) const;
    virtual const std::string& getTextValue() const { return heldText(); }
    // The value as document text (numbers always with a point).
    virtual bool getSerializedValue(std::string& out) const;
    virtual bool getSerializedValue(const PresetValue& preset, std::string& out) const;

    // A value that cannot be taken leaves the old value.
    virtual void setValue(double value);
    virtual void setValue(float value);
    virtual void setValue(bool value);
    virtual void setValue(const std::string& value);
    virtual void setValue(int value);
    // Keeps a string literal from choosing the bool form.
    void setValue(const char* value) { setValue(std::string(value)); }
    // setValue of the number; the step count is for exported parameters.
    virtual void setValueStepUp(double value, int steps);
    virtual void setValueStepDown(double value, int steps);
    // The Number value lives at `slot` from now on, which the owner keeps
    // until it calls again with null: an owner that sets many values every
    // block stores them in a table of its own. The value so far moves there
    // (with null, back into the parameter).
    void keepNumberAt(double* slot);
    // The owner's atomic that follows the value from now on (a target of
    // None: none). GUI thread, constructors only.
    void setMirror(const ValueMirror& mirror);
    // Stores the value into the mirror, if any. Allocates nothing: any thread
    // that handles the change.
    void publishMirror() const;
    // From now on shares its unit, range, defaults, choices and attributes
    // with the other parameters that have the same ones (the builtins of
    // every module, the parameters of every module of a family); the first
    // change gives it its own copy again. A parameter with a mirror or
    // object attributes keeps its own. GUI thread (Trunel::init shares every
    // parameter of its module).
    void shareSettings();
    // Parses a document text into the preset field of this kind.
    virtual void setValueToBasic(PresetValue& preset, const std::string& text) const;
    virtual bool reservedQueryA() const { return false; }
    virtual bool reservedQueryB() const { return false; }

    // The value at position x (not clamped); false, out untouched, for a
    // curve outside 0..6.
    virtual bool fromNormalized(double x, double& out) const;
    // The position of the current value, usually between 0 and 1; 0 where
    // it cannot be computed.
    virtual double toNormalized() const;

    virtual uint16_t getDecimals() const { return sharedFields().decimals; }
    virtual double getMin() const { return sharedFields().min; }
    virtual double getMax() const { return sharedFields().max; }
    virtual double getStep() const { return sharedFields().step; }
    virtual double getUserMin() const { return sharedFields().userMin; }
    virtual double getUserMax() const { return sharedFields().userMax; }
    // Narrow the user range; return whether a Number or Int took the bound.
    virtual bool setUserMin(double value);
    virtual bool setUserMax(double value);

    virtual const std::vector<std::string>& getChoices() const { return sharedFields().choices; }
    virtual void addChoices(const std::vector<std::string>& list);
    virtual bool addChoice(const std::string& text);
    // Inserts in front of the first choice equal to `before`, or appends when
    // `before` is empty; false when `before` is not there.
    virtual bool insertChoice(const std::string& before, const std::string& text);
    virtual bool removeChoice(const std::string& text);
    virtual bool removeChoiceAt(int index);
    virtual void setChoiceText(const std::string& text, int index);
    virtual void clearChoices();

    virtual int32_t getId() const { return id; }
    // Same id, same kind and exactly the same value.
    virtual bool equals(const Parameter& other) const;
    // Takes the source's normalized position into this parameter's user
    // range and curve: the operation behind every parameter link.
    virtual void copyValueFrom(const Parameter& source);
    // Range, user range, lock, mutation factor, choices and attributes.
    virtual void copySettingsFrom(const Parameter& source, bool withValue);
    virtual void loadPresetValue(const PresetValue& preset, bool withValue);
    virtual void storePresetValue(PresetValue& preset, bool withValue) const;

    virtual const std::string& getUnit() const { return sharedFields().unit; }
    virtual DisplayCurve getDisplayCurve() const { return sharedFields().displayCurve; }
    virtual void setLockedForRandom(bool value) { setSetting(SettingLockedForRandom, value); }
    virtual bool isLockedForRandom() const { return setting(SettingLockedForRandom); }
    virtual void setMutationFactor(double value) { storeMutationFactor(value); }
    virtual double getMutationFactor() const { return sharedFields().mutationFactor; }
    virtual void setStrictBool(bool value) { setSetting(SettingStrictBool, value); }
    virtual bool isStrictBool() const { return setting(SettingStrictBool); }
    virtual void setExposed(bool value) { setSetting(SettingExposed, value); }
    virtual void setDefaultUserRange(double minimum, double maximum);
    virtual double getDefaultUserMin() const { return sharedFields().defaultUserMin; }
    virtual double getDefaultUserMax() const { return sharedFields().defaultUserMax; }
    virtual double getDefaultMutationFactor() const { return kDefaultMutationFactor; }
    virtual const std::string& getDefaultText() const { return sharedFields().defaultText; }
    virtual void setDefaultText(const std::string& text);
    // Move a range bound; a user bound that sat on it follows it.
    virtual void setMax(double value);
    virtual void setMin(double value);
    virtual bool hasChoices() const { return setting(SettingChoicesUsed); }

    virtual bool hasAttribute(const std::string& key) const;
    virtual bool getAttribute(const std::string& key, std::string& out) const;
    virtual void setAttribute(const std::string& key, const std::string& value);
    // Inserts each pair, leaving keys the map already has.
    virtual void copyAttributesTo(AttributeMap& map) const;
    // The pointer (not owned), or null.
    virtual void* getObjectAttribute(const std::string& key) const;
    virtual void setObjectAttribute(const std::string& key, void* object);
    virtual void copyObjectAttributesTo(ObjectAttributeMap& map) const;

    // Step the value by n increments inside the user range; true when
    // anything changed.
    virtual bool stepUp(int steps);
    virtual bool stepDown(int steps);

protected:
    // An exported parameter takes its target's kind.
    void setKind(ParameterKind newKind);
    // Stores a user bound as given, unchecked and with the value left alone.
    void keepUserBound(double value, bool isMin) { storeUserBound(value, isMin); }

private:
    Parameter(ParameterSource* owner, int32_t id, const std::string& name, ParameterKind kind,
              int32_t guiType, bool flags, const std::string& unit, DisplayCurve displayCurve);
    void selectChoiceAt(double index);
    // Range, user range and mutation factor of a new Number, Int or Bool.
    void setInitialRange(double minimum, double maximum, double stepSize);
    // After a user bound moved: a Number or Int value beyond the bound takes
    // its old position t in the new range. False for the other kinds.
    bool followUserBound(double t, double bound, bool isMin);
    // stepUp (up) or stepDown.
    bool stepBy(int steps, bool up);
    int findChoice(const std::string& text) const;
    // The user bound and the mutation factor, each stored in the shared
    // fields only when it differs from what they hold (bit for bit).
    void storeUserBound(double value, bool isMin);
    void storeMutationFactor(double value);
    // The text of a Text parameter; the other kinds hold none and read the
    // empty text.
    const std::string& heldText() const;
    std::string& ownText();

    // What parameters declared alike have in common: the control kind, the
    // display curve and decimals, the unit, the range and step, the user
    // range and mutation factor until one of them changes, the defaults,
    // choices and attributes (and a mirror, which keeps them unshared). Made when the first is set; a
    // parameter without them reads noSharedFields. Fields that shareSettings put in the shared table are
    // never changed in place: ownSharedFields copies them first.
    struct SharedFields
    {
        int32_t guiType = GuiType::NoGui;
        DisplayCurve displayCurve = DisplayCurve::Linear;
        uint16_t decimals = 0;
        double min = 0.0;
        double max = 0.0;
        double step = 0.0;
        double defaultUserMin = 0.0;
        double defaultUserMax = 0.0;
        double userMin = 0.0;
        double userMax = 0.0;
        double mutationFactor = 0.0;
        std::string defaultText;
        std::string unit;
        std::vector<std::string> choices;
        AttributeMap attributes;
        ObjectAttributeMap objectAttributes;
        ValueMirror mirror;
    };
    // The fields with the count of their holders: the parameters that
    // share them and the table that keeps them.
    struct CountedFields : SharedFields
    {
        CountedFields() = default;
        explicit CountedFields(const SharedFields& copied) : SharedFields(copied) {}
        std::atomic<long> holders{1};
    };
    // One holder of counted fields (a pointer in size).
    class FieldsHandle
    {
    public:
        FieldsHandle() = default;
        explicit FieldsHandle(CountedFields* made) noexcept : held(made) {}
        FieldsHandle(const FieldsHandle& other) noexcept : held(other.held) { hold(); }
        FieldsHandle& operator=(const FieldsHandle& other) noexcept
        {
            if (held != other.held)
            {
                FieldsHandle kept(other);
                std::swap(held, kept.held);
            }
            return *this;
        }
        ~FieldsHandle()
        {
            if (held && held->holders.fetch_sub(1, std::memory_order_acq_rel) == 1)
                delete held;
        }
        explicit operator bool() const noexcept { return held != nullptr; }
        SharedFields& operator*() const noexcept { return *held; }
        SharedFields* operator->() const noexcept { return held; }
        long use_count() const noexcept { return held ? held->holders.load(std::memory_order_acquire) : 0; }

    private:
        void hold() noexcept
        {
            if (held)
                held->holders.fetch_add(1, std::memory_order_relaxed);
        }
        CountedFields* held = nullptr;
    };
    static const SharedFields& noSharedFields();
    const SharedFields& sharedFields() const { return fields ? *fields : noSharedFields(); }
    SharedFields& ownSharedFields();
    friend class SharedFieldsTable;
    const std::vector<std::string>& choiceList() const { return sharedFields().choices; }

    // What setting a value and the update walk read first, side by side
    // after the name, so they share a cache line: the whole object takes 64
    // bytes (a module keeps eight built-in parameters). What parameters
    // declared alike hold until it changes lies in the shared fields, and
    // only a Text parameter keeps a text.
    int32_t id;
    ParameterKind kind;
    ParameterSource* owner;
    // The Number value: here, or in the owner's slot (keepNumberAt) while
    // SettingNumberElsewhere is set.
    union NumberPlace
    {
        double own;
        double* slot;
    } numberPlace{0.0};
    double& number() { return setting(SettingNumberElsewhere) ? *numberPlace.slot : numberPlace.own; }
    double number() const { return setting(SettingNumberElsewhere) ? *numberPlace.slot : numberPlace.own; }
    int32_t intValue = 0;
    // Set by the value setters on any thread: a byte of its own.
    bool boolValue = false;
    // Settings, one byte together: written by the GUI thread (and
    // constructors), read on any thread, hence atomic.
    enum : uint8_t
    {
        SettingSaved = 1,
        SettingStrictBool = 2,
        SettingChoicesUsed = 4,
        SettingExposed = 8,
        SettingVisible = 16,
        SettingEnabled = 32,
        SettingLockedForRandom = 64,
        SettingNumberElsewhere = 128
    };
    std::atomic<uint8_t> settingBits{0};
    bool setting(uint8_t bit) const { return (settingBits.load(std::memory_order_relaxed) & bit) != 0; }
    void setSetting(uint8_t bit, bool on)
    {
        if (on)
            settingBits.fetch_or(bit, std::memory_order_relaxed);
        else
            settingBits.fetch_and(uint8_t(~bit), std::memory_order_relaxed);
    }
    // In the parameter area; made with a Text parameter (or when a
    // parameter becomes one), so that setting a text allocates no more than
    // the text itself needs.
    std::string* text = nullptr;
    static constexpr double kDefaultMutationFactor = 0.1;
    FieldsHandle fields;
};

} // namespace zentor
