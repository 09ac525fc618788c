// The declaration vocabulary of module constructors: each declaration makes
// the parameter the positional constructor of its kind makes, texts pass
// through the catalog exactly once, ids are declared once, and channels add
// up per kind.

#include "model/TrunelFixture.h"

#include "foundation/Constants.h"
#include "foundation/Translation.h"
#include "model/module/ModuleDeclaration.h"
#include "model/module/Trunel.h"
#include "model/parameters/Parameter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace zentor
{
namespace
{

// Makes the declaration methods public, so a test can declare parameters and channels on a module
// from outside instead of writing a class with a constructor for every case.
class DeclaringModule : public Trunel
{
public:
    void process() override {}
    using Trunel::addAudioInputs;
    using Trunel::addAudioOutputs;
    using Trunel::addChoice;
    using Trunel::addInteger;
    using Trunel::addMIDIInputs;
    using Trunel::addMIDIOutputs;
    using Trunel::addNumber;
    using Trunel::addText;
    using Trunel::addToggle;
    using Trunel::nameInput;
    using Trunel::nameOutput;
};

// Compares setting by setting with expectations that do not stop the test, so one run lists every
// difference. The value is compared twice, once by equals and once as serialized text, since the
// text is a form of its own that could differ.
void expectSameParameter(const Parameter& declared, const Parameter& expected)
{
    EXPECT_EQ(declared.getId(), expected.getId());
    EXPECT_EQ(declared.getName(), expected.getName());
    EXPECT_EQ(declared.getKind(), expected.getKind());
    EXPECT_EQ(declared.getGuiType(), expected.getGuiType());
    EXPECT_EQ(declared.isExposed(), expected.isExposed());
    EXPECT_EQ(declared.isVisible(), expected.isVisible());
    EXPECT_EQ(declared.isEnabled(), expected.isEnabled());
    EXPECT_EQ(declared.isSaved(), expected.isSaved());
    EXPECT_EQ(declared.getUnit(), expected.getUnit());
    EXPECT_EQ(declared.getDecimals(), expected.getDecimals());
    EXPECT_EQ(declared.getMin(), expected.getMin());
    EXPECT_EQ(declared.getMax(), expected.getMax());
    EXPECT_EQ(declared.getStep(), expected.getStep());
    EXPECT_EQ(declared.getUserMin(), expected.getUserMin());
    EXPECT_EQ(declared.getUserMax(), expected.getUserMax());
    EXPECT_EQ(declared.getDefaultUserMin(), expected.getDefaultUserMin());
    EXPECT_EQ(declared.getDefaultUserMax(), expected.getDefaultUserMax());
    EXPECT_EQ(declared.getMutationFactor(), expected.getMutationFactor());
    EXPECT_EQ(declared.isLockedForRandom(), expected.isLockedForRandom());
    EXPECT_EQ(declared.getDisplayCurve(), expected.getDisplayCurve());
    EXPECT_EQ(declared.getChoices(), expected.getChoices());
    EXPECT_EQ(declared.hasChoices(), expected.hasChoices());
    EXPECT_EQ(declared.getDefaultText(), expected.getDefaultText());
    EXPECT_TRUE(declared.equals(expected)) << "the values differ";
    std::string declaredText, expectedText;
    declared.getSerializedValue(declaredText);
    expected.getSerializedValue(expectedText);
    EXPECT_EQ(declaredText, expectedText);
}

// The static list is built once and handed out by reference, so each use in the case table gets
// the same vector, and it stays alive through all the tests.
const std::vector<std::string>& sharedNotes()
{
    static const std::vector<std::string> notes{"C0", "C#0", "D0"};
    return notes;
}

// Each case describes one parameter twice, by a declaration and by the positional constructor, and
// the two results must agree in every compared setting.
TEST(ModuleDeclaration, EachDeclarationMakesWhatThePositionalConstructorMakes)
{
    struct Case
    {
        const char* name;
        std::function<void(DeclaringModule&)> declare;
        // Returns a newly made parameter that the caller owns; the loop puts it into a unique_ptr.
        // The type of the constructor's value argument (double, bool, std::string or int32_t)
        // selects the kind of parameter.
        std::function<Parameter*(ParameterSource*)> expected;
    };
    const Case cases[] = {
        {"number, every setting",
         [](DeclaringModule& m)
         {
             m.addNumber(3, "Frequency")
                 .defaultValue(440.0)
                 .range(20.0, 20000.0)
                 .step(0.5)
                 .decimals(1)
                 .unit("Hz")
                 .curve(DisplayCurve::Frequency)
                 .control(GuiType::Knob);
         },
         [](ParameterSource* o)
         {
             return new Parameter(o, 3, "Frequency", 440.0, GuiType::Knob, true, "Hz", 1, 20.0, 20000.0, 0.5,
                                  DisplayCurve::Frequency, "");
         }},
        {"number, the defaults", [](DeclaringModule& m) { m.addNumber(0, "Level"); },
         [](ParameterSource* o)
         {
             // These are the settings a number has when nothing but its id and name is given: a
             // visible slider from 0 to 1 with step 0.01, two decimals and value 0.
             return new Parameter(o, 0, "Level", 0.0, GuiType::Slider, true, "", 2, 0.0, 1.0, 0.01,
                                  DisplayCurve::Linear, "");
         }},
        {"number, hidden", [](DeclaringModule& m) { m.addNumber(7, "State").range(-1.0, 1.0).hidden(); },
         [](ParameterSource* o)
         {
             return new Parameter(o, 7, "State", 0.0, GuiType::Slider, false, "", 2, -1.0, 1.0, 0.01,
                                  DisplayCurve::Linear, "");
         }},
        {"choice",
         [](DeclaringModule& m) {
             m.addChoice(0, "Wave Type", {"Sine", "Saw", "Ramp"}).defaultValue(2.0);
         },
         [](ParameterSource* o)
         {
             // The range of a choice follows from its entries: three entries give 0 to 2, with
             // step 1 and no decimals.
             auto* p = new Parameter(o, 0, "Wave Type", 2.0, GuiType::Choice, true, "", 0, 0.0, 2.0, 1.0,
                                     DisplayCurve::Linear, "");
             p->addChoices({"Sine", "Saw", "Ramp"});
             return p;
         }},
        {"toggle, off", [](DeclaringModule& m) { m.addToggle(1, "Band Limited"); },
         [](ParameterSource* o) {
             return new Parameter(o, 1, "Band Limited", false, GuiType::Checkbox, true, DisplayCurve::Linear);
         }},
        {"toggle, a hidden button that is on",
         [](DeclaringModule& m)
         { m.addToggle(2, "Reset").control(GuiType::Button).defaultValue(true).hidden(); },
         [](ParameterSource* o)
         { return new Parameter(o, 2, "Reset", true, GuiType::Button, false, DisplayCurve::Linear); }},
        {"text, empty", [](DeclaringModule& m) { m.addText(4, "Label"); },
         [](ParameterSource* o) {
             return new Parameter(o, 4, "Label", std::string(), GuiType::Textbox, true, "",
                                  DisplayCurve::Linear);
         }},
        {"text area with a default",
         [](DeclaringModule& m) { m.addText(5, "Script").defaultValue("x = 1").control(GuiType::Textarea); },
         [](ParameterSource* o)
         {
             return new Parameter(o, 5, "Script", std::string("x = 1"), GuiType::Textarea, true, "",
                                  DisplayCurve::Linear);
         }},
        {"integer, the defaults", [](DeclaringModule& m) { m.addInteger(6, "Count"); },
         [](ParameterSource* o)
         {
             return new Parameter(o, 6, "Count", int32_t(0), GuiType::Slider, true, "", 0, 100,
                                  DisplayCurve::Linear);
         }},
        {"integer, every setting",
         [](DeclaringModule& m)
         {
             m.addInteger(8, "Length")
                 .defaultValue(24)
                 .range(1, 2147483647)
                 .unit("steps")
                 .curve(DisplayCurve::Stepped)
                 .control(GuiType::Knob)
                 .hidden();
         },
         [](ParameterSource* o)
         {
             return new Parameter(o, 8, "Length", int32_t(24), GuiType::Knob, false, "steps", 1, 2147483647,
                                  DisplayCurve::Stepped);
         }},
        {"integer with a shared list",
         [](DeclaringModule& m) {
             // Giving an integer a list of choices also turns its control from a slider into a
             // choice, without a call to control. The range is not taken from the list here but
             // set to match its three entries.
             m.addInteger(9, "Note").range(0, 2).defaultValue(2).choices(
                 SharedChoiceList("Notes", sharedNotes()));
         },
         [](ParameterSource* o)
         {
             auto* p = new Parameter(o, 9, "Note", int32_t(2), GuiType::Choice, true, "", 0, 2,
                                     DisplayCurve::Linear);
             p->addChoices(sharedNotes());
             return p;
         }},
        {"choice of a shared list",
         [](DeclaringModule& m)
         { m.addChoice(10, "Entry", SharedChoiceList("Notes", sharedNotes())).defaultValue(1); },
         [](ParameterSource* o)
         {
             auto* p = new Parameter(o, 10, "Entry", 1.0, GuiType::Choice, true, "", 0, 0.0, 2.0, 1.0,
                                     DisplayCurve::Linear, "");
             p->addChoices(sharedNotes());
             return p;
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        DeclaringModule module;
        ParameterList before;
        // A new module already has parameters of its own, so the test measures growth instead of
        // expecting a list of one.
        module.collectParameters(before);
        c.declare(module);
        ParameterList after;
        module.collectParameters(after);
        ASSERT_EQ(after.size(), before.size() + 1) << "one parameter, whatever the number of settings";

        // The positional parameter gets a separate module as its source, which keeps its id from
        // meeting the declared one. It is declared after that module and so is destroyed before
        // it.
        DeclaringModule reference;
        const std::unique_ptr<Parameter> expected(c.expected(&reference));
        const Parameter* declared = module.getParameter(expected->getId());
        ASSERT_NE(declared, nullptr);
        EXPECT_EQ(declared->getTrunel(), &module);
        expectSameParameter(*declared, *expected);
    }
}

// A parameter taken in the middle of a chain is the module's parameter to
// the end, and shows the settings that follow.
TEST(ModuleDeclaration, AParameterTakenBeforeALaterSettingIsTheOneTheModuleKeeps)
{
    DeclaringModule module;
    NumberDeclaration declaration = module.addNumber(3, "Frequency");
    // A parameter is normally made when its declaration ends. Asking for it makes it now, so every
    // later setting has to change this existing object.
    Parameter& taken = declaration.parameter();
    declaration.range(20.0, 20000.0).unit("Hz").defaultValue(440.0).hidden();
    // The declaration is still alive here, yet the module already has the parameter, and asking a
    // second time returns the same object.
    EXPECT_EQ(module.getParameter(3), &taken);
    EXPECT_EQ(&declaration.parameter(), &taken);
    EXPECT_EQ(taken.getMax(), 20000.0);
    EXPECT_EQ(taken.getUnit(), "Hz");
    // The default text follows a default value that was set after the parameter was taken.
    EXPECT_EQ(taken.getDefaultText(), "440.0");
    EXPECT_FALSE(taken.isVisible());

    ToggleDeclaration toggle = module.addToggle(4, "On");
    Parameter& on = toggle.parameter();
    // Both the value and the control are changed after the toggle was made, and the reference
    // taken earlier must show them.
    toggle.defaultValue(true).control(GuiType::Button);
    bool value = false;
    on.getValue(value);
    EXPECT_TRUE(value);
    EXPECT_EQ(module.getParameter(4), &on);
    EXPECT_EQ(on.getGuiType(), GuiType::Button);
}

// Maps each text to a translation that itself would translate again, so a
// second lookup shows.
std::string catalog(const std::string& text)
{
    // Only these five texts have a translation. Any other comes back unchanged, so the built-in
    // names do not disturb the checks.
    if (text == "Wave" || text == "Sine" || text == "Saw" || text == "On" || text == "Input")
        return "<" + text + ">";
    // A leading "<" marks a text that has been through here before. A second lookup of "<Wave>"
    // would give "translated twice" and fail the name check.
    if (!text.empty() && text[0] == '<')
        return "translated twice";
    return text;
}

// The hook is shared by everything that translates, so the fixture sets it before the test body
// declares anything and clears it afterwards. A hook left in place would change the names other
// tests see.
class CatalogInstalled : public test::TrunelTest
{
protected:
    CatalogInstalled() { setTranslationHook(catalog); }
    ~CatalogInstalled() override { setTranslationHook(nullptr); }
};

TEST_F(CatalogInstalled, NamesAndChoicesAreTranslatedOnceUnitsNever)
{
    DeclaringModule module;
    // The unit is deliberately a word the catalog knows. If units went through the catalog, it
    // would read "<Sine>".
    module.addChoice(0, "Wave", {"Sine", "Saw"}).unit("Sine").decimals(0);
    module.addToggle(1, "On").defaultValue(true);
    Parameter* wave = module.getParameter(0);
    ASSERT_NE(wave, nullptr);
    EXPECT_EQ(wave->getName(), "<Wave>");
    EXPECT_EQ(wave->getChoices(), (std::vector<std::string>{"<Sine>", "<Saw>"}));
    EXPECT_EQ(wave->getUnit(), "Sine");
    EXPECT_EQ(module.getParameter(1)->getName(), "<On>");

    module.addAudioInputs(2);
    // The channels are declared first, made by init and named after that. Input index 1 is the
    // second of the two declared.
    ASSERT_TRUE(module.init(&context, &dsp));
    module.nameInput(1, "Input");
    EXPECT_EQ(module.getChannelList(ChannelDirectionInput)[1].name, "<Input>");
}

TEST_F(CatalogInstalled, ASharedListAndAnUntranslatedNameAreKeptAsWritten)
{
    const std::vector<std::string> waves{"Sine", "Saw"};
    DeclaringModule module;
    module.addChoice(0, "Wave", SharedChoiceList("Waves", waves));
    // A shared list without a name is still marked as cached but has no cached name, which the
    // attribute checks below tell apart. untranslated() comes after the name was given and still
    // applies to it, because the parameter is not made before the declaration ends.
    module.addInteger(1, "Wave").choices(SharedChoiceList(nullptr, waves)).untranslated();
    module.addToggle(2, "On").untranslated().defaultValue(true);
    Parameter* named = module.getParameter(0);
    Parameter* unnamed = module.getParameter(1);
    ASSERT_NE(named, nullptr);
    ASSERT_NE(unnamed, nullptr);
    EXPECT_EQ(named->getName(), "<Wave>");
    // "Sine" and "Saw" are in the catalog, so unchanged entries show that a shared list bypasses
    // it, although the name of the same parameter is translated.
    EXPECT_EQ(named->getChoices(), waves);
    std::string text;
    EXPECT_TRUE(named->getAttribute(ParameterAttributes::useCachedChoice, text));
    EXPECT_EQ(text, "1");
    EXPECT_TRUE(named->getAttribute(ParameterAttributes::cachedChoiceName, text));
    EXPECT_EQ(text, "Waves");
    EXPECT_EQ(unnamed->getName(), "Wave");
    EXPECT_EQ(unnamed->getChoices(), waves);
    EXPECT_TRUE(unnamed->hasAttribute(ParameterAttributes::useCachedChoice));
    EXPECT_FALSE(unnamed->hasAttribute(ParameterAttributes::cachedChoiceName));
    EXPECT_EQ(module.getParameter(2)->getName(), "On");
}

// A mirrored value reaches its atomic when the channels are made and with
// each update the module hears of (whole numbers clamped into the range where
// asked), through whatever override the module has.
class MirroringModule : public DeclaringModule
{
public:
    // Covers each type of atomic that is mirrored here, with and without clamping. Parameter 5 has
    // no mirror and stands among the others as a plain neighbour.
    MirroringModule()
    {
        addNumber(0, "Gain").range(0.0, 4.0).defaultValue(0.5).mirror(gain);
        // The choice has three entries, so mirrorInRange keeps the atomic within 0 to 2. Code that
        // uses it as an index then needs no check of its own.
        addChoice(1, "Mode", {"A", "B", "C"}).defaultValue(1).mirrorInRange(mode);
        addInteger(2, "Steps").range(1, 16).defaultValue(4).mirrorInRange(steps);
        // A plain mirror does not clamp: a value of 5 reaches the atomic although there are only
        // two entries.
        addChoice(6, "Operator", {"+", "-"}).mirror(op);
        addInteger(7, "Offset").range(-8, 8).mirror(offset);
        addToggle(3, "On").defaultValue(true).mirror(on);
        addNumber(4, "Detune").range(-1.0, 1.0).mirror(detune);
        addNumber(5, "Unmirrored");
    }
    // Calls the base method first and then counts, so the test can see that an update still
    // arrives at the module's own override once.
    void parameterUpdate(int32_t id, Parameter* parameter) override
    {
        Trunel::parameterUpdate(id, parameter);
        ++updates;
    }

    // Each atomic starts at a value other than its parameter's default, so a mirror that never
    // wrote would show. The members are initialized before the constructor body runs, so these
    // values cannot overwrite what the declarations store.
    std::atomic<float> gain{-1.0f};
    std::atomic<int32_t> mode{-1};
    std::atomic<int32_t> steps{-1};
    std::atomic<bool> on{false};
    std::atomic<double> detune{-9.0};
    std::atomic<int32_t> op{-1};
    std::atomic<int32_t> offset{-1};
    int updates = 0;
};

class Mirrors : public test::TrunelTest
{
};

TEST_F(Mirrors, TheAtomicFollowsTheValueTheModuleHearsOf)
{
    MirroringModule module;
    EXPECT_EQ(module.gain.load(), 0.5f) << "the default, from the declaration on";
    EXPECT_EQ(module.mode.load(), 1);
    EXPECT_EQ(module.steps.load(), 4);
    EXPECT_TRUE(module.on.load());
    EXPECT_EQ(module.detune.load(), 0.0);
    // A value set without an update stays unmirrored until the channels are made.
    module.getParameter(0)->setValue(2.0);
    EXPECT_EQ(module.gain.load(), 0.5f);
    ASSERT_TRUE(module.init(&context, &dsp));
    EXPECT_EQ(module.gain.load(), 2.0f);

    struct Case
    {
        int32_t id;
        double value;
        std::function<double(const MirroringModule&)> read;
        double expected;
    };
    // Clamped mirrors: 7 on three choices gives 2, -3 gives 0, and 40 in a range of 1 to 16 gives
    // 16. Whole numbers drop their fraction, so 9.9 gives 9. The unclamped mirrors let values
    // outside their range through: 5 for two operators and -20 below a minimum of -8.
    const Case cases[] = {
        {0, 3.25, [](const MirroringModule& m) { return m.gain.load(); }, 3.25},
        {1, 2.0, [](const MirroringModule& m) { return m.mode.load(); }, 2.0},
        {1, 7.0, [](const MirroringModule& m) { return m.mode.load(); }, 2.0},
        {1, -3.0, [](const MirroringModule& m) { return m.mode.load(); }, 0.0},
        {2, 9.9, [](const MirroringModule& m) { return m.steps.load(); }, 9.0},
        {2, 40.0, [](const MirroringModule& m) { return m.steps.load(); }, 16.0},
        {3, 0.0, [](const MirroringModule& m) { return m.on.load() ? 1.0 : 0.0; }, 0.0},
        {4, -0.125, [](const MirroringModule& m) { return m.detune.load(); }, -0.125},
        {6, 5.0, [](const MirroringModule& m) { return m.op.load(); }, 5.0},
        {6, 1.0, [](const MirroringModule& m) { return m.op.load(); }, 1.0},
        {7, -20.0, [](const MirroringModule& m) { return m.offset.load(); }, -20.0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "parameter " << c.id << " set to " << c.value);
        Parameter* parameter = module.getParameter(c.id);
        ASSERT_NE(parameter, nullptr);
        // The count is taken before the change so that exactly one update per case can be checked,
        // whatever the earlier cases and init added.
        const int before = module.updates;
        module.setParameterDouble(parameter, c.value);
        // Setting the value and firing the update are separate steps. The value has to come first,
        // because the mirror stores what the parameter holds when the update arrives.
        module.fireParameterUpdate(parameter, true);
        EXPECT_EQ(c.read(module), c.expected);
        EXPECT_EQ(module.updates, before + 1) << "the module's own override still runs";
    }
}

// A declaration kept in a variable or handed through a function makes its
// parameter once, with every setting, when it ends.
NumberDeclaration asButton(NumberDeclaration declaration)
{
    // The declaration comes in by value and is handed back, still unfinished, so the caller can go
    // on setting. The copy left behind here must not make a parameter of its own.
    declaration.range(0.0, 1.0).control(GuiType::Button);
    return declaration;
}

TEST(ModuleDeclaration, ADeclarationHandedOnMakesOneParameterWithEverySetting)
{
    DeclaringModule module;
    {
        // The inner braces decide when the declaration ends. Until then the module does not know
        // id 1; after them the parameter exists with both the range and the unit.
        NumberDeclaration kept = module.addNumber(1, "Kept");
        kept.range(0.0, 8.0);
        EXPECT_EQ(module.getParameter(1), nullptr) << "made when the declaration ends";
        kept.unit("ms");
    }
    // The returned declaration is a temporary that ends with this statement, so the parameter
    // exists by the next line and includes the decimals set last.
    asButton(module.addNumber(2, "Shortcut")).decimals(3);
    ParameterList all;
    module.collectParameters(all);
    Parameter* kept = module.getParameter(1);
    Parameter* shortcut = module.getParameter(2);
    ASSERT_NE(kept, nullptr);
    ASSERT_NE(shortcut, nullptr);
    EXPECT_EQ(kept->getMax(), 8.0);
    EXPECT_EQ(kept->getUnit(), "ms");
    EXPECT_EQ(shortcut->getGuiType(), GuiType::Button);
    EXPECT_EQ(shortcut->getDecimals(), 3);
    DeclaringModule reference;
    ParameterList builtIns;
    reference.collectParameters(builtIns);
    // Two more than an untouched module has: passing a declaration into and out of a function made
    // neither a duplicate nor a leftover.
    EXPECT_EQ(all.size(), builtIns.size() + 2);
}

// A second declaration of an id is refused with a logic_error, and the first parameter stays in
// place with its name.
TEST(ModuleDeclaration, AnIdIsDeclaredOnce)
{
    for (int32_t id : {0, BuiltinParameter::Mode})
    {
        SCOPED_TRACE(id);
        DeclaringModule module;
        // The built-in id is negative and its parameter comes with the module, so only id 0 has to
        // be declared first. Declaring the built-in one here would already throw.
        if (id >= 0)
            module.addNumber(id, "First").range(0.0, 5.0);
        Parameter* first = module.getParameter(id);
        ASSERT_NE(first, nullptr);
        const std::string firstName = first->getName();
        EXPECT_THROW(module.addToggle(id, "Second"), std::logic_error);
        EXPECT_EQ(module.getParameter(id), first);
        EXPECT_EQ(first->getName(), firstName);
    }
}

// Repeated calls add to the count instead of replacing it, 2 + 3 = 5 audio inputs, and a call with
// 0 adds nothing. The counts can be read without init.
TEST(ModuleDeclaration, ChannelsAddUpPerKindAndDirection)
{
    DeclaringModule module;
    module.addAudioInputs(2);
    module.addAudioInputs(3);
    module.addAudioOutputs(1);
    module.addMIDIInputs(1);
    module.addMIDIOutputs(0);
    module.addMIDIOutputs(2);
    EXPECT_EQ(module.getChannelCount(ChannelDirectionInput, ChannelKindAudio), 5);
    EXPECT_EQ(module.getChannelCount(ChannelDirectionOutput, ChannelKindAudio), 1);
    EXPECT_EQ(module.getChannelCount(ChannelDirectionInput, ChannelKindMIDI), 1);
    EXPECT_EQ(module.getChannelCount(ChannelDirectionOutput, ChannelKindMIDI), 2);
}

// A module whose parameters every one of its kind declares alike.
class AlikeModule : public DeclaringModule
{
public:
    // Every instance runs the same declarations with the same values, which is what lets their
    // parameters have common settings. The three ids give the changes below a choice, a number and
    // a text to work on.
    AlikeModule()
    {
        addChoice(1, "Shape", std::vector<std::string>{"Sine", "Saw", "Square"});
        addNumber(2, "Rate").range(0.0, 100.0).unit("Hz").defaultValue(5.0);
        addText(3, "Label").defaultValue("first");
    }
};

class SharedSettings : public test::TrunelTest
{
};

// Modules declared alike keep their parameters' common settings once; a
// change to one module's parameter reaches no other module.
TEST_F(SharedSettings, AChangeToOneModulesParameterLeavesTheOthersAsDeclared)
{
    struct Change
    {
        const char* what;
        int32_t id;
        std::function<void(Parameter&)> apply;
    };
    // Filled in after the table is built. The lambda captures the pointer by reference and so
    // reads it when the change is applied, not while it is still null.
    Parameter* source = nullptr;
    const std::vector<Change> changes = {
        {"a choice added", 1, [](Parameter& p) { p.addChoice("Noise"); }},
        {"a choice inserted", 1, [](Parameter& p) { p.insertChoice("Saw", "Pulse"); }},
        {"a choice renamed", 1, [](Parameter& p) { p.setChoiceText("Triangle", 2); }},
        {"a choice removed", 1, [](Parameter& p) { p.removeChoiceAt(0); }},
        {"the choices cleared", 1, [](Parameter& p) { p.clearChoices(); }},
        {"an attribute set", 1, [](Parameter& p) { p.setAttribute("key", "value"); }},
        {"the maximum moved", 2, [](Parameter& p) { p.setMax(50.0); }},
        {"the minimum moved", 2, [](Parameter& p) { p.setMin(10.0); }},
        {"the default user range set", 2, [](Parameter& p) { p.setDefaultUserRange(1.0, 2.0); }},
        {"the default text set", 3, [](Parameter& p) { p.setDefaultText("second"); }},
        {"another's settings copied", 2, [&source](Parameter& p) { p.copySettingsFrom(*source, false); }},
    };
    // Never changed, so it shows what the declarations gave and serves as the standard for every
    // round.
    auto reference = make<AlikeModule>();
    auto other = make<DeclaringModule>();
    // The declaration ends with this statement, but the parameter belongs to the module, so the
    // pointer stays valid as long as that module does.
    source = &other->addNumber(4, "Wide").range(-5.0, 5.0).parameter();
    for (const Change& change : changes)
    {
        SCOPED_TRACE(change.what);
        // Each change gets two new modules, one to alter and one to watch, so no change can build
        // on the one before it.
        auto changed = make<AlikeModule>();
        auto kept = make<AlikeModule>();
        Parameter& target = *changed->getParameter(change.id);
        Parameter& alike = *kept->getParameter(change.id);
        // Compares addresses, not contents: both parameters must return the very same vector. This
        // also holds for the number and the text, which have no choices, so the address stands for
        // the common settings as a whole.
        EXPECT_EQ(&target.getChoices(), &alike.getChoices()) << "kept once";
        std::string before;
        target.getSerializedValue(before);
        change.apply(target);
        // After the change the altered parameter has settings of its own, even where the change
        // was to a range or a default text and not to the choices.
        EXPECT_NE(&target.getChoices(), &alike.getChoices());
        // Separate addresses alone would not show which side was altered, so the watched parameter
        // is compared with the reference in full, and a built-in one along with it.
        expectSameParameter(alike, *reference->getParameter(change.id));
        expectSameParameter(*kept->getParameter(BuiltinParameter::Mode),
                            *reference->getParameter(BuiltinParameter::Mode));
        std::string after;
        target.getSerializedValue(after);
        // Changing settings must not move the value. Even with its first choice removed or the
        // list cleared, the choice parameter serializes as before.
        EXPECT_EQ(after, before) << "the value stays";
    }
    // The builtins of modules of any kind are kept once.
    EXPECT_EQ(&reference->getParameter(BuiltinParameter::Mode)->getChoices(),
              &other->getParameter(BuiltinParameter::Mode)->getChoices());
}

} // namespace
} // namespace zentor
