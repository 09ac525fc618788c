// The formula module: its registry rows and declarations, the compile that
// the GUI thread runs on the queued command (outputs, rename, errors), OSC,
// the recursive variant's histories on the block and the value path, an
// unavailable compiler, and a patch saved and read back.

#include "modules/formula/TrunelFunction.h"
#include "engine_records/DSPInfo.h"
#include "engine_records/InstanceEvent.h"
#include "foundation/Prefs.h"
#include "model/groups/TrunelGroup.h"
#include "model/parameters/Parameter.h"
#include "modules/formula/Formula.h"
#include "platform/formula/FormulaCompiler.h"
#include "serialization/ParserLibrary.h"
#include "serialization/XMLSerializer.h"
#include "support/BuildPaths.h"
#include "support/BuiltinFamilyCheck.h"
#include "support/LogCapture.h"
#include "support/ModuleBench.h"
#include "support/RecordingContext.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace zentor::test
{
namespace
{

// Exercises the formula module from its registry rows to a saved patch, mostly by the same chain
// of steps. Setting the formula's text queues a command and compiles nothing; handleCommand()
// starts the compile, and waitForCompile() takes its result, so a test that skips either still
// hears the old program, or silence if there was none. Blocks or single values are then run and
// the recorded output compared exactly. Some tests go through ModuleBench, while the
// DirectFunction fixture owns its context and passes the queued events on by hand, one round at a
// time.
TEST(FormulaModules, BoundRowsCreateTheirTypes)
{
    EXPECT_EQ(expectBoundRowsCreateTheirTypes(bindFormulaModules), 2u);
    expectBuiltIntoTheProgram(bindFormulaModules);
}

TEST(FormulaModules, DeclareTheirVariantsPortsAndFormula)
{
    // The variants are plain numbers here, so renumbering the enum shows up as a failure. The
    // patch test at the end checks the recursive type against VariantRecursive, which ties that
    // constant to 1.
    struct
    {
        const char* type;
        const char* name;
        int variant;
    } cases[] = {{"com.zentor.Function", "Function", 0},
                 {"com.zentor.RecursiveFunction", "Function (Recursive)", 1}};
    for (const auto& c : cases)
    {
        ModuleBench bench(44100, 64);
        // A cast to a reference throws std::bad_cast when the type id creates some other class, so
        // the test stops here and never works on a wrong object.
        auto& module = dynamic_cast<TrunelFunction&>(bench.create(c.type));
        EXPECT_EQ(module.getVariant(), c.variant) << c.type;
        EXPECT_EQ(module.getTypeName(), c.name);
        EXPECT_EQ(module.getName(), c.name);
        EXPECT_TRUE(module.hasFlags(TrunelFlags::OneSampleBlock));
        EXPECT_FALSE(module.hasFlags(TrunelFlags::RandomizeMutate));
        EXPECT_EQ(module.getGUIType(), EditorKindContainer);
        // The vectors compare in order as well as by name: later tests feed x, y and z through the
        // input indices 0, 1 and 2.
        EXPECT_EQ(channelNames(module, ChannelDirectionInput),
                  (std::vector<std::string>{"Variable x input", "Variable y input", "Variable z input"}));
        EXPECT_EQ(channelNames(module, ChannelDirectionOutput),
                  (std::vector<std::string>{"Function Output"}));

        Parameter* formula = module.getParameter(TrunelFunction::ParameterFormula);
        ASSERT_NE(formula, nullptr);
        EXPECT_EQ(formula->getName(), "f(x,y,z)=");
        EXPECT_EQ(formula->getKind(), ParameterKind::Text);
        EXPECT_EQ(formula->getGuiType(), GuiType::Textbox);
        EXPECT_EQ(formula->getTextValue(), "x+y+z");
        std::string large;
        EXPECT_TRUE(formula->getAttribute("useLargeTextBox", large));
        EXPECT_EQ(large, "1");
        EXPECT_TRUE(formula->isExposed());
        // The other half of the missing RandomizeMutate flag: neither of those built-in parameters
        // may turn up among the exposed ones.
        ParameterList listed;
        module.collectExposedParameters(listed);
        for (Parameter* parameter : listed)
            EXPECT_TRUE(parameter->getId() != BuiltinParameter::Randomize &&
                        parameter->getId() != BuiltinParameter::Mutate)
                << parameter->getName();
    }
}

// The block's samples all hold the value.
void expectAll(const std::vector<float>& samples, float value, const std::string& what)
{
    // Without this an empty recording would pass, since find_if on an empty range returns end().
    // The ASSERT leaves only this helper; the calling test goes on.
    ASSERT_FALSE(samples.empty()) << what;
    const auto other = std::find_if(samples.begin(), samples.end(), [value](float s) { return s != value; });
    // The streamed text is evaluated only when the check fails, which is when other points at a
    // real sample, so *other never reads end(). The comparison is exact, so callers choose values
    // that floats hold exactly.
    EXPECT_EQ(other, samples.end()) << what << ": sample " << (other - samples.begin()) << " is " << *other;
}

size_t countOf(const std::vector<int32_t>& kinds, int32_t kind)
{
    // std::count returns a signed type; the cast lets callers compare with 1u without a sign
    // mismatch.
    return size_t(std::count(kinds.begin(), kinds.end(), kind));
}

TEST(FormulaModules, TheDefaultSumsItsInputsOnceTheQueuedCompileIsHandled)
{
    for (const char* type : {"com.zentor.Function", "com.zentor.RecursiveFunction"})
    {
        ModuleBench bench(48000, 64);
        auto& module = dynamic_cast<TrunelFunction&>(bench.create(type));
        // Creating the module is enough to queue the compile of its default formula, exactly once.
        // The bench does not deliver the command by itself, which is why the run below is silent
        // although all three inputs are set.
        EXPECT_EQ(countOf(bench.context().takeEventKinds(), InstanceEventTrunelCommand), 1u) << type;
        bench.setAudioInput(0, 1.0f);
        bench.setAudioInput(1, 2.0f);
        bench.setAudioInput(2, 3.0f);
        bench.run(2);
        expectAll(bench.output(0), 0.0f, std::string(type) + " before the compile");

        EXPECT_TRUE(module.handleCommand(TrunelFunction::setFunctionCommand, ""));
        module.waitForCompile();
        EXPECT_TRUE(module.isValid());
        // The recording still holds the silent blocks from before the compile, and expectAll()
        // looks at every sample in it. Clearing leaves only the new program's output, 1 + 2 + 3 =
        // 6.
        bench.clearOutputs();
        bench.run(3);
        expectAll(bench.output(0), 6.0f, std::string(type) + " after the compile");
        bench.clearOutputs();
        bench.runValues(5);
        expectAll(bench.output(0), 6.0f, std::string(type) + " on the value path");
    }
}

TEST(FormulaModules, ACompileRenamesOrReportsTheErrorOnceAndLeavesSilence)
{
    LogCapture log;
    ModuleBench bench(48000, 64);
    auto& module = dynamic_cast<TrunelFunction&>(bench.create("com.zentor.Function"));
    bench.setAudioInput(0, 2.0f);
    bench.setAudioInput(1, 3.0f);
    bench.setParameterText(TrunelFunction::ParameterFormula, "x*y");
    ASSERT_TRUE(module.handleCommand(TrunelFunction::setFunctionCommand, ""));
    module.waitForCompile();
    bench.run(1);
    expectAll(bench.output(0), 6.0f, "x*y");
    // Empties the queue, so the counts and the exact event list below belong to the faulty formula
    // alone.
    bench.context().takeEventKinds();

    bench.setParameterText(TrunelFunction::ParameterFormula, "x+*2");
    // The text is not parsed when it is set: the faulty formula queues a command like any other,
    // and the error event comes only with the compile's result.
    const std::vector<int32_t> posted = bench.context().takeEventKinds();
    EXPECT_EQ(countOf(posted, InstanceEventTrunelCommand), 1u);
    EXPECT_EQ(countOf(posted, InstanceEventShowError), 0u);
    // Until the command is handled the old program runs.
    bench.clearOutputs();
    bench.run(1);
    expectAll(bench.output(0), 6.0f, "x*y before the new compile");

    ASSERT_TRUE(module.handleCommand(TrunelFunction::setFunctionCommand, ""));
    module.waitForCompile();
    EXPECT_FALSE(module.isValid());
    // The worker's result announced, then the message.
    EXPECT_EQ(bench.context().takeEventKinds(),
              (std::vector<int32_t>{InstanceEventTrunelCommand, InstanceEventShowError}));
    // Positions count from 0: in "x+*2" the x is at 0, the plus at 1 and the offending asterisk at
    // 2. The count of 1 also fails if the message is logged twice.
    EXPECT_EQ(log.count("Formula \"x+*2\" at position 2: Unexpected operator \"*\" found at position 2"), 1u)
        << log.text();
    bench.clearOutputs();
    // A failed compile differs from a pending one: the pending formula left x*y running at 6,
    // while the failure takes that program away and both paths give zero.
    bench.run(2);
    expectAll(bench.output(0), 0.0f, "after the failed compile");
    bench.clearOutputs();
    bench.runValues(3);
    expectAll(bench.output(0), 0.0f, "the value path after the failed compile");
}

// A formula as long as it takes text to write one: its terms are constants
// the compiler folds, so it is long to read and cheap to run.
std::string longFormula(const std::string& head, size_t characters, const std::string& term)
{
    // Whole terms are added until the length is reached, so the text can run over by up to one
    // term less a character. "x+y+z+1" has 7 characters and "+0.5*0" has 6, so 3000 takes 499
    // terms and gives 3001. The term must not be empty when the head is shorter than the target,
    // or the loop never ends.
    std::string text = head;
    while (text.size() < characters)
        text += term;
    return text;
}

TEST(FormulaModules, ALongFormulaCompilesBesideTheOldOneWhichRunsUntilTheNewOneIsReady)
{
    ModuleBench bench(48000, 64);
    auto& module = dynamic_cast<TrunelFunction&>(bench.create("com.zentor.Function"));
    bench.setAudioInput(0, 1.0f);
    bench.setAudioInput(1, 2.0f);
    bench.setAudioInput(2, 3.0f);
    ASSERT_TRUE(module.handleCommand(TrunelFunction::setFunctionCommand, ""));
    module.waitForCompile();
    // Each added term is worth 0, so the new formula gives 1 + 2 + 3 + 1 = 7 against the old 6,
    // and the output tells which program ran.
    bench.setParameterText(TrunelFunction::ParameterFormula, longFormula("x+y+z+1", 3000, "+0.5*0"));
    // The command only hands the text over; until its result is taken on
    // the GUI thread the old program runs, however long the compile takes.
    ASSERT_TRUE(module.handleCommand(TrunelFunction::setFunctionCommand, ""));
    // No wait comes before this run on purpose. Even a compile that has already finished must not
    // be heard here, because its result is taken only in waitForCompile().
    bench.clearOutputs();
    bench.run(3);
    expectAll(bench.output(0), 6.0f, "the old formula while the new one compiles");
    module.waitForCompile();
    EXPECT_FALSE(module.isCompiling());
    bench.clearOutputs();
    bench.run(2);
    expectAll(bench.output(0), 7.0f, "the new formula");
}

TEST(FormulaModules, AFormulaCostingMoreThanHalfASampleIsRefusedWithAMessage)
{
    LogCapture log;
    ModuleBench bench(48000, 64);
    auto& module = dynamic_cast<TrunelFunction&>(bench.create("com.zentor.Function"));
    bench.setAudioInput(0, 1.0f);
    ASSERT_TRUE(module.handleCommand(TrunelFunction::setFunctionCommand, ""));
    module.waitForCompile();
    // Drops whatever was reported up to here, so the single error expected below can only be the
    // refusal.
    bench.context().takeErrors();
    // 20 kB (all the compiler takes) of terms that each cost a sine per
    // sample; its compile takes seconds.
    bench.setParameterText(TrunelFunction::ParameterFormula, longFormula("x", 19990, "+sin(x*y)"));
    // The text is "x" and 2221 terms of 9 characters, exactly 19990. Half a sample at 48000 Hz is
    // about 10.4 us, so each term would have to take less than about 4.7 ns for the formula to be
    // accepted.
    ASSERT_TRUE(module.handleCommand(TrunelFunction::setFunctionCommand, ""));
    module.waitForCompile();
    EXPECT_FALSE(module.isValid());
    const std::vector<std::string> errors = bench.context().takeErrors();
    ASSERT_EQ(errors.size(), 1u);
    // rfind with position 0 can match only at the start, which makes this a test for the prefix.
    EXPECT_EQ(errors[0].rfind("Formula \"x+sin(x*y)+sin(x*y)", 0), 0u) << errors[0].substr(0, 200);
    // The 20.83 us in the message is the whole sample, 1000000 / 48000; the limit is half of that.
    EXPECT_NE(errors[0].find(" more than half of a sample at 48000 Hz (20.83 us): refused"),
              std::string::npos)
        << errors[0].substr(0, 200);
    EXPECT_EQ(log.count(errors[0]), 1u) << log.text();
    bench.clearOutputs();
    bench.run(2);
    expectAll(bench.output(0), 0.0f, "after the refusal");
}

// A module outside the bench, whose events keep their texts.
class DirectFunction : public ::testing::Test
{
protected:
    DirectFunction() : dsp(48000, 64, 512, 2, 0, false), context(&dsp) {}

    // A second call destroys the module made before, so references to it end there. The init is
    // checked with EXPECT because ASSERT cannot be used in a function that returns a value.
    TrunelFunction& make(int variant = TrunelFunction::VariantPlain)
    {
        module = std::make_unique<TrunelFunction>(variant);
        EXPECT_TRUE(module->init(&context, &dsp));
        return *module;
    }
    // Hands the queued module commands to the module, as the instance does
    // on idle; renames are applied too. Then waits for a compile started
    // and takes its result.
    std::vector<InstanceEvent> deliver()
    {
        // The queue is taken before anything is handled, so events posted by the handling or by
        // the compile wait for the next call. A new formula therefore needs two rounds: the first
        // compiles it, the second applies the rename. The list returned holds the events
        // delivered, not those they caused.
        std::vector<InstanceEvent> events = context.takeEvents();
        for (const InstanceEvent& event : events)
        {
            if (event.kind == InstanceEventTrunelCommand && event.getTrunelId() == module->getUID())
                module->handleCommand(std::string(event.getFirstText()), std::string(event.getSecondText()));
            if (event.kind == InstanceEventRenameTrunel && event.getTrunelId() == module->getUID())
                module->applyName(std::string(event.getText()));
        }
        module->waitForCompile();
        return events;
    }
    // Leaves the new formula waiting: it is compiled when deliver() hands the queued command over.
    void setFormula(const std::string& text)
    {
        Parameter* formula = module->getParameter(TrunelFunction::ParameterFormula);
        module->setParameterText(formula, text);
        module->fireParameterUpdate(formula, true);
    }

    // The order of these members matters. The context is built with the address of dsp, and the
    // module, declared last, is destroyed first, while the context and dsp it was initialised with
    // still exist.
    DSPInfo dsp;
    RecordingContext context;
    std::unique_ptr<TrunelFunction> module;
};

TEST_F(DirectFunction, TheCompileCommandIsPostedAndTheNameFollowsTheFormula)
{
    TrunelFunction& function = make();
    std::vector<InstanceEvent> events = context.takeEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, InstanceEventTrunelCommand);
    EXPECT_EQ(events[0].getTrunelId(), function.getUID());
    EXPECT_EQ(events[0].getFirstText(), "TF_setFunction");
    EXPECT_EQ(events[0].getSecondText(), "");
    // The queued command was taken above to be inspected, so deliver() would no longer find it and
    // it is passed on by hand.
    function.handleCommand("TF_setFunction", "");
    function.waitForCompile();
    events = deliver();
    // The worker's result announced, then the rename.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].getFirstText(), "TF_compiled");
    EXPECT_EQ(events[1].kind, InstanceEventRenameTrunel);
    EXPECT_EQ(function.getName(), "x+y+z");

    setFormula("foo(x)");
    // This round delivers the command and its returned list is not looked at. The result and the
    // error are posted during the round, so they are still queued for takeEvents().
    events = deliver();
    // The result announced, then the message: once, with the compiler's text.
    events = context.takeEvents();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].getFirstText(), "TF_compiled");
    EXPECT_EQ(events[1].kind, InstanceEventShowError);
    const std::string message(events[1].getText());
    EXPECT_NE(message.find("Formula \"foo(x)\" at position 0: "), std::string::npos) << message;
    // The first and last "foo" must be at different places: one is in the quoted formula, the
    // other in the compiler's own text. With a single mention both searches would give the same
    // position.
    EXPECT_NE(message.find("foo"), message.rfind("foo"))
        << "the compiler's text names the token: " << message;
    // The name stays that of the last formula that compiled, although the module is no longer
    // valid.
    EXPECT_EQ(function.getName(), "x+y+z");
    EXPECT_FALSE(function.isValid());

    setFormula("x*2");
    deliver();
    deliver();
    EXPECT_EQ(function.getName(), "x*2");
    EXPECT_TRUE(function.isValid());
}

TEST_F(DirectFunction, OSCSetsTheFormulaFromATextOnly)
{
    TrunelFunction& function = make();
    // Two rounds finish the default formula's compile and its rename, so the checks for an empty
    // queue below see only what OSC causes.
    deliver();
    deliver();
    std::vector<std::string> methods;
    function.getOSCMethods(methods);
    ASSERT_FALSE(methods.empty());
    EXPECT_EQ(methods.back(), "function_set");
    EXPECT_EQ(std::count(methods.begin(), methods.end(), "function_set"), 1);
    std::string help;
    EXPECT_TRUE(function.getOSCMethodDescription("function_set", help));
    EXPECT_EQ(help, "Set the function:\n[string]");
    EXPECT_TRUE(function.getOSCMethodDescription("name_set", help)) << "the base's methods stay";

    const std::string address = "/trunel/" + function.getUID() + "/function_set";
    // No argument, a float and an integer are each dropped whole: the number is not turned into
    // text, and no event is queued.
    for (const OSCArgumentList& ignored : {OSCArgumentList{}, OSCArgumentList{OSCArgument::fromFloat(2.0f)},
                                           OSCArgumentList{OSCArgument::fromInt(3)}})
    {
        function.oscCallback(address, ignored);
        EXPECT_EQ(function.getParameter(0)->getTextValue(), "x+y+z");
        EXPECT_TRUE(context.takeEvents().empty());
    }
    // Three rounds follow, each handling what the one before queued: the first sets the text, the
    // second compiles it, the third applies the rename to "x-y".
    function.oscCallback(address, {OSCArgument::fromString("x-y")});
    // Handed to the GUI thread, which sets the text.
    EXPECT_EQ(function.getParameter(0)->getTextValue(), "x+y+z");
    deliver();
    EXPECT_EQ(function.getParameter(0)->getTextValue(), "x-y");
    deliver();
    deliver();
    EXPECT_EQ(function.getName(), "x-y");

    // Other addresses reach the base: a rename.
    function.oscCallback("/trunel/" + function.getUID() + "/name_set", {OSCArgument::fromString("Named")});
    deliver();
    EXPECT_EQ(function.getName(), "Named");
}

TEST_F(DirectFunction, AnUnavailableCompilerRefusesTheInitWithAnErrorLine)
{
    LogCapture log;
    // The choice of compiler outlives this test, so it is put back right after the init and before
    // any check. The module is built directly because make() expects the init to succeed.
    platform::chooseFormulaCompiler(platform::FormulaCompilerChoice::Unavailable);
    TrunelFunction function;
    const bool initialised = function.init(&context, &dsp);
    platform::chooseFormulaCompiler(platform::FormulaCompilerChoice::Library);
    EXPECT_FALSE(initialised);
    EXPECT_TRUE(log.contains("TrunelFunction::init() failure... missing muparser?")) << log.text();
    // A refused init must leave no compile command behind.
    EXPECT_TRUE(context.takeEvents().empty());
}

// The length of expected sets how many frames are run. x may be shorter; the input is zero after
// its last sample, as the decaying 1, 0.5, 0.25 of the first case shows.
struct RecursiveCase
{
    const char* formula;
    std::vector<float> x;
    std::vector<float> expected;
};

// GoogleTest prints a failing parameter with this operator, so the report shows the formula. It
// has to stay in the namespace of RecursiveCase to be found.
std::ostream& operator<<(std::ostream& out, const RecursiveCase& c)
{
    return out << '"' << c.formula << '"';
}

class RecursiveFormula : public ::testing::TestWithParam<RecursiveCase>
{
protected:
    // The output for the first frames of x, run in blocks of that size or
    // on the value path (block size 0).
    static std::vector<float> render(const RecursiveCase& c, int blockSize)
    {
        ModuleBench bench(48000, blockSize ? blockSize : 64);
        auto& module = dynamic_cast<TrunelFunction&>(bench.create("com.zentor.RecursiveFunction"));
        bench.setParameterText(TrunelFunction::ParameterFormula, c.formula);
        EXPECT_TRUE(module.handleCommand(TrunelFunction::setFunctionCommand, ""));
        module.waitForCompile();
        EXPECT_TRUE(module.isValid()) << c.formula;
        bench.setAudioSamples(0, c.x);
        if (blockSize)
            bench.runFrames(c.expected.size());
        else
            bench.runValues(c.expected.size());
        std::vector<float> out = bench.output(0);
        // Blocks may cover more frames than the case lists: five expected values need two blocks
        // of 4. The surplus is cut so the vectors can be compared whole.
        out.resize(c.expected.size());
        return out;
    }
};

TEST_P(RecursiveFormula, ReadsThePastOnBlocksOfEverySizeAndOnTheValuePath)
{
    const RecursiveCase& c = GetParam();
    // With blocks of 4 each case runs past a block's end, so the histories must carry over; with
    // 512 the past lies inside the same block. All three renderings must match to the bit.
    EXPECT_EQ(render(c, 4), c.expected) << "blocks of 4";
    EXPECT_EQ(render(c, 512), c.expected) << "blocks of 512";
    EXPECT_EQ(render(c, 0), c.expected) << "values";
}

// A fractional distance is cut, not rounded: prevX(1.9) reads one sample back, giving 0, 3, 5, 7,
// 0. Four samples back is still within reach. Distances of 5, 0 and -1 give zero: if 5 were
// honoured, the sixth output of that case would be 3, and if 0 meant the current sample, the first
// would be 3. In x-prevX(1) the -4 is the last input leaving the history after x has ended: 0 - 4.
INSTANTIATE_TEST_SUITE_P(
    Histories, RecursiveFormula,
    ::testing::Values(RecursiveCase{"x+0.5*prevR(1)", {1}, {1, 0.5f, 0.25f, 0.125f, 0.0625f}},
                      RecursiveCase{"prevX(1.9)", {3, 5, 7}, {0, 3, 5, 7, 0}},
                      RecursiveCase{"prevX(4)", {3, 5, 7}, {0, 0, 0, 0, 3, 5, 7, 0}},
                      RecursiveCase{
                          "prevX(5)+prevX(0)+prevX(-1)", {3, 5, 7, 9, 11, 13}, {0, 0, 0, 0, 0, 0, 0}},
                      RecursiveCase{"x-prevX(1)", {1, 1, 4, 4}, {1, 0, 3, 0, -4, 0}},
                      RecursiveCase{"prevR(2)+x", {1, 0, 0, 0, 0}, {1, 0, 1, 0, 1, 0}}));

TEST(FormulaModules, TheRecursiveStartsFromSilenceAfterAStop)
{
    ModuleBench bench(48000, 4);
    auto& module = dynamic_cast<TrunelFunction&>(bench.create("com.zentor.RecursiveFunction"));
    bench.setParameterText(TrunelFunction::ParameterFormula, "x+0.5*prevR(1)+prevX(2)");
    ASSERT_TRUE(module.handleCommand(TrunelFunction::setFunctionCommand, ""));
    module.waitForCompile();
    bench.setAudioSamples(0, {1, 1});
    bench.runFrames(8);
    // Makes sure there is a past to forget. The eighth output is still about 0.117, so without
    // clearing, the feedback would go on with about 0.059 after the restart.
    ASSERT_NE(bench.output(0).back(), 0.0f);
    bench.stop();
    bench.start();
    bench.clearOutputs();
    bench.runFrames(8);
    expectAll(bench.output(0), 0.0f, "after the stop");
}

TEST(FormulaModules, ThePlainVariantsHistoryFunctionsGiveZero)
{
    ModuleBench bench(48000, 4);
    auto& module = dynamic_cast<TrunelFunction&>(bench.create("com.zentor.Function"));
    // The history functions remain known names in the plain variant, so the formula compiles and
    // only x is left. With working histories the second output would be 2 + 1 + 1 = 4 instead of
    // 2.
    bench.setParameterText(TrunelFunction::ParameterFormula, "prevX(1)+prevR(1)+prevY(2)+prevZ(3)+x");
    ASSERT_TRUE(module.handleCommand(TrunelFunction::setFunctionCommand, ""));
    module.waitForCompile();
    bench.setAudioSamples(0, {1, 2, 3});
    bench.runFrames(8);
    EXPECT_EQ(bench.output(0), (std::vector<float>{1, 2, 3, 0, 0, 0, 0, 0}));
}

TEST(FormulaModules, APatchSavedAndReadBackKeepsAndRecompilesTheFormula)
{
    ParserLibrary library;
    TempFolder folder;
    Prefs::writeString("Application.baseDir_x64", TRUNEL_SOURCE_DIR);
    DSPInfo dsp(48000, 64, 512, 2, 0, false);
    RecordingContext context(&dsp);
    const std::string formula = "x*0.5+prevR(1)";
    const std::string path = folder.path() + "/formula.trunel";
    {
        auto root = std::make_unique<TrunelGroup>();
        ASSERT_TRUE(root->init(&context, &dsp));
        auto* function = new TrunelFunction(TrunelFunction::VariantRecursive);
        // The module is built directly and not through its type id, so the id is set by hand; the
        // checks after reading expect it, and the matching variant, to come back.
        function->setTypeId("com.zentor.RecursiveFunction");
        ASSERT_TRUE(function->init(&context, &dsp));
        ASSERT_TRUE(root->addTrunel(function));
        function->setParameterText(function->getParameter(0), formula);
        XMLSerializer serializer;
        serializer.setWholeDocument(true);
        GroupHandle handle(root.get());
        EXPECT_TRUE(serializer.save(handle, path, &context, false));
        // Makes the handle let go of the group, which root owns and destroys at the end of this
        // block. What is read back later is thus a new set of objects.
        handle.assign(nullptr, false);
    }
    EXPECT_NE(folder.read("formula.trunel").find(formula), std::string::npos);
    // Drops the commands queued while the patch was built, so those counted below come from
    // loading it.
    context.takeEvents();

    XMLSerializer reader;
    reader.setWholeDocument(true);
    std::unique_ptr<GroupHandle> loaded = reader.load(path, &context, nullptr);
    ASSERT_TRUE(loaded && loaded->get());
    TrunelFunction* function = nullptr;
    for (const auto& [id, child] : loaded->get()->getChildren())
        if (auto* found = dynamic_cast<TrunelFunction*>(child))
            function = found;
    ASSERT_NE(function, nullptr);
    EXPECT_EQ(function->getTypeId(), "com.zentor.RecursiveFunction");
    EXPECT_EQ(function->getVariant(), TrunelFunction::VariantRecursive);
    EXPECT_EQ(function->getParameter(0)->getTextValue(), formula);

    size_t commands = 0;
    for (const InstanceEvent& event : context.takeEvents())
        if (event.kind == InstanceEventTrunelCommand && event.getTrunelId() == function->getUID())
        {
            ++commands;
            function->handleCommand(std::string(event.getFirstText()), std::string(event.getSecondText()));
        }
    // Only a lower bound is checked, since loading may queue more than one compile; one is enough
    // to bring the saved formula back to life.
    EXPECT_GE(commands, 1u);
    function->waitForCompile();
    EXPECT_TRUE(function->isValid());
    // Each rename overwrites the one before, so the last one has to carry the saved formula. It is
    // read from the event and not applied to the module.
    std::string renamed;
    for (const InstanceEvent& event : context.takeEvents())
        if (event.kind == InstanceEventRenameTrunel && event.getTrunelId() == function->getUID())
            renamed = std::string(event.getText());
    EXPECT_EQ(renamed, formula);
}

} // namespace
} // namespace zentor::test
