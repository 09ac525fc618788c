/*
 * Evaluates a user-typed formula of three inputs for each sample and swaps in a new program while
 * the old one keeps running. A changed text travels as a posted command to handleCommand, which
 * hands it to the compile slot; the result comes back as another command, and finishCompile
 * publishes or refuses it. Both processing methods load the published pointer inside a PassScope,
 * and the parity of that shared counter tells releaseRetired when a replaced program can no longer
 * be in use. init has to create the slot before a request has any effect.
 */
#include "modules/formula/TrunelFunction.h"

#include "engine_records/DSPInfo.h"
#include "engine_records/InstanceEvent.h"
#include "engine_records/TrunelContext.h"
#include "foundation/Log.h"
#include "foundation/TextConversions.h"
#include "model/parameters/Parameter.h"

#include <algorithm>
#include <cstdio>

namespace zentor
{

namespace
{

// Marks one pass over the published program: odd while inside.
class PassScope
{
public:
    // Both increments use the default sequentially consistent order, as do the accesses to the
    // published pointer. The entry increment must come before the pointer is loaded: a GUI thread
    // that swaps the pointer and then reads an even counter knows that any later pass sees the new
    // pointer.
    explicit PassScope(std::atomic<uint64_t>& passes) : passes(passes) { passes.fetch_add(1); }
    ~PassScope() { passes.fetch_add(1); }
    PassScope(const PassScope&) = delete;
    PassScope& operator=(const PassScope&) = delete;

private:
    std::atomic<uint64_t>& passes;
};

} // namespace

TrunelFunction::TrunelFunction(int variant)
    : variant(variant == VariantRecursive ? VariantRecursive : VariantPlain)
{
    // Reads the member, not the argument of the same name: the member is already narrowed to one
    // of the two variants, while the argument may hold any number.
    const char* name = this->variant == VariantRecursive ? "Function (Recursive)" : "Function";
    setTypeName(name);
    setName(name);
    addAudioInputs(3);
    addAudioOutputs(1);
    addText(ParameterFormula, "f(x,y,z)=")
        .defaultValue("x+y+z")
        .parameter()
        .setAttribute("useLargeTextBox", "1");
    setCapabilityFlags((getCapabilityFlags() | TrunelFlags::OneSampleBlock) & ~TrunelFlags::RandomizeMutate);
}

// The slot's notify captures this, so the slot is abandoned before the members that a result would
// touch are taken down.
TrunelFunction::~TrunelFunction()
{
    // The worker leaves no result and posts nothing from now on.
    if (slot)
        slot->abandon();
    idle.leave();
    // Out of every group by now: no pass can run.
    delete published.exchange(nullptr);
    for (const Retired& old : retired)
        delete old.run;
}

bool TrunelFunction::init(TrunelContext* context, DSPInfo* dspInfo)
{
    // Made once and kept, so a repeated init reuses the slot and the remembered availability.
    if (!slot)
    {
        std::unique_ptr<platform::FormulaCompiler> compiler = platform::createFormulaCompiler();
        // Asked here because the compiler moves into the slot below and the local pointer is null
        // afterwards.
        compilerAvailable = compiler->isAvailable();
        compilerName = compiler->name();
        slot = std::make_shared<FormulaCompileSlot>(std::move(compiler), variant == VariantRecursive);
        // Runs on the worker thread, so it only posts; finishCompile then takes the result on the
        // GUI thread.
        slot->notify = [this] { postCommand(compiledCommand, ""); };
    }
    if (!compilerAvailable)
    {
        logError("TrunelFunction::init() failure... missing " + compilerName + "?");
        return false;
    }
    return Trunel::init(context, dspInfo);
}

void TrunelFunction::initialize()
{
    if (FormulaRun* run = published.load())
        run->history.clear();
    idle.join(*this);
}

void TrunelFunction::nameChannels()
{
    nameInput(0, "Variable x input");
    nameInput(1, "Variable y input");
    nameInput(2, "Variable z input");
    nameOutput(0, "Function Output");
}

void TrunelFunction::parameterUpdate(int32_t id, Parameter* parameter)
{
    Trunel::parameterUpdate(id, parameter);
    if (id == BuiltinParameter::ChannelsCreated || id == ParameterFormula)
        postCommand(setFunctionCommand, "");
}

bool TrunelFunction::handleCommand(const std::string& command, const std::string& argument)
{
    const bool handled = Trunel::handleCommand(command, argument);
    if (command == setFormulaTextCommand)
    {
        std::string text;
        // With no text to take there is nothing to set, but the command is still this module's
        // own, hence true.
        if (!oscText.take(text))
            return true;
        Parameter* formula = getParameter(ParameterFormula);
        if (formula && setParameterText(formula, text))
            fireParameterUpdate(formula, true);
        return true;
    }
    if (command == compiledCommand)
    {
        finishCompile();
        return true;
    }
    if (command != setFunctionCommand)
        return handled;
    // The old program runs until the worker has the new one.
    std::string text;
    if (Parameter* formula = getParameter(ParameterFormula))
        formula->getValue(text);
    if (slot && compilerAvailable)
        slot->request(text);
    return true;
}

void TrunelFunction::waitForCompile()
{
    if (!slot)
        return;
    // The command posted by notify may still arrive after this; it then finds no result and only
    // releases retired programs.
    slot->waitUntilIdle();
    finishCompile();
}

void TrunelFunction::reportRefusal(const std::string& message)
{
    logError(message);
    InstanceEvent event(InstanceEventShowError);
    event.setText(message);
    postEvent(InstanceEventShowError, event);
}

void TrunelFunction::finishCompile()
{
    FormulaCompileResult result;
    if (!slot || !slot->takeResult(result))
    {
        releaseRetired();
        return;
    }
    const DSPInfo* settings = getDSPInfo();
    const double sampleRate = settings && settings->sampleRate > 0 ? settings->sampleRate : 44100.0;
    // At 48000 Hz this is 0.5 / 48000, about 10.42 microseconds; a program measured at 12 is
    // refused, one at 10 is published.
    const double allowed = kMaxShareOfSample / sampleRate;
    if (result.run && result.run->program && result.secondsPerSample <= allowed)
    {
        setName(result.text);
        // Ownership passes from the unique_ptr to the raw published pointer, and the old program
        // goes to the retired list instead of being deleted, since a pass may still be running it.
        retire(published.exchange(result.run.release()));
    }
    else if (result.run)
    {
        retire(published.exchange(nullptr));
        char cost[160];
        std::snprintf(cost, sizeof cost,
                      " takes %.2f us a sample, more than half of a sample at %.0f Hz (%.2f us): refused",
                      result.secondsPerSample * 1e6, sampleRate, 1e6 / sampleRate);
        const size_t shown = 60;
        const std::string text =
            result.text.size() > shown ? result.text.substr(0, shown) + "..." : result.text;
        reportRefusal("Formula \"" + text + "\"" + cost);
    }
    else
    {
        retire(published.exchange(nullptr));
        reportRefusal("Formula \"" + result.text + "\" at position " + std::to_string(result.errorPosition) +
                      ": " + result.errorText);
    }
    releaseRetired();
}

// Expects a pointer already exchanged out of published. The counter must be read after that
// exchange, or a pass that began in between could hold the old program unnoticed. Null, when
// nothing was published, is ignored.
void TrunelFunction::retire(FormulaRun* run)
{
    if (run)
        retired.push_back({run, passes.load()});
}

void TrunelFunction::releaseRetired()
{
    // A program retired at count 7 stays while the counter is still 7 and goes once it reads 8 or
    // more; one retired at count 8 goes at once.
    const uint64_t now = passes.load();
    // Even when replaced: no pass was inside, and every later pass reads the
    // new pointer. Odd: the pass inside then has ended once the counter moved.
    auto left = [now](const Retired& old) { return old.passes % 2 == 0 || now != old.passes; };
    // Deletes first and erases after with the same test and the same value of now, so both steps
    // pick the same entries even if the counter moves meanwhile.
    for (const Retired& old : retired)
        if (left(old))
            delete old.run;
    retired.erase(std::remove_if(retired.begin(), retired.end(), left), retired.end());
}

void TrunelFunction::onGuiIdle(double)
{
    // Without this, the last program replaced would wait for another compile result or for
    // destruction.
    if (!retired.empty())
        releaseRetired();
}

void TrunelFunction::process()
{
    const uint32_t frames = getDSPInfo()->blockSize;
    float* out = getSampleOut(0);
    // Entered before the pointer is loaded and left after the last use of the program, on the
    // early return too.
    PassScope pass(passes);
    FormulaRun* run = published.load();
    if (!run)
    {
        std::fill_n(out, frames, 0.0f);
        return;
    }
    run->program->evaluateBlock(getSampleIn(0), getSampleIn(1), getSampleIn(2), out, frames);
}

void TrunelFunction::computeValues()
{
    PassScope pass(passes);
    FormulaRun* run = published.load();
    float& out = outputValue(0);
    if (!run)
    {
        out = 0.0f;
        return;
    }
    const float x = getInputValue(0), y = getInputValue(1), z = getInputValue(2);
    // The history is pushed after the evaluation, so the formula sees earlier samples only; the
    // output goes in as the float that was sent out.
    out = static_cast<float>(run->program->evaluate(x, y, z));
    if (variant == VariantRecursive)
        run->history.push(x, y, z, out);
}

void TrunelFunction::stop()
{
    Trunel::stop();
    if (FormulaRun* run = published.load())
        run->history.clear();
}

void TrunelFunction::getOSCMethods(std::vector<std::string>& methods)
{
    Trunel::getOSCMethods(methods);
    methods.push_back(functionSetMethod);
}

bool TrunelFunction::getOSCMethodDescription(const std::string& method, std::string& help)
{
    if (method == functionSetMethod)
    {
        help = "Set the function:\n[string]";
        return true;
    }
    return Trunel::getOSCMethodDescription(method, help);
}

void TrunelFunction::oscCallback(const std::string& address, const OSCArgumentList& arguments)
{
    std::vector<std::string> pieces;
    splitString(address, "/", pieces);
    // Only the last piece of the address is compared, so whatever precedes function_set does not
    // matter here.
    if (pieces.empty() || pieces.back() != functionSetMethod)
    {
        Trunel::oscCallback(address, arguments);
        return;
    }
    if (arguments.empty() || arguments[0].kind != OSCArgument::String)
        return;
    // The text is the GUI thread's, which compiles from it: set there.
    if (oscText.hand(arguments[0].text))
        postCommand(setFormulaTextCommand, "");
}

} // namespace zentor
