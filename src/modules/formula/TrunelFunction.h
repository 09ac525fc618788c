#pragma once
// The formula module: out = f(x, y, z) for every sample of its three inputs,
// f typed by the user as text. The recursive variant's formula also reads
// the last four values of each input and of its own output (prevX, prevY,
// prevZ, prevR); in the plain variant those give 0.
//
// A change of the formula posts the command "TF_setFunction" to the GUI
// thread, which compiles the text into a new program and publishes it with
// one atomic swap; until then the old program keeps running, from the start
// of the compile until one succeeds the output is 0. A program that was
// replaced is released on the GUI thread, at the next compile, idle pass or
// destruction, once the processing thread has left the pass that may have
// read it: each pass makes its pass counter odd on entry and even on exit.
//
// Threads: parameterUpdate and OSC post only (OSC posts the received text,
// set on the GUI thread); handleCommand, the idle pass, init and
// the destructor run on the GUI thread; process and computeValues on the
// processing thread, which alone touches the histories (stop clears them
// while processing is stopped).

#include "foundation/IdleListeners.h"
#include "model/Trunel.h"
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

private:
    struct Retired
    {
        platform::FormulaProgram* program;
        // The pass counter read right after the program was replaced.
        uint64_t passes;
    };

    void compile();
    // Takes the program off the processing path; released later.
    void retire(platform::FormulaProgram* program);
    void releaseRetired();

    const int variant;
    std::unique_ptr<platform::FormulaCompiler> compiler;
    std::atomic<platform::FormulaProgram*> published{nullptr};
    std::atomic<uint64_t> passes{0};
    std::vector<Retired> retired;
    bool compiling = false;
    bool idleListening = false;
    platform::FormulaHistory history;
    // The last formula received over OSC, until the GUI thread sets it.
    std::mutex oscTextLock;
    std::string oscText;
    bool oscTextPending = false;
};

} // namespace zentor
