/*
 * Exercises single parameters without an owner, in the four kinds number, int, bool and text. The
 * tests cover how a kind takes and gives values of other types, where its value lies as a
 * normalized position, and how ranges, choices, steps, presets and attributes act on it. Small
 * helpers build one parameter per kind and read it back through the getValue overloads. Copying a
 * value between kinds mostly goes through the normalized position, so the copy tests build on the
 * curve tests.
 */
#include "model/parameters/Parameter.h"
#include "foundation/Constants.h"
#include "foundation/Prefs.h"
#include "foundation/SettingsKeys.h"
#include "support/LogCapture.h"
#include "support/TempSettings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>

namespace zentor
{
namespace
{

using test::LogCapture;

// Builds a number with no owner and the fixed id 7. Two of them can therefore be equal, since the
// comparison looks at the id as well as the value.
std::unique_ptr<Parameter> makeNumber(double value, double min = 0.0, double max = 10.0,
                                      DisplayCurve curve = DisplayCurve::Linear, uint16_t decimals = 2,
                                      double step = 0.1)
{
    return std::make_unique<Parameter>(nullptr, 7, "num", value, GuiType::Slider, true, "Hz", decimals, min,
                                       max, step, curve, "");
}

std::unique_ptr<Parameter> makeInt(int32_t value, int32_t min = 0, int32_t max = 10,
                                   DisplayCurve curve = DisplayCurve::Linear)
{
    return std::make_unique<Parameter>(nullptr, 3, "int", value, GuiType::Slider, true, "", min, max, curve);
}

std::unique_ptr<Parameter> makeBool(bool value)
{
    return std::make_unique<Parameter>(nullptr, 2, "bool", value, GuiType::Checkbox, true,
                                       DisplayCurve::Linear);
}

std::unique_ptr<Parameter> makeText(const std::string& value, const std::vector<std::string>& choices = {})
{
    auto parameter = std::make_unique<Parameter>(nullptr, 5, "text", value, GuiType::Textbox, true, "",
                                                 DisplayCurve::Linear);
    for (const std::string& choice : choices)
        parameter->addChoice(choice);
    // Once there are choices, setValue takes only a text from the list. Setting the value again
    // after filling the list sends it through that check.
    if (!choices.empty())
        parameter->setValue(value);
    return parameter;
}

double numberOf(const Parameter& parameter)
{
    // A marker no test sets. If it comes back, getValue left its output alone, which is how a
    // failed read shows.
    double value = -12345.0;
    parameter.getValue(value);
    return value;
}

int intOf(const Parameter& parameter)
{
    int value = -12345;
    parameter.getValue(value);
    return value;
}

bool boolOf(const Parameter& parameter)
{
    bool value = false;
    parameter.getValue(value);
    return value;
}

std::string textOf(const Parameter& parameter)
{
    std::string value;
    parameter.getValue(value);
    return value;
}

// ---- construction --------------------------------------------------------

TEST(ParameterConstruction, EachFormSetsItsKindRangeAndDefaults)
{
    auto number = makeNumber(2.5, -1.0, 4.0);
    EXPECT_EQ(number->getKind(), ParameterKind::Number);
    // The default text is written with six decimals, whatever number of decimals the parameter
    // displays.
    EXPECT_EQ(number->getDefaultText(), "2.500000");
    EXPECT_EQ(number->getUserMin(), -1.0);
    EXPECT_EQ(number->getDefaultUserMax(), 4.0);
    EXPECT_EQ(number->getMutationFactor(), 0.1);
    EXPECT_FALSE(number->isLockedForRandom());
    EXPECT_TRUE(number->isEnabled());
    EXPECT_TRUE(number->isSaved());
    Parameter withText(nullptr, 1, "n", 1.0, GuiType::Knob, true, "", 0, 0.0, 2.0, 1.0, DisplayCurve::Linear,
                       "one");
    EXPECT_EQ(withText.getDefaultText(), "one");

    auto integer = makeInt(-4, -5, 5);
    EXPECT_EQ(integer->getKind(), ParameterKind::Int);
    EXPECT_EQ(integer->getDefaultText(), "-4");
    // An int has no step argument and gets a step of 1.
    EXPECT_EQ(integer->getStep(), 1.0);
    EXPECT_EQ(integer->getUserMax(), 5.0);

    auto flag = makeBool(true);
    EXPECT_EQ(flag->getKind(), ParameterKind::Bool);
    EXPECT_EQ(flag->getDefaultText(), "1");
    EXPECT_EQ(flag->getMax(), 1.0);
    EXPECT_EQ(flag->getUserMax(), 1.0);
    EXPECT_EQ(flag->getUnit(), "");

    auto text = makeText("abc");
    EXPECT_EQ(text->getKind(), ParameterKind::Text);
    EXPECT_EQ(text->getTextValue(), "abc");
    EXPECT_EQ(text->getDefaultText(), "abc");
    // A text differs from a number here: it starts locked for random with a mutation factor of
    // 0.0, and its maximum stays 0.0 until choices are added.
    EXPECT_TRUE(text->isLockedForRandom());
    EXPECT_EQ(text->getMutationFactor(), 0.0);
    EXPECT_EQ(text->getMax(), 0.0);
    EXPECT_EQ(text->getUnit(), "");

    Parameter hidden(nullptr, 1, "h", false, GuiType::NoGui, false, DisplayCurve::Linear);
    EXPECT_FALSE(hidden.isExposed());
    EXPECT_FALSE(hidden.isVisible());
    // An owner is optional, and without one both getters give null.
    EXPECT_EQ(hidden.getSource(), nullptr);
    EXPECT_EQ(hidden.getTrunel(), nullptr);
}

TEST(ParameterConstruction, TheNameIsStoredWithoutAnnouncement)
{
    struct Listener : NameChangeListener
    {
        int calls = 0;
        void nameChanged(NamedObject*, const std::string&, const std::string&) override { ++calls; }
    } listener;
    NameChangeBroadcaster::instance().addListener(&listener);
    auto parameter = makeNumber(1.0);
    EXPECT_EQ(parameter->getName(), "num");
    EXPECT_EQ(listener.calls, 0);
    parameter->setName("renamed");
    EXPECT_EQ(listener.calls, 1);
    // The broadcaster is a singleton and the listener lives on this stack, so leaving it
    // registered would let a later rename call a dead object.
    NameChangeBroadcaster::instance().removeListener(&listener);
}

TEST(ParameterConstruction, GuiTypeNamesRoundTrip)
{
    // The numbers have gaps at 7, 8, 9 and 12, so a name cannot be found by its place in a list.
    const std::pair<int32_t, const char*> names[] = {
        {0, "nogui"},    {1, "slider"},        {2, "checkbox"},     {3, "choice"},
        {4, "textbox"},  {5, "textarea"},      {6, "button"},       {10, "label"},
        {11, "led"},     {13, "largelabel"},   {14, "knob"},        {15, "verticalslider"},
        {16, "gateled"}, {17, "switchbutton"}, {18, "mediumlabel"}, {19, "slidernotext"},
    };
    for (const auto& [number, name] : names)
    {
        ASSERT_NE(guiTypeName(number), nullptr) << number;
        EXPECT_STREQ(guiTypeName(number), name);
        int32_t back = -1;
        EXPECT_TRUE(guiTypeFromName(name, back));
        EXPECT_EQ(back, number);
    }
    for (int32_t unnamed : {7, 8, 9, 12, 20, -1})
        EXPECT_EQ(guiTypeName(unnamed), nullptr) << unnamed;
    int32_t untouched = 42;
    // Names are matched by exact case, and a failed lookup leaves the output as it was.
    EXPECT_FALSE(guiTypeFromName("Slider", untouched));
    EXPECT_EQ(untouched, 42);
}

// The flag is loaded once per process, so each case runs in a fresh one.
TEST(ParameterRoundingSettingDeathTest, LoadedOnceByTheFirstConstruction)
{
    // In this style the child process runs the test binary anew, so the flag is not yet loaded. A
    // plain fork would inherit a flag that an earlier test had already loaded.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto run = [](int stored)
    {
        test::TempSettings settings;
        // A negative argument stands for a setting that was not stored.
        if (stored >= 0)
            Prefs::writeInt(SettingsKeys::Parameter_useRoundBehavior, stored);
        LogCapture log;
        auto first = makeNumber(1.0);
        const bool flag = parameterUsesRoundBehavior();
        // Changes the stored setting after the first construction. For the absent, 0 and 1 cases a
        // second load would give the opposite flag, so the unchanged flag shows that there was
        // none.
        Prefs::writeInt(SettingsKeys::Parameter_useRoundBehavior, stored == 0 ? 1 : 0);
        auto second = makeNumber(1.0);
        // The behaviour is on when the setting is absent or 1, and off for 0 and for 2.
        const bool expected = stored != 0 && stored != 2;
        const bool ok = flag == expected && parameterUsesRoundBehavior() == expected &&
                        log.count("Parameter round behaviour enabled") == (expected ? 1u : 0u);
        // The result leaves the child as its exit code, which is what the parent checks below.
        std::_Exit(ok ? 0 : 1);
    };
    EXPECT_EXIT(run(-1), ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(run(1), ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(run(0), ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(run(2), ::testing::ExitedWithCode(0), "");
}

// ---- setting values ------------------------------------------------------

TEST(ParameterSetValue, NumberTakesEveryTypeUnclamped)
{
    // The range is 0 to 1, yet 2.7 and -40 are stored as given. The range shapes positions and
    // steps; setValue does not clamp to it.
    auto p = makeNumber(0.5, 0.0, 1.0);
    p->setValue(2.7);
    EXPECT_EQ(numberOf(*p), 2.7);
    p->setValue(0.25f);
    EXPECT_EQ(numberOf(*p), 0.25);
    p->setValue(true);
    EXPECT_EQ(numberOf(*p), 1.0);
    p->setValue(false);
    EXPECT_EQ(numberOf(*p), 0.0);
    p->setValue(-40);
    EXPECT_EQ(numberOf(*p), -40.0);
    p->setValue("3,25");
    EXPECT_EQ(numberOf(*p), 3.25);
    // The first argument is the final value and the step count is not added to it: the result is
    // 4.5, whatever the 3 says.
    p->setValueStepUp(4.5, 3);
    EXPECT_EQ(numberOf(*p), 4.5);
    p->setValueStepDown(-4.5, 3);
    EXPECT_EQ(numberOf(*p), -4.5);

    // Text that is no number, the empty one included, is logged and leaves the old value in place.
    LogCapture log;
    p->setValue("abc");
    p->setValue("");
    EXPECT_EQ(numberOf(*p), -4.5);
    EXPECT_EQ(log.count("Parameter::setValue.str ZStringToDouble error"), 2u);
}

TEST(ParameterSetValue, TextWithoutChoicesFormatsEveryType)
{
    auto p = makeText("x");
    // A fraction is written with six decimals, a whole number in the short form 2.0.
    p->setValue(0.5);
    EXPECT_EQ(p->getTextValue(), "0.500000");
    p->setValue(2.0);
    EXPECT_EQ(p->getTextValue(), "2.0");
    p->setValue(true);
    EXPECT_EQ(p->getTextValue(), "1");
    p->setValue(false);
    EXPECT_EQ(p->getTextValue(), "0");
    p->setValue(-17);
    EXPECT_EQ(p->getTextValue(), "-17");
    p->setValue("free text");
    EXPECT_EQ(p->getTextValue(), "free text");
}

TEST(ParameterSetValue, TextWithChoicesSelectsByTruncatedIndex)
{
    struct Case
    {
        double value;
        std::string expected;
    };
    // Starting from B, a result of B also stands for a refused index. 2.7 truncates to 2 and gives
    // C. -0.5 must be refused before truncation, since cut to 0 it would select A. Values past the
    // end, huge values and NaN leave the text alone.
    const Case cases[] = {
        {2.7, "C"},  {0.0, "A"}, {1.999, "B"}, {-0.5, "B"},
        {-1.0, "B"}, {3.0, "B"}, {1e12, "B"},  {std::numeric_limits<double>::quiet_NaN(), "B"},
    };
    for (const Case& c : cases)
    {
        auto p = makeText("B", {"A", "B", "C"});
        p->setValue(c.value);
        EXPECT_EQ(p->getTextValue(), c.expected) << c.value;
        auto f = makeText("B", {"A", "B", "C"});
        f->setValue(static_cast<float>(c.value));
        EXPECT_EQ(f->getTextValue(), c.expected) << c.value << " as float";
    }

    const std::pair<int, std::string> ints[] = {{0, "A"}, {2, "C"}, {3, "B"}, {-1, "B"}};
    for (const auto& [value, expected] : ints)
    {
        auto p = makeText("B", {"A", "B", "C"});
        p->setValue(value);
        EXPECT_EQ(p->getTextValue(), expected) << value;
    }

    // A flag is not used as the index 0 or 1. Here false gives the second entry and true the
    // first, so the order of the list decides what a flag means.
    auto onOff = makeText("Off", {"Off", "On"});
    onOff->setValue(true);
    EXPECT_EQ(onOff->getTextValue(), "Off");
    onOff->setValue(false);
    EXPECT_EQ(onOff->getTextValue(), "On");

    auto p = makeText("A", {"A", "B", "C"});
    p->setValue("C");
    EXPECT_EQ(p->getTextValue(), "C");
    LogCapture log;
    // Choices are matched by exact case; a miss is logged and the current choice stays.
    p->setValue("b");
    EXPECT_EQ(p->getTextValue(), "C");
    EXPECT_TRUE(log.contains("Parameter::setValue.str choice isn't there: b"));
}

TEST(ParameterSetValue, BoolThresholdsAndTexts)
{
    struct Case
    {
        double value;
        bool strict;
        bool expected;
    };
    // The normal threshold is above 0.5, with 0.5 itself still false. Strict mode needs more than
    // 0.9999 in single precision, so 0.99985 passes the first and fails the second. NaN fails any
    // comparison and reads as false.
    const Case numbers[] = {
        {0.5, false, false},
        {0.50001, false, true},
        {0.99985, false, true},
        {0.99985, true, false},
        // 0.9999 as a double lies just above the single-precision constant.
        {0.9999, true, true},
        {1.0, true, true},
        {-3.0, false, false},
        {std::numeric_limits<double>::quiet_NaN(), false, false},
    };
    for (const Case& c : numbers)
    {
        // Starts from the opposite of the expected result, so a call that wrote nothing would
        // fail.
        auto p = makeBool(!c.expected);
        p->setStrictBool(c.strict);
        p->setValue(c.value);
        EXPECT_EQ(boolOf(*p), c.expected) << c.value << (c.strict ? " strict" : "");
    }
    auto strict = makeBool(true);
    strict->setStrictBool(true);
    // As a float, 0.9999 is equal to the constant and not above it, so strict mode says false,
    // unlike the double in the table.
    strict->setValue(0.9999f);
    EXPECT_FALSE(boolOf(*strict));

    struct TextCase
    {
        std::string text;
        bool from;
        bool expected;
    };
    // true, 1, false and 0 are the texts that set the flag. The others leave it as it was, which
    // is why yes appears with both starting values. Case and a leading space matter.
    const TextCase texts[] = {
        {"true", false, true}, {"1", false, true},     {"false", true, false},
        {"0", true, false},    {"yes", false, false},  {"yes", true, true},
        {"", true, true},      {"TRUE", false, false}, {" 1", false, false},
    };
    for (const TextCase& c : texts)
    {
        auto p = makeBool(c.from);
        p->setValue(c.text);
        EXPECT_EQ(boolOf(*p), c.expected) << '"' << c.text << '"';
    }

    auto p = makeBool(false);
    // For an int any value but 0 is true, so -3 switches the flag on, while the double -3.0 in the
    // table above gives false.
    p->setValue(-3);
    EXPECT_TRUE(boolOf(*p));
    p->setValue(0);
    EXPECT_FALSE(boolOf(*p));
}

TEST(ParameterSetValue, IntTruncatesTowardZeroWithDefinedEnds)
{
    // A plain cast of a value outside the int range, or of NaN, is undefined in C++. The parameter
    // defines these cases: too large or too small ends at the nearest limit, and NaN gives 0.
    const std::pair<double, int> numbers[] = {
        {2.7, 2},
        {-2.7, -2},
        {1e12, std::numeric_limits<int32_t>::max()},
        {-1e12, std::numeric_limits<int32_t>::min()},
        {std::numeric_limits<double>::quiet_NaN(), 0},
        {std::numeric_limits<double>::infinity(), std::numeric_limits<int32_t>::max()},
    };
    for (const auto& [value, expected] : numbers)
    {
        auto p = makeInt(5);
        p->setValue(value);
        EXPECT_EQ(intOf(*p), expected) << value;
    }
    // Leading spaces and a sign are accepted and reading stops at the first character that is no
    // digit. Text without digits gives 0, where a number parameter would keep its old value. Too
    // many digits end at the limit.
    const std::pair<std::string, int> texts[] = {
        {" -12abc", -12},
        {"+7", 7},
        {"abc", 0},
        {"", 0},
        {"99999999999", std::numeric_limits<int32_t>::max()},
    };
    for (const auto& [text, expected] : texts)
    {
        auto p = makeInt(5);
        p->setValue(text);
        EXPECT_EQ(intOf(*p), expected) << '"' << text << '"';
    }
    auto p = makeInt(5);
    p->setValue(true);
    EXPECT_EQ(intOf(*p), 1);
    p->setValue(42);
    EXPECT_EQ(intOf(*p), 42);
}

// ---- reading values ------------------------------------------------------

TEST(ParameterGetValue, NumberInEveryType)
{
    auto p = makeNumber(0.5);
    // Reading a number as a flag counts 0.5 as true, while setting a bool parameter from 0.5 gives
    // false.
    EXPECT_TRUE(boolOf(*p));
    p->setValue(0.49);
    EXPECT_FALSE(boolOf(*p));
    p->setValue(-2.7);
    EXPECT_EQ(intOf(*p), -2);
    float single = 0.0f;
    EXPECT_TRUE(p->getValue(single));
    EXPECT_EQ(single, -2.7f);
    // Too large for a float, so the narrower read gives infinity and not a limit value.
    p->setValue(1e300);
    single = 0.0f;
    p->getValue(single);
    EXPECT_TRUE(std::isinf(single));

    struct Case
    {
        double value;
        uint16_t decimals;
        bool choices;
        std::string expected;
    };
    // With 0 decimals the value is cut, not rounded: 3.9 gives 3. With choices and 0 decimals it
    // becomes an index: 1.7 gives B, and 3.0, past the list, is written as a number. -0.5 gives
    // the number 0 and not the choice A. With 2 decimals the choices are ignored and 1.0 stays a
    // number.
    const Case cases[] = {
        {3.9, 0, false, "3"}, {-3.9, 0, false, "-3"}, {3.9, 2, false, "3.900000"}, {1.7, 0, true, "B"},
        {3.0, 0, true, "3"},  {-0.5, 0, true, "0"},   {1.0, 2, true, "1.0"},
    };
    for (const Case& c : cases)
    {
        auto n = makeNumber(c.value, 0.0, 10.0, DisplayCurve::Linear, c.decimals);
        if (c.choices)
        {
            n->addChoices({"A", "B", "C"});
            n->setValue(c.value);
        }
        EXPECT_EQ(textOf(*n), c.expected) << c.value << " decimals " << c.decimals;
    }
}

TEST(ParameterGetValue, TextAsNumbersAndFlags)
{
    // Reading a text as a flag gives false for exactly 0 and false; any other text here, the empty
    // one included, reads as true.
    const std::pair<std::string, bool> flags[] = {
        {"0", false}, {"false", false}, {"", true}, {"FALSE", true}, {"no", true}, {"1", true},
    };
    for (const auto& [text, expected] : flags)
        EXPECT_EQ(boolOf(*makeText(text)), expected) << '"' << text << '"';

    EXPECT_EQ(numberOf(*makeText("2,5")), 2.5);
    EXPECT_EQ(intOf(*makeText(" 42x")), 42);
    EXPECT_EQ(intOf(*makeText("x")), 0);

    LogCapture log;
    // Unlike the int read above, which gives 0, a failed number read is logged and leaves the
    // output alone, so the marker comes back.
    EXPECT_EQ(numberOf(*makeText("abc")), -12345.0);
    EXPECT_TRUE(log.contains("Parameter(5)::getValue ZStringToDouble error:abc"));
    float single = 9.0f;
    makeText("abc")->getValue(single);
    EXPECT_EQ(single, 9.0f);

    // With choices, a text reads as the index of its entry: C is the third and gives 2.
    auto chosen = makeText("C", {"A", "B", "C"});
    EXPECT_EQ(numberOf(*chosen), 2.0);
    EXPECT_EQ(intOf(*chosen), 2);
    EXPECT_EQ(textOf(*chosen), "C");
    // Removing the current choice leaves the text as it is but without an index, so both numeric
    // reads leave their outputs untouched.
    auto absent = makeText("A", {"A", "B"});
    absent->removeChoice("A");
    EXPECT_EQ(absent->getTextValue(), "A");
    EXPECT_EQ(numberOf(*absent), -12345.0);
    EXPECT_EQ(intOf(*absent), -12345);
}

TEST(ParameterGetValue, BoolAndInt)
{
    auto b = makeBool(true);
    EXPECT_EQ(textOf(*b), "1");
    EXPECT_EQ(numberOf(*b), 1.0);
    EXPECT_EQ(intOf(*b), 1);
    b->setValue(false);
    EXPECT_EQ(textOf(*b), "0");
    EXPECT_EQ(numberOf(*b), 0.0);

    auto i = makeInt(2);
    EXPECT_TRUE(boolOf(*i));
    EXPECT_EQ(numberOf(*i), 2.0);
    EXPECT_EQ(textOf(*i), "2");
    // With choices, an int reads as the text of the entry at its index. 3 and -1 have no entry and
    // come out as plain numbers.
    i->addChoices({"A", "B", "C"});
    EXPECT_EQ(textOf(*i), "C");
    i->setValue(3);
    EXPECT_EQ(textOf(*i), "3");
    i->setValue(-1);
    EXPECT_EQ(textOf(*i), "-1");
    i->setValue(0);
    EXPECT_FALSE(boolOf(*i));
}

TEST(ParameterDocumentText, SerializedValuesAndParsing)
{
    std::string out;
    makeNumber(0.5)->getSerializedValue(out);
    EXPECT_EQ(out, "0.500000");
    makeText("a b")->getSerializedValue(out);
    EXPECT_EQ(out, "a b");
    makeBool(true)->getSerializedValue(out);
    EXPECT_EQ(out, "1");
    makeInt(-3)->getSerializedValue(out);
    EXPECT_EQ(out, "-3");

    PresetValue preset;
    preset.doubleValue = 2.0;
    preset.intValue = 9;
    preset.boolValue = false;
    preset.textValue = "t";
    // This overload writes the preset's value and not the parameter's own; the parameter just
    // decides which field is read. The bool parameter below holds true and still gives 0.
    makeNumber(0.0)->getSerializedValue(preset, out);
    EXPECT_EQ(out, "2.0");
    makeInt(0)->getSerializedValue(preset, out);
    EXPECT_EQ(out, "9");
    makeBool(true)->getSerializedValue(preset, out);
    EXPECT_EQ(out, "0");
    makeText("")->getSerializedValue(preset, out);
    EXPECT_EQ(out, "t");

    // The reverse direction parses a text into the preset field that belongs to the parameter's
    // kind.
    PresetValue parsed;
    makeNumber(0.0)->setValueToBasic(parsed, "1,5");
    EXPECT_EQ(parsed.doubleValue, 1.5);
    {
        LogCapture log;
        // A text that cannot be parsed is logged, and the field keeps the 1.5 from before.
        makeNumber(0.0)->setValueToBasic(parsed, "x");
        EXPECT_EQ(parsed.doubleValue, 1.5);
        EXPECT_TRUE(log.contains("Parameter::setValueToBasic ZStringToDouble error"));
    }
    // The list of choices is not consulted here, so a preset can hold a text that the parameter's
    // own setValue would refuse.
    makeText("A", {"A"})->setValueToBasic(parsed, "not a choice");
    EXPECT_EQ(parsed.textValue, "not a choice");
    makeBool(false)->setValueToBasic(parsed, "true");
    EXPECT_TRUE(parsed.boolValue);
    makeBool(false)->setValueToBasic(parsed, "yes");
    EXPECT_TRUE(parsed.boolValue);
    makeInt(0)->setValueToBasic(parsed, "12abc");
    EXPECT_EQ(parsed.intValue, 12);
}

// ---- normalized positions ------------------------------------------------

TEST(ParameterPositions, CurvesOverTheUserRange)
{
    struct Case
    {
        DisplayCurve curve;
        double value;
        double position;
        double from;
        double fromHalf;
    };
    // Range 0 to 10: the position of value, and the values at 0.5.
    const Case cases[] = {
        {DisplayCurve::Linear, 2.5, 0.25, 0.5, 5.0},
        {DisplayCurve::Square, 2.5, 0.5, 0.5, 2.5},
        {DisplayCurve::Cube, 2.5, std::pow(0.25, 0.3333333333333333), 0.5, 1.25},
        {DisplayCurve::Gain, 2.5, std::pow(0.25, 0.3333333333333333), 0.5, 1.25},
        {DisplayCurve::Stepped, 2.5, 0.25, 0.5, 5.0},
    };
    for (const Case& c : cases)
    {
        // 2.5 lies a quarter into the range. Square gives the root of 0.25, which is 0.5, and on
        // the way back 0.5 squared times 10 is 2.5. Cube and Gain share one curve, where 0.5 cubed
        // times 10 is 1.25.
        auto p = makeNumber(c.value, 0.0, 10.0, c.curve);
        EXPECT_DOUBLE_EQ(p->toNormalized(), c.position) << int(c.curve);
        double out = -1.0;
        EXPECT_TRUE(p->fromNormalized(c.from, out));
        EXPECT_DOUBLE_EQ(out, c.fromHalf) << int(c.curve);
    }

    // The frequency curve covers ten octaves from 20 and pays no heed to the range: 20 * 2^(10 *
    // 0.5) = 640, and position 1 gives 20480, although this parameter runs from 0 to 1.
    auto frequency = makeNumber(640.0, 0.0, 1.0, DisplayCurve::Frequency);
    EXPECT_DOUBLE_EQ(frequency->toNormalized(), 0.5);
    double out = 0.0;
    frequency->fromNormalized(0.0, out);
    EXPECT_DOUBLE_EQ(out, 20.0);
    frequency->fromNormalized(1.0, out);
    EXPECT_DOUBLE_EQ(out, 20480.0);
    // Zero and negative values have no logarithm, so they are put at position 0.
    frequency->setValue(0.0);
    EXPECT_EQ(frequency->toNormalized(), 0.0);
    frequency->setValue(-5.0);
    EXPECT_EQ(frequency->toNormalized(), 0.0);
    // A changed user minimum does not shift the curve either.
    frequency->setUserMin(0.5);
    frequency->setValue(640.0);
    EXPECT_DOUBLE_EQ(frequency->toNormalized(), 0.5);

    // Positions are linear in amplitude, not in decibels. The range -60 to 0 dB is amplitude 0.001
    // to 1, so an amplitude of 0.5 lies at (0.5 - 0.001) / 0.999, a little below the middle.
    auto decibel = makeNumber(0.0, -60.0, 0.0, DisplayCurve::Decibel);
    EXPECT_DOUBLE_EQ(decibel->toNormalized(), 1.0);
    decibel->setValue(-60.0);
    EXPECT_NEAR(decibel->toNormalized(), 0.0, 1e-15);
    decibel->setValue(20.0 * std::log10(0.5));
    EXPECT_DOUBLE_EQ(decibel->toNormalized(), (0.5 - 0.001) / (1.0 - 0.001));
    decibel->fromNormalized(1.0, out);
    EXPECT_NEAR(out, 0.0, 1e-12);
    decibel->fromNormalized(0.0, out);
    EXPECT_DOUBLE_EQ(out, -60.0);
    // The way back: 0.999 * 0.5 + 0.001 = 0.5005 as an amplitude, then turned into decibels.
    decibel->fromNormalized(0.5, out);
    EXPECT_DOUBLE_EQ(out, 20.0 * std::log10(0.999 * 0.5 + 0.001));
    // No amplitude below zero has a decibel value: the bottom of the range.
    decibel->fromNormalized(-2.0, out);
    EXPECT_EQ(out, -60.0);
}

TEST(ParameterPositions, SteppedGivesWholeSteps)
{
    auto p = makeNumber(0.0, 0.0, 3.0, DisplayCurve::Stepped);
    // The range 0 to 3 has four values, and each gets an equal share of the positions: 0.25 * 4 =
    // 1 and 0.75 * 4 = 3. At 1.0 the product is 4, which is held to the maximum of 3.
    const std::pair<double, double> cases[] = {{0.0, 0.0}, {0.25, 1.0}, {0.5, 2.0}, {0.75, 3.0}, {1.0, 3.0}};
    for (const auto& [x, expected] : cases)
    {
        double out = -1.0;
        EXPECT_TRUE(p->fromNormalized(x, out));
        EXPECT_EQ(out, expected) << x;
    }
}

TEST(ParameterPositions, KindsBoundsAndUnknownCurves)
{
    for (DisplayCurve curve : {DisplayCurve::Linear, DisplayCurve::Square, DisplayCurve::Cube,
                               DisplayCurve::Gain, DisplayCurve::Decibel, DisplayCurve::Stepped})
    {
        auto p = makeNumber(5.0, 0.0, 10.0, curve);
        p->setUserMax(4.0);
        p->setUserMin(4.0);
        // The user range has no width now. The position would be a division by zero, so the curves
        // give 0.0 instead.
        ASSERT_EQ(p->getUserMin(), p->getUserMax());
        EXPECT_EQ(p->toNormalized(), 0.0) << int(curve);
    }
    auto equalInt = makeInt(3, 0, 10);
    equalInt->setUserMax(3.0);
    equalInt->setUserMin(3.0);
    EXPECT_EQ(equalInt->toNormalized(), 0.0);

    // An Int's position ignores its curve.
    EXPECT_DOUBLE_EQ(makeInt(5, 0, 10, DisplayCurve::Square)->toNormalized(), 0.5);
    EXPECT_EQ(makeBool(true)->toNormalized(), 1.0);
    EXPECT_EQ(makeBool(false)->toNormalized(), 0.0);
    // The position is the index over the last index: C is 2 of 2 and B is 1 of 2. With a single
    // choice the last index is 0, so the position is set to 0.0. A free text has no position, even
    // if it reads as a number.
    EXPECT_EQ(makeText("C", {"A", "B", "C"})->toNormalized(), 1.0);
    EXPECT_EQ(makeText("B", {"A", "B", "C"})->toNormalized(), 0.5);
    EXPECT_EQ(makeText("only", {"only"})->toNormalized(), 0.0);
    EXPECT_EQ(makeText("0.7")->toNormalized(), 0.0);

    // Below the user range the square and cube curves have no real position.
    EXPECT_EQ(makeNumber(-1.0, 0.0, 10.0, DisplayCurve::Square)->toNormalized(), 0.0);
    EXPECT_EQ(makeNumber(-1.0, 0.0, 10.0, DisplayCurve::Cube)->toNormalized(), 0.0);
    // The linear curve carries on below the range: -1 in 0 to 10 is -0.1.
    EXPECT_DOUBLE_EQ(makeNumber(-1.0, 0.0, 10.0, DisplayCurve::Linear)->toNormalized(), -0.1);

    // 7 is no curve the conversions handle. The position is then 0.0, and the way back returns
    // false and leaves its output alone.
    auto unknown = makeNumber(5.0, 0.0, 10.0, static_cast<DisplayCurve>(7));
    EXPECT_EQ(unknown->toNormalized(), 0.0);
    double out = 123.0;
    EXPECT_FALSE(unknown->fromNormalized(0.5, out));
    EXPECT_EQ(out, 123.0);
    // fromNormalized does not look at the kind.
    EXPECT_TRUE(makeBool(false)->fromNormalized(0.25, out));
    EXPECT_EQ(out, 0.25);
}

TEST(ParameterPositions, CopyValueCarriesThePosition)
{
    auto producer = makeNumber(25.0, 0.0, 100.0);
    auto listener = makeNumber(0.0, 0.0, 1.0);
    // The position is copied, not the number: 25 in 0 to 100 becomes 0.25 in 0 to 1.
    listener->copyValueFrom(*producer);
    EXPECT_DOUBLE_EQ(numberOf(*listener), 0.25);

    auto half = makeNumber(0.5, 0.0, 1.0);
    auto flag = makeBool(false);
    // In a copy the position 0.5 switches a flag on, while setValue(0.5) leaves it off. Strict
    // mode refuses 0.5 and takes 0.9999.
    flag->copyValueFrom(*half);
    EXPECT_TRUE(boolOf(*flag));
    flag->setStrictBool(true);
    flag->copyValueFrom(*half);
    EXPECT_FALSE(boolOf(*flag));
    half->setValue(0.9999);
    flag->copyValueFrom(*half);
    EXPECT_TRUE(boolOf(*flag));

    // The position picks one of three entries. -0.2 still lands on A, but -0.5 falls off the front
    // of the list and gives the last entry, C, not the first.
    const std::pair<double, std::string> choices[] = {
        {0.5, "B"}, {0.0, "A"}, {1.0, "C"}, {-0.2, "A"}, {-0.5, "C"}, {0.99, "C"},
    };
    for (const auto& [position, expected] : choices)
    {
        auto source = makeNumber(position, 0.0, 1.0);
        auto text = makeText("A", {"A", "B", "C"});
        text->copyValueFrom(*source);
        EXPECT_EQ(text->getTextValue(), expected) << position;
    }
    // Between two texts the string itself is copied and no position is used. It is not checked
    // against the listener's choices either, so free gets into a parameter that offers A and B.
    auto textSource = makeText("B", {"A", "B", "C"});
    auto plainText = makeText("");
    plainText->copyValueFrom(*textSource);
    EXPECT_EQ(plainText->getTextValue(), "B");
    auto choiceText = makeText("A", {"A", "B"});
    auto otherText = makeText("free");
    choiceText->copyValueFrom(*otherText);
    EXPECT_EQ(choiceText->getTextValue(), "free");

    auto integer = makeInt(0, 0, 10);
    auto position = makeNumber(0.55, 0.0, 1.0);
    // 0.55 in 0 to 10 is 5.5, and an int cuts it to 5.
    integer->copyValueFrom(*position);
    EXPECT_EQ(intOf(*integer), 5);

    auto unknown = makeNumber(7.0, 0.0, 10.0, static_cast<DisplayCurve>(9));
    // With a curve that is not handled the position cannot be turned into a value, so the listener
    // keeps its own.
    unknown->copyValueFrom(*producer);
    EXPECT_EQ(numberOf(*unknown), 7.0);

    listener->setValue(0.9);
    // Copying from itself must leave the value exactly as it was.
    listener->copyValueFrom(*listener);
    EXPECT_EQ(numberOf(*listener), 0.9);
}

// ---- ranges --------------------------------------------------------------

TEST(ParameterUserRange, BoundsAreCheckedAndTheValueFollows)
{
    auto p = makeNumber(1.0, 0.0, 10.0);
    // 1.0 falls below the new bound, so it moves to the same relative place in the new user range:
    // a tenth of 3 to 10 is 3.7.
    EXPECT_TRUE(p->setUserMin(3.0));
    EXPECT_EQ(p->getUserMin(), 3.0);
    EXPECT_DOUBLE_EQ(numberOf(*p), 3.7);
    // The minimum and maximum themselves limit the bounds: 10.0 cannot become the user minimum,
    // nor 0.0 the user maximum further down. A refused bound leaves the old one in place.
    EXPECT_FALSE(p->setUserMin(10.0));
    EXPECT_FALSE(p->setUserMin(-0.1));
    EXPECT_EQ(p->getUserMin(), 3.0);
    // Widening the user range leaves the value where it is, since 3.7 is still inside.
    EXPECT_TRUE(p->setUserMin(0.0));
    EXPECT_DOUBLE_EQ(numberOf(*p), 3.7);

    auto q = makeNumber(8.0, 0.0, 10.0);
    // The same from the other end: 8.0 was at 0.8 of the range, and 0.8 of 0 to 5 is 4.0.
    EXPECT_TRUE(q->setUserMax(5.0));
    EXPECT_DOUBLE_EQ(numberOf(*q), 4.0);
    EXPECT_FALSE(q->setUserMax(0.0));
    EXPECT_FALSE(q->setUserMax(10.5));
    EXPECT_FALSE(q->setUserMin(6.0));
    EXPECT_TRUE(q->setUserMax(10.0));
    EXPECT_DOUBLE_EQ(numberOf(*q), 4.0);
    EXPECT_TRUE(q->setUserMin(2.0));
    EXPECT_FALSE(q->setUserMax(1.0));
    EXPECT_EQ(q->getUserMax(), 10.0);

    auto i = makeInt(2, 0, 10);
    // 2 lies at 0.2; in 4 to 10 that is 5.2, which an int cuts to 5.
    EXPECT_TRUE(i->setUserMin(4.0));
    EXPECT_EQ(intOf(*i), 5);

    auto b = makeBool(false);
    // For a bool and a text the call returns false and still stores the bound, so for these kinds
    // false does not mean that nothing changed.
    EXPECT_FALSE(b->setUserMin(0.5));
    EXPECT_EQ(b->getUserMin(), 0.5);
    auto t = makeText("x", {"A", "B", "C"});
    EXPECT_FALSE(t->setUserMax(1.0));
    EXPECT_EQ(t->getUserMax(), 1.0);
    EXPECT_FALSE(p->setUserMin(std::numeric_limits<double>::quiet_NaN()));
}

TEST(ParameterRange, UserBoundsOnTheRangeFollowIt)
{
    auto p = makeNumber(0.0, 0.0, 10.0);
    // The user maximum sat on the old maximum, so it moves along, and so does the default user
    // maximum.
    p->setMax(5.0);
    EXPECT_EQ(p->getMax(), 5.0);
    EXPECT_EQ(p->getUserMax(), 5.0);
    EXPECT_EQ(p->getDefaultUserMax(), 5.0);

    auto q = makeNumber(0.0, 0.0, 10.0);
    q->setUserMax(8.0);
    // A user maximum set inside the range stays at 8 when the range grows, and is pulled down once
    // the range ends below it.
    q->setMax(20.0);
    EXPECT_EQ(q->getUserMax(), 8.0);
    q->setMax(5.0);
    EXPECT_EQ(q->getUserMax(), 5.0);
    // Now it sits on the maximum and follows it.
    q->setMax(6.0);
    EXPECT_EQ(q->getUserMax(), 6.0);
    p->setMax(20.0);
    EXPECT_EQ(p->getUserMax(), 20.0);

    // Crossing the opposite user bound: setMax resets the user minimum to
    // the minimum, setMin raises the user maximum.
    auto r = makeNumber(0.0, 0.0, 10.0);
    r->setUserMin(2.0);
    r->setMax(-1.0);
    EXPECT_EQ(r->getUserMin(), 0.0);
    EXPECT_EQ(r->getUserMax(), -1.0);
    auto s = makeNumber(0.0, 0.0, 10.0);
    s->setMin(12.0);
    EXPECT_EQ(s->getUserMin(), 12.0);
    EXPECT_EQ(s->getUserMax(), 12.0);
    EXPECT_EQ(s->getDefaultUserMin(), 12.0);

    auto u = makeNumber(0.0, 0.0, 10.0);
    u->setUserMin(4.0);
    // A user minimum above the minimum keeps its place while the minimum moves below it, up or
    // down. In the case after it, the user minimum sits on the minimum and follows.
    u->setMin(3.0);
    EXPECT_EQ(u->getUserMin(), 4.0);
    u->setMin(-2.0);
    EXPECT_EQ(u->getUserMin(), 4.0);
    auto v = makeNumber(0.0, 0.0, 10.0);
    v->setMin(-2.0);
    EXPECT_EQ(v->getUserMin(), -2.0);
}

// ---- choices -------------------------------------------------------------

TEST(ParameterChoices, ListOperationsMoveTheMaximum)
{
    auto p = makeNumber(0.0, 0.0, 0.0, DisplayCurve::Linear, 0, 1.0);
    for (const char* choice : {"A", "B", "C"})
        EXPECT_TRUE(p->addChoice(choice));
    EXPECT_TRUE(p->hasChoices());
    // With choices the maximum is the minimum plus the last index: three entries from 0 end at 2,
    // and two entries from 10 end at 11.
    EXPECT_EQ(p->getMax(), 2.0);
    EXPECT_EQ(p->getUserMax(), 2.0);

    auto offset = makeNumber(10.0, 10.0, 10.0, DisplayCurve::Linear, 0, 1.0);
    offset->addChoices({"A", "B"});
    EXPECT_EQ(offset->getMax(), 11.0);
    EXPECT_TRUE(offset->hasChoices());
    // Adding an empty list resets the flag and the maximum but keeps the two entries. hasChoices
    // is a flag of its own, so it must not be read as a statement about the list.
    offset->addChoices({});
    EXPECT_FALSE(offset->hasChoices());
    EXPECT_EQ(offset->getMax(), 0.0);
    EXPECT_EQ(offset->getChoices().size(), 2u);

    auto t = makeText("");
    // The first argument is the entry to insert in front of. Insertion fills the list without
    // setting the flag, and an entry that is not found refuses it.
    EXPECT_TRUE(t->insertChoice("", "X"));
    EXPECT_FALSE(t->hasChoices());
    EXPECT_EQ(t->getChoices(), std::vector<std::string>{"X"});
    EXPECT_TRUE(t->insertChoice("X", "W"));
    EXPECT_FALSE(t->insertChoice("missing", "V"));
    EXPECT_EQ(t->getChoices(), (std::vector<std::string>{"W", "X"}));
    EXPECT_EQ(t->getMax(), 1.0);

    auto r = makeText("A", {"A"});
    EXPECT_FALSE(r->removeChoice("B"));
    // Taking out the last entry by text also clears the flag and brings the maximum back to 0.
    EXPECT_TRUE(r->removeChoice("A"));
    EXPECT_TRUE(r->getChoices().empty());
    EXPECT_FALSE(r->hasChoices());
    EXPECT_EQ(r->getMax(), 0.0);

    // Duplicates are allowed, so removal by index is the way to take out the second A and keep the
    // first.
    auto at = makeText("A", {"A", "B", "A"});
    EXPECT_FALSE(at->removeChoiceAt(3));
    EXPECT_FALSE(at->removeChoiceAt(-1));
    EXPECT_TRUE(at->removeChoiceAt(2));
    EXPECT_EQ(at->getChoices(), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(at->getMax(), 1.0);
    at->setChoiceText("Z", 1);
    // Index 2 is past the end; the call changes nothing and does not extend the list.
    at->setChoiceText("Q", 2);
    EXPECT_EQ(at->getChoices(), (std::vector<std::string>{"A", "Z"}));
    at->clearChoices();
    EXPECT_TRUE(at->getChoices().empty());
    EXPECT_FALSE(at->hasChoices());
    EXPECT_EQ(at->getMax(), 0.0);
}

// ---- stepping ------------------------------------------------------------

TEST(ParameterStepping, StaysInsideTheUserRange)
{
    auto n = makeNumber(9.8, 0.0, 10.0, DisplayCurve::Linear, 2, 0.5);
    // 9.8 + 0.5 would be 10.3, so the value stops at 10.0. The call returns true because the value
    // moved; the next one has no room left and returns false.
    EXPECT_TRUE(n->stepUp(1));
    EXPECT_EQ(numberOf(*n), 10.0);
    EXPECT_FALSE(n->stepUp(1));
    n->setValue(0.2);
    EXPECT_TRUE(n->stepDown(1));
    EXPECT_EQ(numberOf(*n), 0.0);
    EXPECT_FALSE(n->stepDown(1));
    n->setValue(5.0);
    EXPECT_TRUE(n->stepUp(3));
    EXPECT_EQ(numberOf(*n), 6.5);

    auto i = makeInt(9, 0, 10);
    // An int does not stop at the bound as a number does: 9 + 2 is past 10, so the whole step is
    // refused and the value stays at 9.
    EXPECT_FALSE(i->stepUp(2));
    EXPECT_EQ(intOf(*i), 9);
    EXPECT_TRUE(i->stepUp(1));
    EXPECT_EQ(intOf(*i), 10);
    i->setValue(1);
    EXPECT_FALSE(i->stepDown(2));
    EXPECT_TRUE(i->stepDown(1));
    EXPECT_EQ(intOf(*i), 0);
    auto wide = makeInt(std::numeric_limits<int32_t>::max(), 0, std::numeric_limits<int32_t>::max());
    // The maximum now lies beyond what an int can hold. One more step would pass the range check
    // but overflow the value, so it must be refused as well.
    wide->setMax(1e12);
    EXPECT_FALSE(wide->stepUp(1));
    EXPECT_EQ(intOf(*wide), std::numeric_limits<int32_t>::max());

    auto b = makeBool(false);
    EXPECT_TRUE(b->stepUp(1));
    EXPECT_TRUE(boolOf(*b));
    EXPECT_FALSE(b->stepUp(1));
    EXPECT_TRUE(b->stepDown(1));
    EXPECT_FALSE(b->stepDown(1));

    auto t = makeText("B", {"A", "B", "C"});
    // Choices stop at the ends like numbers: five steps up from B give C.
    EXPECT_TRUE(t->stepUp(5));
    EXPECT_EQ(t->getTextValue(), "C");
    EXPECT_FALSE(t->stepUp(1));
    t->setValue("B");
    EXPECT_TRUE(t->stepDown(5));
    EXPECT_EQ(t->getTextValue(), "A");
    EXPECT_FALSE(t->stepDown(1));
    auto stray = makeText("B", {"B", "C"});
    // The list becomes C, A, D while the value is still B. A text that is not in the list steps as
    // if it stood on the first entry: down is refused, and one step up gives the second entry, A.
    stray->removeChoice("B");
    stray->addChoice("A");
    stray->addChoice("D");
    ASSERT_EQ(stray->getTextValue(), "B");
    EXPECT_FALSE(stray->stepDown(1));
    EXPECT_TRUE(stray->stepUp(1));
    EXPECT_EQ(stray->getTextValue(), "A");
    EXPECT_FALSE(makeText("free")->stepUp(1));
    EXPECT_FALSE(makeText("free")->stepDown(1));
}

// ---- comparing, copying settings, presets, attributes --------------------

TEST(ParameterStepping, ANumberKeptInTheOwnersSlotIsReadAndWrittenThere)
{
    auto n = makeNumber(2.5, 0.0, 10.0, DisplayCurve::Linear, 2, 0.5);
    double slot = -1.0;
    // The current value moves into the slot at once. From here on the slot is the value, so it
    // must stay alive until it is detached.
    n->keepNumberAt(&slot);
    EXPECT_EQ(slot, 2.5);
    n->setValue(4.0f);
    EXPECT_EQ(slot, 4.0);
    EXPECT_TRUE(n->stepUp(2));
    EXPECT_EQ(slot, 5.0);
    // Written by the owner without setValue; reads, text, position, comparison and serialized form
    // must all follow, as the equal parameter beside it shows.
    slot = 7.5;
    auto plain = makeNumber(7.5, 0.0, 10.0, DisplayCurve::Linear, 2, 0.5);
    EXPECT_EQ(numberOf(*n), 7.5);
    EXPECT_EQ(textOf(*n), textOf(*plain));
    EXPECT_EQ(n->toNormalized(), plain->toNormalized());
    EXPECT_TRUE(n->equals(*plain));
    std::string document, plainDocument;
    ASSERT_TRUE(n->getSerializedValue(document));
    ASSERT_TRUE(plain->getSerializedValue(plainDocument));
    EXPECT_EQ(document, plainDocument);
    // A null detaches the slot and takes its last value back into the parameter, so later writes
    // to the slot have no effect.
    n->keepNumberAt(nullptr);
    slot = -1.0;
    EXPECT_EQ(numberOf(*n), 7.5);
}

TEST(ParameterCompare, SameIdKindAndExactValue)
{
    auto a = makeNumber(0.1);
    auto b = makeNumber(0.1);
    EXPECT_TRUE(a->equals(*b));
    // The sum is a different double from 0.1, by a few of the smallest steps at that size. The
    // comparison is exact and allows no tolerance.
    b->setValue(0.1 + 1e-16);
    EXPECT_FALSE(a->equals(*b));
    auto otherId = std::make_unique<Parameter>(nullptr, 8, "num", 0.1, GuiType::Slider, true, "", 2, 0.0, 1.0,
                                               0.1, DisplayCurve::Linear, "");
    EXPECT_FALSE(a->equals(*otherId));
    auto texts = makeText("abc");
    EXPECT_TRUE(texts->equals(*makeText("abc")));
    EXPECT_FALSE(texts->equals(*makeText("abC")));
    // NaN is not equal to itself, so two parameters that hold it are not equal either.
    auto nan = makeNumber(std::numeric_limits<double>::quiet_NaN());
    EXPECT_FALSE(nan->equals(*makeNumber(std::numeric_limits<double>::quiet_NaN())));
}

TEST(ParameterCopySettings, CopiesRangesChoicesAndAttributesOnly)
{
    auto source = makeNumber(4.0, -5.0, 5.0, DisplayCurve::Square, 3, 0.25);
    // Adding a choice moves the maximum to the minimum plus the last index, here -5, so the
    // maximum is set back to 5 before the user range is narrowed.
    source->addChoice("X");
    source->setMax(5.0);
    source->setUserMin(-1.0);
    source->setUserMax(4.5);
    source->setLockedForRandom(true);
    source->setMutationFactor(0.7);
    source->setAttribute("isFilename", "1");
    int object = 0;
    source->setObjectAttribute("AudioDataProvider", &object);

    auto target = makeNumber(1.0, 0.0, 1.0);
    target->setAttribute("old", "1");
    // The false leaves the value out of the copy. Attributes are replaced and not merged, so the
    // target's own entry is gone afterwards.
    target->copySettingsFrom(*source, false);
    EXPECT_EQ(target->getMin(), -5.0);
    EXPECT_EQ(target->getMax(), 5.0);
    EXPECT_EQ(target->getUserMin(), -1.0);
    EXPECT_EQ(target->getUserMax(), 4.5);
    EXPECT_TRUE(target->isLockedForRandom());
    EXPECT_EQ(target->getMutationFactor(), 0.7);
    EXPECT_EQ(target->getChoices(), std::vector<std::string>{"X"});
    EXPECT_TRUE(target->hasChoices());
    EXPECT_TRUE(target->hasAttribute("isFilename"));
    EXPECT_FALSE(target->hasAttribute("old"));
    EXPECT_EQ(target->getObjectAttribute("AudioDataProvider"), &object);
    EXPECT_EQ(numberOf(*target), 1.0);
    // Step, decimals, curve and default user range are not among the copied settings and stay the
    // target's own.
    EXPECT_EQ(target->getStep(), 0.1);
    EXPECT_EQ(target->getDecimals(), 2);
    EXPECT_EQ(target->getDisplayCurve(), DisplayCurve::Linear);
    EXPECT_EQ(target->getDefaultUserMin(), 0.0);

    target->copySettingsFrom(*source, true);
    EXPECT_EQ(numberOf(*target), 4.0);
    auto plain = makeNumber(0.0);
    // A source without choices empties the target's list; the copy does not just add.
    target->copySettingsFrom(*plain, false);
    EXPECT_FALSE(target->hasChoices());
    EXPECT_TRUE(target->getChoices().empty());
}

TEST(ParameterPresets, UserRangeIsRecordedOnlyWhenItDiffers)
{
    auto p = makeNumber(2.0, 0.0, 10.0);
    PresetValue fresh;
    // The bounds are written even when they equal the range; the two flags tell whether the user
    // narrowed them. The second argument decides whether the value is stored too.
    p->storePresetValue(fresh, true);
    EXPECT_FALSE(fresh.hasUserMin);
    EXPECT_FALSE(fresh.hasUserMax);
    EXPECT_EQ(fresh.userMin, 0.0);
    EXPECT_EQ(fresh.userMax, 10.0);
    EXPECT_EQ(fresh.doubleValue, 2.0);
    EXPECT_EQ(fresh.mutationFactor, 0.1);

    p->setUserMin(1.0);
    p->setLockedForRandom(true);
    PresetValue narrowed;
    // Starts out true so that a write of the parameter's false would show.
    narrowed.saved = true;
    p->setSaved(false);
    p->storePresetValue(narrowed, false);
    EXPECT_TRUE(narrowed.hasUserMin);
    EXPECT_EQ(narrowed.userMin, 1.0);
    EXPECT_FALSE(narrowed.hasUserMax);
    EXPECT_TRUE(narrowed.lockedForRandom);
    // The value was not asked for, so the field keeps its initial 0.0 and does not get the
    // parameter's 2.0.
    EXPECT_EQ(narrowed.doubleValue, 0.0);
    EXPECT_TRUE(narrowed.saved) << "saved is recorded only with isMutableSaveable";
    p->setAttribute(ParameterAttributes::isMutableSaveable, "1");
    p->storePresetValue(narrowed, false);
    EXPECT_FALSE(narrowed.saved);

    auto restored = makeNumber(0.0, 0.0, 10.0);
    narrowed.doubleValue = 42.0;
    restored->loadPresetValue(narrowed, true);
    EXPECT_EQ(restored->getUserMin(), 1.0);
    EXPECT_EQ(restored->getUserMax(), 10.0);
    EXPECT_TRUE(restored->isLockedForRandom());
    EXPECT_EQ(numberOf(*restored), 42.0) << "stored straight, not clamped";
    // The preset says false, but restored has no isMutableSaveable attribute and keeps its own
    // flag.
    EXPECT_TRUE(restored->isSaved());
    // A preset without the user range flags takes the narrowed minimum back to 0.0, and with false
    // the value stays at 42.
    restored->loadPresetValue(fresh, false);
    EXPECT_EQ(restored->getUserMin(), 0.0);
    EXPECT_EQ(numberOf(*restored), 42.0);

    // One preset carries a field for each kind, and a parameter takes the one that matches its own
    // kind.
    PresetValue values;
    values.textValue = "t";
    values.boolValue = true;
    values.intValue = 4;
    auto text = makeText("x");
    text->loadPresetValue(values, true);
    EXPECT_EQ(text->getTextValue(), "t");
    auto flag = makeBool(false);
    flag->loadPresetValue(values, true);
    EXPECT_TRUE(boolOf(*flag));
    PresetValue stored;
    flag->storePresetValue(stored, true);
    EXPECT_TRUE(stored.boolValue);
    auto integer = makeInt(0);
    integer->loadPresetValue(values, true);
    EXPECT_EQ(intOf(*integer), 4);
}

TEST(ParameterAttributes, TextAndObjectMaps)
{
    auto p = makeText("");
    std::string out = "untouched";
    EXPECT_FALSE(p->hasAttribute("fileType"));
    // A missing attribute returns false and leaves the output alone, so callers can fill in a
    // default beforehand.
    EXPECT_FALSE(p->getAttribute("fileType", out));
    EXPECT_EQ(out, "untouched");
    p->setAttribute("fileType", "audio");
    // Setting an attribute again replaces its text.
    p->setAttribute("fileType", "MIDI");
    EXPECT_TRUE(p->getAttribute("fileType", out));
    EXPECT_EQ(out, "MIDI");
    p->setAttribute("isFilename", "1");

    // Copying into a map that already has entries adds the missing ones and keeps those that are
    // there: PVOC survives and isFilename is added. The object map below behaves alike, so x still
    // points at b there.
    Parameter::AttributeMap map{{"fileType", "PVOC"}};
    p->copyAttributesTo(map);
    EXPECT_EQ(map["fileType"], "PVOC");
    EXPECT_EQ(map["isFilename"], "1");

    int a = 0;
    int b = 0;
    EXPECT_EQ(p->getObjectAttribute("x"), nullptr);
    p->setObjectAttribute("x", &a);
    p->setObjectAttribute("y", &b);
    Parameter::ObjectAttributeMap objects{{"x", &b}};
    p->copyObjectAttributesTo(objects);
    EXPECT_EQ(objects["x"], &b);
    EXPECT_EQ(objects["y"], &b);
    EXPECT_EQ(p->getObjectAttribute("x"), &a);
}

// Parameters declared alike keep one name and one set of settings; a change
// to one of them (each row) gives it its own and leaves the others as they were.
TEST(ParameterSharing, AChangeToOneOfParametersDeclaredAlikeLeavesTheOthers)
{
    // A row pairs one change with a test for it. The lambdas capture nothing, so they convert to
    // plain function pointers.
    struct Change
    {
        const char* what;
        void (*apply)(Parameter&);
        bool (*changed)(const Parameter&);
    };
    const Change changes[] = {
        {"range", [](Parameter& p) { p.setMax(20.0); },
         [](const Parameter& p) { return p.getMax() == 20.0; }},
        {"attribute", [](Parameter& p) { p.setAttribute("fileType", "audio"); },
         [](const Parameter& p) { return p.hasAttribute("fileType"); }},
        {"choices", [](Parameter& p) { p.addChoice("One"); },
         [](const Parameter& p) { return p.getChoices().size() == 1; }},
        {"default text", [](Parameter& p) { p.setDefaultText("5"); },
         [](const Parameter& p) { return p.getDefaultText() == "5"; }},
        {"name", [](Parameter& p) { p.setName("renamed"); },
         [](const Parameter& p) { return p.getName() == "renamed"; }},
        {"user minimum", [](Parameter& p) { p.setUserMin(2.0); },
         [](const Parameter& p) { return p.getUserMin() == 2.0; }},
        {"mutation factor", [](Parameter& p) { p.setMutationFactor(0.5); },
         [](const Parameter& p) { return p.getMutationFactor() == 0.5; }},
        {"a preset's user range",
         [](Parameter& p)
         {
             PresetValue preset;
             preset.hasUserMax = true;
             preset.userMax = 7.0;
             // Set to the parameter's own factor, so that the user range is what this row changes.
             preset.mutationFactor = p.getMutationFactor();
             p.loadPresetValue(preset, false);
         },
         [](const Parameter& p) { return p.getUserMax() == 7.0; }},
    };
    for (const Change& change : changes)
    {
        SCOPED_TRACE(change.what);
        std::vector<std::unique_ptr<Parameter>> alike;
        // Guards the default text row: if 5 were already the default, that check would hold
        // without any change.
        ASSERT_NE(makeNumber(1.0)->getDefaultText(), "5");
        for (int i = 0; i < 3; ++i)
        {
            alike.push_back(makeNumber(1.0));
            // Lets parameters with the same declaration use one stored copy of name and settings.
            alike.back()->shareSettings();
        }
        // Compares addresses, not texts: equal strings in separate copies would not show sharing.
        EXPECT_EQ(&alike[0]->getName(), &alike[2]->getName()) << "one name for all";
        EXPECT_EQ(&alike[0]->getUnit(), &alike[2]->getUnit()) << "one set of settings for all";
        // The change goes to the middle one, which must get its own copy first, or the other two
        // would change with it.
        change.apply(*alike[1]);
        EXPECT_TRUE(change.changed(*alike[1]));
        for (size_t i : {size_t(0), size_t(2)})
        {
            EXPECT_FALSE(change.changed(*alike[i]));
            EXPECT_EQ(alike[i]->getName(), "num");
            EXPECT_EQ(alike[i]->getMax(), 10.0);
            EXPECT_EQ(alike[i]->getUnit(), "Hz");
            EXPECT_EQ(alike[i]->getDefaultText(), makeNumber(1.0)->getDefaultText());
        }
        // Gone in any order, the last holder of the shared settings last.
        alike.erase(alike.begin());
        // After the erase this is the former third parameter, now the last holder of the shared
        // settings. Sharing again must still leave it with valid ones.
        alike[1]->shareSettings();
        EXPECT_EQ(alike[1]->getUnit(), "Hz");
    }
}

} // namespace
} // namespace zentor
