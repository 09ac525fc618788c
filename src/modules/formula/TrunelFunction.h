#pragma once
// The formula module: out = f(x, y, z) for every sample of its three inputs,
// f typed by the user as text. The recursive variant's formula also reads
// the last four values of each input and of its own output (prevX, prevY,
// prevZ, prevR); in the plain variant those give 0.
//
// A change of the formula posts the command "TF_setFunction" to the GUI
// thread, which hands the text to the compile worker
// (FormulaCompileWorker.h); the old program keeps running until the worker
// is done. Its result comes back to the GUI thread as the command
// "TF_compiled": a program that compiled and costs at most half a sample's
// time per sample is published with one atomic swap; a text that does not
// compile, or costs more, is reported and the output is 0 until a formula
// is taken. A program that was replaced is released on the GUI thread, at
// the next result, idle pass or destruction, once the processing thread
// has left the pass that may have read it: each pass makes its pass
// counter odd on entry and even on exit.
//
// Threads: parameterUpdate and OSC post only (OSC posts the received text,
// set on the GUI thread); handleCommand, the idle pass, init and the
// destructor run on the GUI thread; process and computeValues on the
// processing thread, which alone touches the published program's history
// (stop clears it while processing is stopped).

#include "foundation/IdleListeners.h"
#include "model/editors/IdleSubscription.h"
#include "model/module/HandedText.h"
#include "model/module/Trunel.h"
#include "modules/formula/FormulaCompileWorker.h"
#include "platform/formula/FormulaCompiler.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace zentor
{

class TrunelFunction : public Trunel, public GuiIdleListener
{
public:
    enum Variant
    {
        VariantPlain = 0,
        VariantRecursive = 1
    };
    enum Parameters
    {
        ParameterFormula = 0
    };

    static constexpr const char* setFunctionCommand = "TF_setFunction";
    // The worker left a result.
    static constexpr const char* compiledCommand = "TF_compiled";
    // The most of a sample's time one sample of a formula may take.
    static constexpr double kMaxShareOfSample = 0.5;
    // Carries a formula received over OSC to the GUI thread.
    static constexpr const char* setFormulaTextCommand = "TF_setFormulaText";
    static constexpr const char* functionSetMethod = "function_set";

    explicit TrunelFunction(int variant = VariantPlain);
    ~TrunelFunction() override;

    // False, with an error line, when no formula compiler is available.
    bool init(TrunelContext* context, DSPInfo* dspInfo) override;
    void initialize() override;
    void parameterUpdate(int32_t id, Parameter* parameter) override;
    bool handleCommand(const std::string& command, const std::string& argument) override;
    void nameChannels() override;
    // Processing thread.
    void process() override;
    void computeValues() override;
    void stop() override;

    void getOSCMethods(std::vector<std::string>& methods) override;
    bool getOSCMethodDescription(const std::string& method, std::string& help) override;
    void oscCallback(const std::string& address, const OSCArgumentList& arguments) override;

    // Releases the programs no pass can read any more. GUI thread.
    void onGuiIdle(double elapsedMs) override;

    int getVariant() const { return variant; }
    // A program is published (GUI thread, for tests).
    bool isValid() const { return published.load() != nullptr; }
    // Replaced programs not released yet (GUI thread, for tests).
    size_t retiredCount() const { return retired.size(); }
    // Waits for the worker and takes its result (GUI thread, for tests).
    void waitForCompile();
    // A text is with the worker (GUI thread, for tests).
    bool isCompiling() const { return slot && !slot->idle(); }

private:
    struct Retired
    {
        FormulaRun* run;
        // The pass counter read right after the program was replaced.
        uint64_t passes;
    };

    // Takes the worker's result, if any, and publishes or reports it.
    void finishCompile();
    void reportRefusal(const std::string& message);
    // Takes the program off the processing path; released later.
    void retire(FormulaRun* run);
    void releaseRetired();

    const int variant;
    bool compilerAvailable = false;
    std::string compilerName;
    std::shared_ptr<FormulaCompileSlot> slot;
    std::atomic<FormulaRun*> published{nullptr};
    std::atomic<uint64_t> passes{0};
    std::vector<Retired> retired;
    GuiIdleSubscription idle;
    // The last formula received over OSC, until the GUI thread sets it.
    HandedText oscText;
};

} // namespace zentor
