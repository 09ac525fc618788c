#include "modules/formula/TrunelFunction.h"

#include "engine/DSPInfo.h"
#include "engine/InstanceEvent.h"
#include "engine/TrunelContext.h"
#include "foundation/Log.h"
#include "foundation/TextConversions.h"
#include "model/Parameter.h"

#include <algorithm>

namespace zentor
{

namespace
{

// Marks one pass over the published program: odd while inside.
class PassScope
{
public:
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

TrunelFunction::~TrunelFunction()
{
    if (idleListening)
        if (TrunelContext* context = getContext())
            context->removeGuiIdleListener(this);
    // Out of every group by now: no pass can run.
    delete published.exchange(nullptr);
    for (const Retired& old : retired)
        delete old.program;
}

bool TrunelFunction::init(TrunelContext* context, DSPInfo* dspInfo)
{
    if (!compiler)
        compiler = platform::createFormulaCompiler();
    if (!compiler->isAvailable())
    {
        logError("TrunelFunction::init() failure... missing " + compiler->name() + "?");
        return false;
    }
    return Trunel::init(context, dspInfo);
}

void TrunelFunction::initialize()
{
    history.clear();
    if (!idleListening)
        if (TrunelContext* context = getContext())
        {
            context->addGuiIdleListener(this);
            idleListening = true;
        }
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
        {
            std::lock_guard<std::mutex> hold(oscTextLock);
            if (!oscTextPending)
                return true;
            text.swap(oscText);
            oscTextPending = false;
        }
        Parameter* formula = getParameter(ParameterFormula);
        if (formula && setParameterText(formula, text))
            fireParameterUpdate(formula, true);
        return true;
    }
    if (command != setFunctionCommand)
        return handled;
    compile();
    return true;
}

void TrunelFunction::compile()
{
    std::string text;
    if (Parameter* formula = getParameter(ParameterFormula))
        formula->getValue(text);
    retire(published.exchange(nullptr));
    if (compiling || !compiler)
        return;
    compiling = true;

    platform::FormulaCompileResult result =
        compiler->compile(text, variant == VariantRecursive ? &history : nullptr);
    if (result.compiled)
    {
        setName(text);
        published.store(result.program.release());
    }
    else
    {
        const std::string message = "Formula \"" + text + "\" at position " +
                                    std::to_string(result.errorPosition) + ": " + result.errorText;
        logError(message);
        InstanceEvent event(InstanceEventShowError);
        event.setText(message);
        postEvent(InstanceEventShowError, event);
    }
    compiling = false;
    releaseRetired();
}

void TrunelFunction::retire(platform::FormulaProgram* program)
{
    if (program)
        retired.push_back({program, passes.load()});
}

void TrunelFunction::releaseRetired()
{
    const uint64_t now = passes.load();
    // Even when replaced: no pass was inside, and every later pass reads the
    // new pointer. Odd: the pass inside then has ended once the counter moved.
    auto left = [now](const Retired& old) { return old.passes % 2 == 0 || now != old.passes; };
    for (const Retired& old : retired)
        if (left(old))
            delete old.program;
    retired.erase(std::remove_if(retired.begin(), retired.end(), left), retired.end());
}

void TrunelFunction::onGuiIdle(double)
{
    if (!retired.empty())
        releaseRetired();
}

void TrunelFunction::process()
{
    const uint32_t frames = getDSPInfo()->blockSize;
    float* out = getSampleOut(0);
    PassScope pass(passes);
    platform::FormulaProgram* program = published.load();
    if (!program)
    {
        std::fill_n(out, frames, 0.0f);
        return;
    }
    program->evaluateBlock(getSampleIn(0), getSampleIn(1), getSampleIn(2), out, frames);
}

void TrunelFunction::computeValues()
{
    PassScope pass(passes);
    platform::FormulaProgram* program = published.load();
    float& out = outputValue(0);
    if (!program)
    {
        out = 0.0f;
        return;
    }
    const float x = getInputValue(0), y = getInputValue(1), z = getInputValue(2);
    out = static_cast<float>(program->evaluate(x, y, z));
    if (variant == VariantRecursive)
        history.push(x, y, z, out);
}

void TrunelFunction::stop()
{
    Trunel::stop();
    history.clear();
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
    if (pieces.empty() || pieces.back() != functionSetMethod)
    {
        Trunel::oscCallback(address, arguments);
        return;
    }
    if (arguments.empty() || arguments[0].kind != OSCArgument::String)
        return;
    // The text is the GUI thread's, which compiles from it: set there.
    bool posted = false;
    {
        std::lock_guard<std::mutex> hold(oscTextLock);
        oscText = arguments[0].text;
        posted = oscTextPending;
        oscTextPending = true;
    }
    if (!posted)
        postCommand(setFormulaTextCommand, "");
}

} // namespace zentor
