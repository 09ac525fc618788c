/*
 * Holds one typed value (Number, Text, Bool or Int) and converts it to and from other types,
 * normalized positions, presets and document text, with the kind choosing which stored value
 * counts. What describes the value, such as range, curve, choices and attributes, sits in a
 * SharedFields block that several parameters may hold at once. Writers take it through
 * ownSharedFields(), which splits off a private copy first; shareSettings() later trades a
 * finished block for an equal one kept in a process-wide table. Positions from toNormalized() and
 * fromNormalized() carry a value between different ranges. setValue() neither clamps to the range
 * nor publishes; publishMirror() copies the value to an outside atomic when called.
 */
#include "model/parameters/Parameter.h"

#include "foundation/Constants.h"
#include "foundation/Log.h"
#include "foundation/Prefs.h"
#include "foundation/SettingsKeys.h"
#include "foundation/TextConversions.h"
#include "model/parameters/ParameterSource.h"

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <unordered_map>

namespace zentor
{

namespace
{

// The threshold of a strict Bool, as a single-precision constant.
constexpr float strictBoolThreshold = 0.9999f;

struct GuiTypeNameEntry
{
    int32_t guiType;
    const char* name;
};

// Serves the lookups in both directions, so a GUI type without a row here has neither a name nor a
// way back from one. The first matching row wins.
constexpr GuiTypeNameEntry guiTypeNames[] = {
    {GuiType::NoGui, "nogui"},
    {GuiType::Slider, "slider"},
    {GuiType::Checkbox, "checkbox"},
    {GuiType::Choice, "choice"},
    {GuiType::Textbox, "textbox"},
    {GuiType::Textarea, "textarea"},
    {GuiType::Button, "button"},
    {GuiType::Label, "label"},
    {GuiType::Led, "led"},
    {GuiType::LargeLabel, "largelabel"},
    {GuiType::Knob, "knob"},
    {GuiType::VerticalSlider, "verticalslider"},
    {GuiType::GateLed, "gateled"},
    {GuiType::SwitchButton, "switchbutton"},
    {GuiType::MediumLabel, "mediumlabel"},
    {GuiType::SliderNoText, "slidernotext"},
};

// A double as float, defined for every value: beyond the float range gives
// an infinity of the same sign.
float toFloat(double value)
{
    // Casting a finite double beyond the float range is undefined in C++, so such values are
    // caught first: 1e39 becomes infinity. NaN and the infinities are not finite and pass on to
    // the cast, which handles them.
    if (std::isfinite(value) && std::fabs(value) > static_cast<double>(FLT_MAX))
        return value > 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

bool boolFromNumber(double value, bool strict)
{
    // The strict threshold is widened to double before comparing. A value of 0.7 is true normally
    // and false when strict; exactly 0.5 is false in both.
    return strict ? value > static_cast<double>(strictBoolThreshold) : value > 0.5;
}

// "true" or "1", "false" or "0"; false when the text is neither.
bool boolFromText(const std::string& text, bool& out)
{
    if (text == "true" || text == "1")
    {
        out = true;
        return true;
    }
    if (text == "false" || text == "0")
    {
        out = false;
        return true;
    }
    return false;
}

// The leading decimal integer: blanks and a sign accepted, 0 when there are
// no digits, values beyond the 32-bit range give its nearest end.
int32_t leadingInteger(const std::string& text)
{
    // strtol stops at the first character that doesn't fit, so "12abc" gives 12 and "3.9" gives 3.
    // It limits overflowing text to the range of long; the two tests below narrow that to 32 bits
    // where long is wider.
    long value = std::strtol(text.c_str(), nullptr, 10);
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

const char* boolText(bool value)
{
    return value ? "1" : "0";
}

// The document text of a value of the kind (numbers always with a point).
void writeSerialized(ParameterKind kind, double number, const std::string& text, bool flag, int32_t integer,
                     std::string& out)
{
    // The kind picks one of the four candidate values and the others are ignored, which lets a
    // live parameter and a PresetValue share this function. An Int is written as its number even
    // when choices are in use, unlike in getValue for strings.
    switch (kind)
    {
    case ParameterKind::Number:
        out = doubleToString(number, true);
        break;
    case ParameterKind::Text:
        out = text;
        break;
    case ParameterKind::Bool:
        out = boolText(flag);
        break;
    case ParameterKind::Int:
        out = std::to_string(integer);
        break;
    }
}

// Makes the setting load once per process, during the first construction of a Parameter.
// Constructors running on other threads at that moment wait until the load is done.
std::once_flag roundBehaviorLoaded;

void loadRoundBehavior()
{
    // Starts from the default, which the read below may replace. Only the value 1 turns the
    // behaviour on; other numbers count as off.
    int32_t setting = SettingsDefaults::Parameter_useRoundBehavior;
    Prefs::readInt(SettingsKeys::Parameter_useRoundBehavior, &setting);
    setParameterUsesRoundBehavior(setting == 1);
    if (setting == 1)
        logInfo("Parameter round behaviour enabled");
}

} // namespace

// Gives null for a type that has no row, so the result must be checked before it is used as text.
// The names are string literals, and the caller never frees them.
const char* guiTypeName(int32_t guiType)
{
    for (const GuiTypeNameEntry& entry : guiTypeNames)
        if (entry.guiType == guiType)
            return entry.name;
    return nullptr;
}

// The match is exact and case-sensitive: "slider" is found, "Slider" is not. On failure guiType
// keeps what the caller put there.
bool guiTypeFromName(const std::string& name, int32_t& guiType)
{
    for (const GuiTypeNameEntry& entry : guiTypeNames)
        if (name == entry.name)
        {
            guiType = entry.guiType;
            return true;
        }
    return false;
}

// The other constructors delegate here first and then add their value and range. Every parameter
// starts saved and enabled; flags adds exposed and visible together.
Parameter::Parameter(ParameterSource* owner, int32_t id, const std::string& name, ParameterKind kind,
                     int32_t guiType, bool flags, const std::string& unit, DisplayCurve displayCurve)
    : id(id), kind(kind), owner(owner),
      settingBits(uint8_t(SettingSaved | SettingEnabled | (flags ? SettingExposed | SettingVisible : 0)))
{
    // A block of its own is allocated only when there is something to put in it. With NoGui, a
    // linear curve and an empty unit this constructor allocates none.
    if (guiType != GuiType::NoGui || displayCurve != DisplayCurve::Linear)
    {
        SharedFields& own = ownSharedFields();
        own.guiType = guiType;
        own.displayCurve = displayCurve;
    }
    std::call_once(roundBehaviorLoaded, loadRoundBehavior);
    assignName(name);
    // The empty fields exist before any parameter can be read on another thread.
    noSharedFields();
    if (!unit.empty())
        ownSharedFields().unit = unit;
}

// Text is held by pointer and the descriptive settings sit behind one handle, which keeps the
// object small. A new member that pushes it past 64 bytes stops the build here; a setting many
// parameters have in common belongs in SharedFields.
static_assert(sizeof(Parameter) <= 64, "a parameter fills one line of the parameter area");

// The atomic must stay alive for as long as publishMirror() can run, and its type must match the
// target. A parameter with a mirror is turned away by shareSettings(), since the mirror belongs to
// it alone.
void Parameter::setMirror(const ValueMirror& mirror)
{
    ownSharedFields().mirror = mirror;
}

// Reads the value in the type of the target and stores it with release order, so a reader that
// loads with acquire also sees what was written before. Setters don't call this, so it has to
// follow a change that the mirror should show. Each local starts at zero because getValue() may
// leave it untouched, for example for text that isn't a number; zero is then published.
void Parameter::publishMirror() const
{
    const ValueMirror& mirror = sharedFields().mirror;
    switch (mirror.target)
    {
    case ValueMirror::Target::None:
        break;
    case ValueMirror::Target::Float:
    {
        float value = 0.0f;
        getValue(value);
        // The cast takes the target's word for the type behind the pointer. A Float target set up
        // with the address of an atomic double would be undefined behaviour, and nothing here can
        // detect it.
        static_cast<std::atomic<float>*>(mirror.atomic)->store(value, std::memory_order_release);
        break;
    }
    case ValueMirror::Target::Double:
    {
        double value = 0.0;
        getValue(value);
        static_cast<std::atomic<double>*>(mirror.atomic)->store(value, std::memory_order_release);
        break;
    }
    case ValueMirror::Target::Int:
    {
        int value = 0;
        getValue(value);
        // Limits only the published copy; the parameter keeps its own value. With lowest 0 and
        // highest 10, a value of 12 is published as 10.
        if (mirror.clamped)
            value = std::max(mirror.lowest, std::min(value, mirror.highest));
        static_cast<std::atomic<int32_t>*>(mirror.atomic)->store(value, std::memory_order_release);
        break;
    }
    case ValueMirror::Target::Bool:
    {
        bool value = false;
        getValue(value);
        static_cast<std::atomic<bool>*>(mirror.atomic)->store(value, std::memory_order_release);
        break;
    }
    }
}

const Parameter::SharedFields& Parameter::noSharedFields()
{
    static const SharedFields none;
    return none;
}

// Step to take before any write to the settings. With no block yet it makes one; with a block that
// others also hold it copies it, so that the change stays with this parameter; a sole holder
// writes in place. A reference obtained from sharedFields() beforehand may still point at the old
// block, so fetch it again after this call.
Parameter::SharedFields& Parameter::ownSharedFields()
{
    if (!fields)
        fields = FieldsHandle(new CountedFields());
    else if (fields.use_count() > 1)
        fields = FieldsHandle(new CountedFields(*fields));
    return *fields;
}

namespace
{

// Bit for bit: NaN is itself, 0 and -0 differ.
bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

} // namespace

// Compares before asking for a writable block, because that request alone would split a shared
// one. Storing the bound already held therefore costs no allocation. No range check happens here;
// setUserMin() and setUserMax() do theirs before calling.
void Parameter::storeUserBound(double value, bool isMin)
{
    const SharedFields& held = sharedFields();
    if (sameBits(isMin ? held.userMin : held.userMax, value))
        return;
    SharedFields& own = ownSharedFields();
    (isMin ? own.userMin : own.userMax) = value;
}

void Parameter::storeMutationFactor(double value)
{
    if (!sameBits(sharedFields().mutationFactor, value))
        ownSharedFields().mutationFactor = value;
}

// Lets readers treat a parameter that has no string yet as holding empty text, without allocating
// one. Writers use ownText() instead.
const std::string& Parameter::heldText() const
{
    static const std::string none;
    return text ? *text : none;
}

// Creates the string on first use, in memory from TrunelStorage rather than from plain new. The
// destructor has to undo both halves by hand, with the same size and area as given here.
std::string& Parameter::ownText()
{
    if (!text)
        text = new (TrunelStorage::allocateSized(sizeof(std::string), TrunelStorage::Area::Parameters))
            std::string();
    return *text;
}

Parameter::~Parameter()
{
    if (!text)
        return;
    // Placement new needs an explicit destructor call. It must come before the release, while the
    // memory still belongs to the string.
    text->~basic_string();
    TrunelStorage::releaseSized(text, sizeof(std::string), TrunelStorage::Area::Parameters);
}

// Changes only which stored value counts; nothing is converted from the old kind to the new one.
// Switching to Text makes sure a string exists.
void Parameter::setKind(ParameterKind newKind)
{
    kind = newKind;
    if (kind == ParameterKind::Text)
        ownText();
}

// The fields parameters share, each kept once. Bounded: past kRoom kinds
// (ranges or choice lists made from run-time contents), parameters keep
// their own.
class SharedFieldsTable
{
public:
    using Fields = Parameter::SharedFields;

    using Handle = Parameter::FieldsHandle;

    static Handle find(const Handle& fields)
    {
        // Allocated once and never deleted, so parameters that are destroyed late during program
        // exit can't meet a table that is already gone.
        static SharedFieldsTable* const table = new SharedFieldsTable();
        return table->take(fields);
    }

private:
    static constexpr size_t kRoom = 8192;

    // Leaves out the object attributes and the mirror, which same() doesn't compare either. That
    // holds only because shareSettings() never passes in a block that has them.
    static size_t hashOf(const Fields& fields)
    {
        std::hash<std::string> hash;
        std::hash<double> number;
        size_t h = hash(fields.unit);
        auto mix = [&h](size_t value) { h ^= value + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
        mix(size_t(uint32_t(fields.guiType)));
        // Moves the curve above the low 16 bits, which are left to the decimals, so the two can't
        // blur together: a curve value of 1 with 2 decimals mixes in 65538.
        mix(size_t(uint32_t(fields.displayCurve)) << 16 | fields.decimals);
        for (double value : {fields.min, fields.max, fields.step, fields.defaultUserMin,
                             fields.defaultUserMax, fields.userMin, fields.userMax, fields.mutationFactor})
            mix(number(value));
        mix(hash(fields.defaultText));
        for (const std::string& choice : fields.choices)
            mix(hash(choice));
        for (const auto& [key, value] : fields.attributes)
        {
            mix(hash(key));
            mix(hash(value));
        }
        return h;
    }

    // Decides whether two parameters may end up with one block. A new field in SharedFields must
    // be compared here, or shareSettings() could replace a parameter's setting with a different
    // one. Hashing it as well only makes the search quicker.
    static bool same(const Fields& a, const Fields& b)
    {
        return a.guiType == b.guiType && a.displayCurve == b.displayCurve && a.decimals == b.decimals &&
               same(a.min, b.min) && same(a.max, b.max) && same(a.step, b.step) &&
               same(a.defaultUserMin, b.defaultUserMin) && same(a.defaultUserMax, b.defaultUserMax) &&
               same(a.userMin, b.userMin) && same(a.userMax, b.userMax) &&
               same(a.mutationFactor, b.mutationFactor) && a.defaultText == b.defaultText &&
               a.unit == b.unit && a.choices == b.choices && a.attributes == b.attributes;
    }

    // Bit for bit: NaN is itself, 0 and -0 differ.
    static bool same(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

    // Returns the kept block equal to the given one, or keeps the given one. The hash is worked
    // out before locking, so other threads wait only for the search. Different contents can share
    // a hash, which is why each candidate is compared in full.
    Handle take(const Handle& fields)
    {
        const size_t h = hashOf(*fields);
        std::lock_guard<std::mutex> hold(lock);
        auto range = kept.equal_range(h);
        for (auto it = range.first; it != range.second; ++it)
            if (same(*it->second, *fields))
                return it->second;
        // With 8192 blocks kept, an unknown one is handed back without being kept. Its parameter
        // stays the sole holder and goes on writing in place.
        if (kept.size() >= kRoom)
            return fields;
        // The table's own handle raises the use count. Even a block held by a single parameter
        // therefore counts as shared, and ownSharedFields() copies it instead of changing the kept
        // one.
        kept.emplace(h, fields);
        return fields;
    }

    // Guards kept, which parameters on several threads may search and extend at the same time.
    std::mutex lock;
    std::unordered_multimap<size_t, Handle> kept;
};

void Parameter::setDefaultText(const std::string& text)
{
    if (text != sharedFields().defaultText)
        ownSharedFields().defaultText = text;
}

// Worth calling once the settings are complete, since a later change splits the block off again.
// Does nothing without a block, or when it is already shared. Blocks with object attributes or a
// mirror stay private: the table ignores both when comparing, so a swap could lose them or bring
// in those of another parameter.
void Parameter::shareSettings()
{
    if (!fields || fields.use_count() > 1 || !fields->objectAttributes.empty() ||
        fields->mirror.target != ValueMirror::Target::None)
        return;
    fields = SharedFieldsTable::find(fields);
}

Parameter::Parameter(ParameterSource* owner, int32_t id, const std::string& name,
                     const std::string& defaultText, int32_t guiType, bool flags, const std::string& unit,
                     DisplayCurve displayCurve)
    : Parameter(owner, id, name, ParameterKind::Text, guiType, flags, unit, displayCurve)
{
    // Runs after the delegated constructor, so the kind is already Text. A Text parameter also
    // starts out locked for random, which the other kinds don't do here.
    ownText() = defaultText;
    if (!defaultText.empty())
        ownSharedFields().defaultText = defaultText;
    setSetting(SettingLockedForRandom, true);
}

Parameter::Parameter(ParameterSource* owner, int32_t id, const std::string& name, double defaultValue,
                     int32_t guiType, bool flags, const std::string& unit, uint16_t decimals, double min,
                     double max, double step, DisplayCurve displayCurve, const std::string& defaultText)
    : Parameter(owner, id, name, ParameterKind::Number, guiType, flags, unit, displayCurve)
{
    // The default is stored as given, without a check against min and max.
    number() = defaultValue;
    if (decimals != 0)
        ownSharedFields().decimals = decimals;
    setInitialRange(min, max, step);
    // An explicit default text wins; otherwise the text is made from the number, so the two agree.
    ownSharedFields().defaultText = defaultText.empty() ? doubleToString(defaultValue, false) : defaultText;
}

Parameter::Parameter(ParameterSource* owner, int32_t id, const std::string& name, int32_t defaultValue,
                     int32_t guiType, bool flags, const std::string& unit, int32_t min, int32_t max,
                     DisplayCurve displayCurve)
    : Parameter(owner, id, name, ParameterKind::Int, guiType, flags, unit, displayCurve)
{
    intValue = defaultValue;
    setInitialRange(min, max, 1.0);
    ownSharedFields().defaultText = std::to_string(defaultValue);
}

Parameter::Parameter(ParameterSource* owner, int32_t id, const std::string& name, bool defaultValue,
                     int32_t guiType, bool flags, DisplayCurve displayCurve)
    : Parameter(owner, id, name, ParameterKind::Bool, guiType, flags, std::string(), displayCurve)
{
    boolValue = defaultValue;
    setInitialRange(0.0, 1.0, 1.0);
    ownSharedFields().defaultText = boolText(defaultValue);
}

// Sets the hard range, the user range and the default user range to the same limits. As long as
// the last two agree, storePresetValue() marks no user bound as changed.
void Parameter::setInitialRange(double minimum, double maximum, double stepSize)
{
    SharedFields& own = ownSharedFields();
    own.min = minimum;
    own.max = maximum;
    own.step = stepSize;
    own.userMin = own.defaultUserMin = minimum;
    own.userMax = own.defaultUserMax = maximum;
    own.mutationFactor = kDefaultMutationFactor;
}

// ---- reading -------------------------------------------------------------

bool Parameter::getValue(bool& out) const
{
    switch (kind)
    {
    case ParameterKind::Number:
        out = number() >= 0.5;
        break;
    case ParameterKind::Text:
        // Anything except "0" and "false" counts as true, so empty text and "no" do too.
        out = !(heldText() == "0" || heldText() == "false");
        break;
    case ParameterKind::Bool:
        out = boolValue;
        break;
    case ParameterKind::Int:
        out = intValue != 0;
        break;
    }
    return true;
}

bool Parameter::getValue(std::string& out) const
{
    switch (kind)
    {
    case ParameterKind::Number:
        // Decimals take precedence over choices. Without decimals the number acts as an index: 2.7
        // gives the third choice if there is one, otherwise the text "2". Negative numbers and
        // those past the list also fall back to the truncated integer.
        if (sharedFields().decimals != 0)
            out = doubleToString(number(), false);
        else if (setting(SettingChoicesUsed) && number() >= 0 &&
                 number() < static_cast<double>(choiceList().size()))
            out = choiceList()[static_cast<size_t>(number())];
        else
            out = std::to_string(truncateToInt32(number()));
        break;
    case ParameterKind::Text:
        out = heldText();
        break;
    case ParameterKind::Bool:
        out = boolText(boolValue);
        break;
    case ParameterKind::Int:
        if (setting(SettingChoicesUsed) && intValue >= 0 &&
            static_cast<size_t>(intValue) < choiceList().size())
            out = choiceList()[static_cast<size_t>(intValue)];
        else
            out = std::to_string(intValue);
        break;
    }
    return true;
}

bool Parameter::getValue(double& out) const
{
    switch (kind)
    {
    case ParameterKind::Number:
        out = number();
        break;
    case ParameterKind::Text:
        // Text that isn't among the choices, or can't be parsed, leaves out unchanged, while the
        // result is still true. Callers therefore have to give out a sensible value beforehand.
        if (setting(SettingChoicesUsed))
        {
            int index = findChoice(heldText());
            if (index >= 0)
                out = index;
        }
        else
        {
            double parsed = 0.0;
            if (ZStringToDouble(heldText(), &parsed))
                out = parsed;
            else
                logErrorLine() << "Parameter(" << id << ")::getValue ZStringToDouble error:" << heldText();
        }
        break;
    case ParameterKind::Bool:
        out = boolValue ? 1.0 : 0.0;
        break;
    case ParameterKind::Int:
        out = intValue;
        break;
    }
    return true;
}

bool Parameter::getValue(float& out) const
{
    // Starts from the caller's value because the double version may leave it untouched. The
    // caller's float must for that reason be initialised.
    double value = out;
    getValue(value);
    out = toFloat(value);
    return true;
}

bool Parameter::getValue(int& out) const
{
    switch (kind)
    {
    case ParameterKind::Number:
        out = truncateToInt32(number());
        break;
    case ParameterKind::Text:
        if (setting(SettingChoicesUsed))
        {
            int index = findChoice(heldText());
            if (index >= 0)
                out = index;
        }
        else
        {
            // Unlike the double version, text without digits gives 0 here instead of leaving out
            // unchanged.
            out = leadingInteger(heldText());
        }
        break;
    case ParameterKind::Bool:
        out = boolValue ? 1 : 0;
        break;
    case ParameterKind::Int:
        out = intValue;
        break;
    }
    return true;
}

bool Parameter::getSerializedValue(std::string& out) const
{
    writeSerialized(kind, number(), heldText(), boolValue, intValue, out);
    return true;
}

bool Parameter::getSerializedValue(const PresetValue& preset, std::string& out) const
{
    writeSerialized(kind, preset.doubleValue, preset.textValue, preset.boolValue, preset.intValue, out);
    return true;
}

// ---- setting -------------------------------------------------------------

int Parameter::findChoice(const std::string& text) const
{
    // An exact match; with duplicates the first position is found. The -1 for a missing text is
    // what callers test before using the result as an index.
    auto it = std::find(choiceList().begin(), choiceList().end(), text);
    return it == choiceList().end() ? -1 : static_cast<int>(it - choiceList().begin());
}

void Parameter::selectChoiceAt(double index)
{
    // A negative index, the fractions above -1 too, selects nothing.
    if (index >= 0 && index < static_cast<double>(choiceList().size()))
        ownText() = choiceList()[static_cast<size_t>(index)];
}

// Stores the value in the form the kind needs. With choices in use, a Text parameter takes the
// number as an index, and one outside the list changes nothing.
void Parameter::setValue(double value)
{
    switch (kind)
    {
    case ParameterKind::Number:
        number() = value;
        break;
    case ParameterKind::Text:
        if (setting(SettingChoicesUsed))
            selectChoiceAt(value);
        else
            ownText() = doubleToString(value, false);
        break;
    case ParameterKind::Bool:
        boolValue = boolFromNumber(value, setting(SettingStrictBool));
        break;
    case ParameterKind::Int:
        intValue = truncateToInt32(value);
        break;
    }
}

void Parameter::setValue(float value)
{
    if (kind == ParameterKind::Bool)
    {
        boolValue = setting(SettingStrictBool) ? value > strictBoolThreshold : value > 0.5f;
        return;
    }
    setValue(static_cast<double>(value));
}

void Parameter::setValue(bool value)
{
    switch (kind)
    {
    case ParameterKind::Number:
        number() = value ? 1.0 : 0.0;
        break;
    case ParameterKind::Text:
        // Without choices the text becomes "1" or "0". With choices, true takes the first and
        // false the last, so a list of "on" and "off" follows the switch; an empty list changes
        // nothing.
        if (!setting(SettingChoicesUsed))
            ownText() = boolText(value);
        else if (!choiceList().empty())
            ownText() = value ? choiceList().front() : choiceList().back();
        break;
    case ParameterKind::Bool:
        boolValue = value;
        break;
    case ParameterKind::Int:
        intValue = value ? 1 : 0;
        break;
    }
}

// Input that doesn't fit leaves the old value in place: a number that can't be parsed, a text that
// is no choice, or a Bool other than "true", "1", "false" and "0". Int is the exception, where
// text without digits gives 0.
void Parameter::setValue(const std::string& value)
{
    switch (kind)
    {
    case ParameterKind::Number:
    {
        double parsed = 0.0;
        if (ZStringToDouble(value, &parsed))
            number() = parsed;
        else
            logError("Parameter::setValue.str ZStringToDouble error");
        break;
    }
    case ParameterKind::Text:
        if (!setting(SettingChoicesUsed) || findChoice(value) >= 0)
            ownText() = value;
        else
            logErrorLine() << "Parameter::setValue.str choice isn't there: " << value;
        break;
    case ParameterKind::Bool:
        boolFromText(value, boolValue);
        break;
    case ParameterKind::Int:
        intValue = leadingInteger(value);
        break;
    }
}

void Parameter::setValue(int value)
{
    switch (kind)
    {
    case ParameterKind::Number:
        number() = value;
        break;
    case ParameterKind::Text:
        if (!setting(SettingChoicesUsed))
            ownText() = std::to_string(value);
        else if (value >= 0 && static_cast<size_t>(value) < choiceList().size())
            ownText() = choiceList()[static_cast<size_t>(value)];
        break;
    case ParameterKind::Bool:
        boolValue = value != 0;
        break;
    case ParameterKind::Int:
        intValue = value;
        break;
    }
}

// Moves the number into the caller's slot, or back into the parameter when slot is null. The value
// is read first, because number() follows the old place until the setting changes. The slot isn't
// owned: it must outlive its use here, and null must be passed before it goes away.
void Parameter::keepNumberAt(double* slot)
{
    const double value = number();
    if (slot)
    {
        *slot = value;
        numberPlace.slot = slot;
        setSetting(SettingNumberElsewhere, true);
        return;
    }
    setSetting(SettingNumberElsewhere, false);
    numberPlace.own = value;
}

void Parameter::setValueStepUp(double value, int)
{
    setValue(value);
}

void Parameter::setValueStepDown(double value, int)
{
    setValue(value);
}

// Parses like setValue() for strings but fills the preset and leaves the parameter alone. The text
// isn't checked against the choices. Input that fails to parse keeps what the preset held.
void Parameter::setValueToBasic(PresetValue& preset, const std::string& text) const
{
    switch (kind)
    {
    case ParameterKind::Number:
    {
        double parsed = 0.0;
        if (ZStringToDouble(text, &parsed))
            preset.doubleValue = parsed;
        else
            logError("Parameter::setValueToBasic ZStringToDouble error");
        break;
    }
    case ParameterKind::Text:
        preset.textValue = text;
        break;
    case ParameterKind::Bool:
        boolFromText(text, preset.boolValue);
        break;
    case ParameterKind::Int:
        preset.intValue = leadingInteger(text);
        break;
    }
}

// ---- positions -----------------------------------------------------------

bool Parameter::fromNormalized(double x, double& out) const
{
    // Maps a position, normally 0 to 1, onto the user range; x isn't limited here. With a range of
    // 0 to 100, x = 0.5 gives 50 on a linear curve, 25 on a square one and 12.5 on a cubic one.
    const double userMin = sharedFields().userMin;
    const double userMax = sharedFields().userMax;
    const double span = userMax - userMin;
    switch (sharedFields().displayCurve)
    {
    case DisplayCurve::Linear:
        out = userMin + span * x;
        return true;
    case DisplayCurve::Square:
        out = userMin + span * (x * x);
        return true;
    case DisplayCurve::Cube:
    case DisplayCurve::Gain:
        out = userMin + span * (x * x * x);
        return true;
    case DisplayCurve::Frequency:
        // Doesn't use the user range: 0 gives 20, 0.5 gives 640 and 1 gives 20480.
        out = 20.0 * std::pow(2.0, 10.0 * x);
        return true;
    case DisplayCurve::Decibel:
    {
        // Interpolates between amplitudes, not decibels. For -20 to 0 the amplitudes run from 0.1
        // to 1, so x = 0.5 gives 0.55, or about -5.2 dB.
        const double low = std::pow(10.0, 0.05 * userMin);
        const double amplitude = (std::pow(10.0, 0.05 * userMax) - low) * x + low;
        // No amplitude at or below zero has a decibel value: the bottom.
        out = amplitude > 0.0 ? 20.0 * std::log10(amplitude) : userMin;
        return true;
    }
    case DisplayCurve::Stepped:
    {
        // Both ends count as steps, so 0 to 3 has four, each a quarter wide. x = 0.5 gives 2; x =
        // 1 would give 4 and is held at 3.
        const double stepsInRange = span + 1.0;
        const double k = static_cast<double>(truncateToInt32(x / (1.0 / stepsInRange)));
        out = std::min(userMin + k, userMax);
        return true;
    }
    }
    // Reached only when the curve matches none of the cases. out is then untouched, which is why
    // callers check the result or set a value first.
    return false;
}

// The way back from a value to a position. An Int is placed linearly whatever its curve, and a
// choice by its index: the second of three is 0.5. Values outside the user range can give
// positions outside 0 to 1.
double Parameter::toNormalized() const
{
    const double userMin = sharedFields().userMin;
    const double userMax = sharedFields().userMax;
    switch (kind)
    {
    case ParameterKind::Bool:
        return boolValue ? 1.0 : 0.0;
    case ParameterKind::Text:
    {
        if (!setting(SettingChoicesUsed) || choiceList().size() < 2)
            return 0.0;
        int index = findChoice(heldText());
        return index < 0 ? 0.0 : static_cast<double>(index) / static_cast<double>(choiceList().size() - 1);
    }
    case ParameterKind::Int:
    {
        if (userMax == userMin)
            return 0.0;
        int value = 0;
        getValue(value);
        return (value - userMin) / (userMax - userMin);
    }
    case ParameterKind::Number:
        break;
    }

    double value = 0.0;
    getValue(value);
    const DisplayCurve displayCurve = sharedFields().displayCurve;
    // Handled before the range test because this curve doesn't depend on the user range. 640 gives
    // log2(32) * 0.1 = 0.5. Zero and negative values have no logarithm and give 0.
    if (displayCurve == DisplayCurve::Frequency)
        return value > 0.0 ? std::log2(0.05 * value) * 0.1 : 0.0;
    // An empty user range would divide by zero below.
    if (userMax == userMin)
        return 0.0;
    const double r = (value - userMin) / (userMax - userMin);
    switch (displayCurve)
    {
    case DisplayCurve::Linear:
    case DisplayCurve::Stepped:
        return r;
    case DisplayCurve::Square:
        // A value below the user minimum makes r negative, and the root would be NaN; it counts as
        // position 0 instead.
        return r > 0.0 ? std::sqrt(r) : 0.0;
    case DisplayCurve::Cube:
    case DisplayCurve::Gain:
        return r > 0.0 ? std::pow(r, 0.3333333333333333) : 0.0;
    case DisplayCurve::Decibel:
    {
        const double low = std::pow(10.0, 0.05 * userMin);
        return (std::pow(10.0, 0.05 * value) - low) / (std::pow(10.0, 0.05 * userMax) - low);
    }
    case DisplayCurve::Frequency:
        break;
    }
    return 0.0;
}

// Carries over the relative position, not the number: 5 in a linear range of 0 to 10 becomes 50 in
// one of 0 to 100. Text taken from a Text source, or into a parameter without choices, is copied
// as it is.
void Parameter::copyValueFrom(const Parameter& source)
{
    if (&source == this)
        return;
    const double t = source.toNormalized();
    switch (kind)
    {
    case ParameterKind::Number:
        fromNormalized(t, number());
        break;
    case ParameterKind::Text:
        if (setting(SettingChoicesUsed) && source.getKind() != ParameterKind::Text)
        {
            if (choiceList().empty())
                break;
            const int32_t count = static_cast<int32_t>(choiceList().size());
            // Splits the positions into equal parts, one for each choice. With three choices, 0.5
            // gives index 1; 1.0 gives 3, one past the end, and is drawn back to 2.
            int32_t index = truncateToInt32(t * count);
            if (index >= count || index < 0)
                index = count - 1;
            ownText() = choiceList()[static_cast<size_t>(index)];
        }
        else
        {
            std::string text;
            source.getValue(text);
            ownText() = text;
        }
        break;
    case ParameterKind::Bool:
        boolValue = setting(SettingStrictBool) ? t >= static_cast<double>(strictBoolThreshold) : t >= 0.5;
        break;
    case ParameterKind::Int:
    {
        double value = 0.0;
        fromNormalized(t, value);
        // Goes through setValue() for the cut to a whole number, so 6.8 becomes 6.
        setValue(value);
        break;
    }
    }
}

// ---- ranges --------------------------------------------------------------

bool Parameter::setUserMin(double value)
{
    // Taken before the bound changes, because the position is relative to the old user range. The
    // same holds in setUserMax().
    const double t = toNormalized();
    // The conditions are written so that NaN fails them. A minimum equal to the user maximum is
    // allowed, but one equal to the hard maximum isn't.
    if (!(sharedFields().min <= value && value < sharedFields().max && value <= sharedFields().userMax))
        return false;
    storeUserBound(value, true);
    return followUserBound(t, value, true);
}

bool Parameter::setUserMax(double value)
{
    const double t = toNormalized();
    if (!(sharedFields().min < value && value <= sharedFields().max && value >= sharedFields().userMin))
        return false;
    storeUserBound(value, false);
    return followUserBound(t, value, false);
}

// Needs the new bound stored already, as fromNormalized() works with it. Only a value left outside
// moves, and it keeps its position: with 0 to 10, value 2 is at 0.2, and a new minimum of 5 moves
// it to 6, while a value of 8 stays. For Text and Bool the bound remains stored and the result is
// false.
bool Parameter::followUserBound(double t, double bound, bool isMin)
{
    if (kind != ParameterKind::Number && kind != ParameterKind::Int)
        return false;
    double current = 0.0;
    getValue(current);
    double moved = 0.0;
    if ((isMin ? bound > current : bound < current) && fromNormalized(t, moved))
        setValue(moved);
    return true;
}

// Leaves the current user range alone. These defaults are what storePresetValue() compares with
// and what loadPresetValue() falls back to.
void Parameter::setDefaultUserRange(double minimum, double maximum)
{
    SharedFields& own = ownSharedFields();
    own.defaultUserMin = minimum;
    own.defaultUserMax = maximum;
}

void Parameter::setMax(double value)
{
    SharedFields& own = ownSharedFields();
    // Must be read before max changes. A user maximum that sat at the old limit moves along: from
    // 10 to 20 when max goes from 10 to 20. One that was set to 7 stays at 7, unless the new limit
    // is lower.
    const bool followed = own.userMax == own.max;
    own.max = value;
    if (own.userMax > value)
        own.userMax = value;
    if (value < own.userMin)
        own.userMin = own.min;
    own.defaultUserMax = value;
    if (followed)
        own.userMax = value;
}

void Parameter::setMin(double value)
{
    SharedFields& own = ownSharedFields();
    // As in setMax(), noted before the change: a user minimum at the old limit follows the new
    // one. The value itself isn't moved into the new range.
    const bool followed = own.userMin == own.min;
    own.min = value;
    if (own.userMin < value)
        own.userMin = value;
    if (value > own.userMax)
        own.userMax = value;
    own.defaultUserMin = value;
    if (followed)
        own.userMin = value;
}

// ---- choices -------------------------------------------------------------

void Parameter::addChoices(const std::vector<std::string>& list)
{
    SharedFields& own = ownSharedFields();
    own.choices.insert(own.choices.end(), list.begin(), list.end());
    if (list.empty())
    {
        setSetting(SettingChoicesUsed, false);
        setMax(0.0);
    }
    else
    {
        setSetting(SettingChoicesUsed, true);
        // Counts the whole list, including choices added earlier, and numbers it from min: three
        // choices from 0 give a maximum of 2.
        setMax(own.min + static_cast<double>(own.choices.size()) - 1.0);
    }
}

bool Parameter::addChoice(const std::string& text)
{
    SharedFields& own = ownSharedFields();
    // Duplicates are accepted, but findChoice() reaches only the first of them.
    own.choices.push_back(text);
    setMax(static_cast<double>(own.choices.size()) - 1.0);
    setSetting(SettingChoicesUsed, true);
    return true;
}

bool Parameter::insertChoice(const std::string& before, const std::string& text)
{
    SharedFields& own = ownSharedFields();
    if (before.empty())
    {
        own.choices.push_back(text);
    }
    else
    {
        auto it = std::find(own.choices.begin(), own.choices.end(), before);
        if (it == own.choices.end())
            return false;
        // Choices from this place on move up by one. A Number or Int that holds an index isn't
        // adjusted and then means another choice; a Text value keeps its wording. When before
        // isn't found, the list stays unchanged.
        own.choices.insert(it, text);
    }
    setMax(static_cast<double>(own.choices.size()) - 1.0);
    return true;
}

bool Parameter::removeChoice(const std::string& text)
{
    int index = findChoice(text);
    return index >= 0 && removeChoiceAt(index);
}

bool Parameter::removeChoiceAt(int index)
{
    // Checked before a writable block is requested, so a bad index doesn't split a shared one.
    if (index < 0 || static_cast<size_t>(index) >= choiceList().size())
        return false;
    SharedFields& own = ownSharedFields();
    // Later choices move down by one, and the current value isn't adjusted. A Text value that held
    // the removed choice keeps it, and findChoice() then gives -1 for it.
    own.choices.erase(own.choices.begin() + index);
    if (own.choices.empty())
    {
        setMax(0.0);
        setSetting(SettingChoicesUsed, false);
    }
    else
    {
        setMax(static_cast<double>(own.choices.size()) - 1.0);
    }
    return true;
}

// An index outside the list is ignored. A Text value that holds the old wording isn't renamed
// along with the choice.
void Parameter::setChoiceText(const std::string& text, int index)
{
    if (index >= 0 && static_cast<size_t>(index) < choiceList().size())
        ownSharedFields().choices[static_cast<size_t>(index)] = text;
}

void Parameter::clearChoices()
{
    if (!choiceList().empty())
        ownSharedFields().choices.clear();
    setSetting(SettingChoicesUsed, false);
    setMax(0.0);
}

// ---- comparing, copying, presets -----------------------------------------

bool Parameter::equals(const Parameter& other) const
{
    if (other.getId() != id || other.getKind() != kind)
        return false;
    switch (kind)
    {
    case ParameterKind::Number:
    {
        double value = 0.0;
        other.getValue(value);
        return value == number();
    }
    case ParameterKind::Text:
    {
        std::string value;
        other.getValue(value);
        return value == heldText();
    }
    case ParameterKind::Bool:
    {
        bool value = false;
        other.getValue(value);
        return value == boolValue;
    }
    case ParameterKind::Int:
    {
        int value = 0;
        other.getValue(value);
        return value == intValue;
    }
    }
    return false;
}

// Takes over the hard and user ranges, mutation factor, choices, attributes and random lock. Step,
// decimals, unit, curve, GUI type, default text and default user range stay as they are. Object
// attributes are copied as pointers, so both parameters then refer to the same objects.
void Parameter::copySettingsFrom(const Parameter& source, bool withValue)
{
    if (&source == this)
        return;
    const double sourceMin = source.getMin();
    const double sourceMax = source.getMax();
    const double sourceUserMin = source.getUserMin();
    const double sourceUserMax = source.getUserMax();
    setSetting(SettingLockedForRandom, source.isLockedForRandom());
    const double sourceMutationFactor = source.getMutationFactor();
    const std::vector<std::string>& sourceChoices = source.getChoices();
    setSetting(SettingChoicesUsed, !sourceChoices.empty());
    AttributeMap sourceAttributes;
    source.copyAttributesTo(sourceAttributes);
    ObjectAttributeMap sourceObjects;
    source.copyObjectAttributesTo(sourceObjects);
    // Avoids making a block only to hold zeros and empty lists. An existing block has to be
    // overwritten even by those, or old settings would survive.
    if (fields || sourceMin != 0.0 || sourceMax != 0.0 || setting(SettingChoicesUsed) ||
        !sourceAttributes.empty() || !sourceObjects.empty())
    {
        SharedFields& own = ownSharedFields();
        own.min = sourceMin;
        own.max = sourceMax;
        own.choices = sourceChoices;
        own.attributes = std::move(sourceAttributes);
        own.objectAttributes = std::move(sourceObjects);
    }
    storeUserBound(sourceUserMin, true);
    storeUserBound(sourceUserMax, false);
    storeMutationFactor(sourceMutationFactor);
    if (!withValue)
        return;
    // Reads the source in this parameter's kind, so differing kinds are converted: a Bool source
    // gives a Number 1 or 0. Where the source can't supply a value, the old one stays.
    switch (kind)
    {
    case ParameterKind::Number:
        source.getValue(number());
        break;
    case ParameterKind::Text:
    {
        std::string text;
        source.getValue(text);
        ownText() = text;
        break;
    }
    case ParameterKind::Bool:
        source.getValue(boolValue);
        break;
    case ParameterKind::Int:
        source.getValue(intValue);
        break;
    }
}

void Parameter::storePresetValue(PresetValue& preset, bool withValue) const
{
    const SharedFields& shape = sharedFields();
    // Marks a bound as set only when it differs from the default. loadPresetValue() uses the
    // defaults of its own parameter for an unmarked bound, so such a preset follows later changes
    // to them.
    preset.hasUserMin = shape.userMin != shape.defaultUserMin;
    preset.userMin = preset.hasUserMin ? shape.userMin : shape.defaultUserMin;
    preset.hasUserMax = shape.userMax != shape.defaultUserMax;
    preset.userMax = preset.hasUserMax ? shape.userMax : shape.defaultUserMax;
    preset.lockedForRandom = setting(SettingLockedForRandom);
    preset.mutationFactor = shape.mutationFactor;
    // Only parameters with this attribute record their saved state; for others preset.saved keeps
    // what it held.
    if (hasAttribute(ParameterAttributes::isMutableSaveable))
        preset.saved = isSaved();
    if (!withValue)
        return;
    switch (kind)
    {
    case ParameterKind::Number:
        getValue(preset.doubleValue);
        break;
    case ParameterKind::Text:
        getValue(preset.textValue);
        break;
    case ParameterKind::Bool:
        getValue(preset.boolValue);
        break;
    case ParameterKind::Int:
        getValue(preset.intValue);
        break;
    }
}

// Stores the bounds directly, without the checks in setUserMin() and without moving the value into
// the range. The value is taken as it is too: a text isn't compared with the choices. With
// withValue false only the settings change.
void Parameter::loadPresetValue(const PresetValue& preset, bool withValue)
{
    storeUserBound(preset.hasUserMin ? preset.userMin : sharedFields().defaultUserMin, true);
    storeUserBound(preset.hasUserMax ? preset.userMax : sharedFields().defaultUserMax, false);
    setSetting(SettingLockedForRandom, preset.lockedForRandom);
    storeMutationFactor(preset.mutationFactor);
    if (!withValue)
        return;
    switch (kind)
    {
    case ParameterKind::Number:
        number() = preset.doubleValue;
        break;
    case ParameterKind::Text:
        ownText() = preset.textValue;
        break;
    case ParameterKind::Bool:
        boolValue = preset.boolValue;
        break;
    case ParameterKind::Int:
        intValue = preset.intValue;
        break;
    }
}

// ---- attributes ----------------------------------------------------------

bool Parameter::hasAttribute(const std::string& key) const
{
    return sharedFields().attributes.count(key) != 0;
}

bool Parameter::getAttribute(const std::string& key, std::string& out) const
{
    auto it = sharedFields().attributes.find(key);
    if (it == sharedFields().attributes.end())
        return false;
    out = it->second;
    return true;
}

void Parameter::setAttribute(const std::string& key, const std::string& value)
{
    ownSharedFields().attributes[key] = value;
}

void Parameter::copyAttributesTo(AttributeMap& map) const
{
    // Inserting doesn't overwrite: keys already in the map keep their values, so start with an
    // empty map for an exact copy. copyObjectAttributesTo() works the same way.
    map.insert(sharedFields().attributes.begin(), sharedFields().attributes.end());
}

void* Parameter::getObjectAttribute(const std::string& key) const
{
    auto it = sharedFields().objectAttributes.find(key);
    // A missing key and a stored null pointer give the same result.
    return it == sharedFields().objectAttributes.end() ? nullptr : it->second;
}

void Parameter::setObjectAttribute(const std::string& key, void* object)
{
    // Keeps the pointer as given, and copies of the settings hold the same one. From then on
    // shareSettings() leaves this parameter's block private.
    ownSharedFields().objectAttributes[key] = object;
}

void Parameter::copyObjectAttributesTo(ObjectAttributeMap& map) const
{
    map.insert(sharedFields().objectAttributes.begin(), sharedFields().objectAttributes.end());
}

// ---- stepping ------------------------------------------------------------

bool Parameter::stepUp(int steps)
{
    return stepBy(steps, true);
}

bool Parameter::stepDown(int steps)
{
    return stepBy(steps, false);
}

// Moves within the user range and returns false when the value stays as it was. Number and Text
// stop at the end they reach, while an Int step that would pass it is refused altogether.
bool Parameter::stepBy(int steps, bool up)
{
    const double userMin = sharedFields().userMin;
    const double userMax = sharedFields().userMax;
    switch (kind)
    {
    case ParameterKind::Number:
    {
        // The negated comparisons also refuse a NaN value. With a maximum of 10 and a step of 1,
        // 9.5 goes up to 10 and returns true; the next step up returns false.
        if (up ? !(number() < userMax) : !(number() > userMin))
            return false;
        const double step = sharedFields().step;
        number() =
            up ? std::min(number() + steps * step, userMax) : std::max(number() - steps * step, userMin);
        return true;
    }
    case ParameterKind::Int:
    {
        // Worked out in 64 bits, so a step near the 32-bit limits can't overflow before it is
        // tested. From 9 with a maximum of 10, two steps up would give 11, so the value stays at
        // 9. The step size in the settings isn't used.
        const int64_t next =
            up ? static_cast<int64_t>(intValue) + steps : static_cast<int64_t>(intValue) - steps;
        const bool inUserRange =
            up ? static_cast<double>(next) <= userMax : static_cast<double>(next) >= userMin;
        if (!inUserRange || next > std::numeric_limits<int32_t>::max() ||
            next < std::numeric_limits<int32_t>::min())
            return false;
        intValue = static_cast<int32_t>(next);
        return true;
    }
    case ParameterKind::Bool:
        // Up means true and down means false; the number of steps doesn't matter.
        if (boolValue == up)
            return false;
        boolValue = up;
        return true;
    case ParameterKind::Text:
    {
        if (!setting(SettingChoicesUsed) || choiceList().empty())
            return false;
        const int64_t last = static_cast<int64_t>(choiceList().size()) - 1;
        // A text that isn't among the choices counts as the first one, so one step up from it
        // selects the second and a step down is refused.
        const int64_t index = std::max(findChoice(heldText()), 0);
        if (index == (up ? last : 0))
            return false;
        // Limited to the list: with four choices, three steps up from the third end at the fourth.
        ownText() = choiceList()[static_cast<size_t>(
            std::clamp<int64_t>(up ? index + steps : index - steps, 0, last))];
        return true;
    }
    }
    return false;
}

} // namespace zentor
