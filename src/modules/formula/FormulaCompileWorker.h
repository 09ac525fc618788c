#pragma once
// One background thread that compiles the formulas of every formula module,
// so that a long formula (seconds of parsing) holds neither the GUI thread
// nor the sound: the module keeps running its old program meanwhile.
//
// A module owns a FormulaCompileSlot, shared with the worker: the module
// asks for a text, the worker compiles the newest text asked for, measures
// what the program costs per sample and leaves the result in the slot,
// then calls the slot's notify (under the slot's lock, so that a module
// that abandons its slot first waits for a notify under way). A slot that
// was abandoned gets no result and no notify.

#include "platform/formula/FormulaCompiler.h"

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace zentor
{

// A compiled program with the history it reads and pushes into; the
// history is the program's own, so the worker can run it before anyone
// else sees it.
struct FormulaRun
{
    platform::FormulaHistory history;
    std::unique_ptr<platform::FormulaProgram> program;
};

struct FormulaCompileResult
{
    std::string text;
    std::unique_ptr<FormulaRun> run; // null when the text did not compile
    int errorPosition = -1;
    std::string errorText;
    // Seconds one sample of the program took, the least of a few blocks.
    double secondsPerSample = 0.0;
};

class FormulaCompileSlot : public std::enable_shared_from_this<FormulaCompileSlot>
{
public:
    explicit FormulaCompileSlot(std::unique_ptr<platform::FormulaCompiler> compiler, bool withHistory)
        : compiler(std::move(compiler)), withHistory(withHistory)
    {
    }

    // Asks for the text to be compiled; a text asked for before and not
    // taken yet is replaced. GUI thread.
    void request(const std::string& text);
    // The result left by the worker, when there is one. GUI thread.
    bool takeResult(FormulaCompileResult& result);
    // Nothing asked for is still waiting or being compiled. Any thread.
    bool idle();
    // Waits until idle. GUI thread (tests).
    void waitUntilIdle();
    // No more results or notifies; waits for a notify under way. GUI thread.
    void abandon();
    // Called by the worker, under the slot's lock, when a result is left.
    std::function<void()> notify;

private:
    friend class FormulaCompileWorker;

    // Worker side: compiles the text waiting, if any; true when the slot
    // is to be queued again (a newer text came meanwhile).
    bool compileWaiting();

    std::unique_ptr<platform::FormulaCompiler> compiler;
    const bool withHistory;
    std::mutex lock;
    std::condition_variable changed;
    std::string wanted;
    bool hasWanted = false;
    bool queued = false;
    bool abandoned = false;
    bool hasResult = false;
    FormulaCompileResult result;
};

class FormulaCompileWorker
{
public:
    // The process-wide worker, its thread started on first use.
    static FormulaCompileWorker& instance();
    void enqueue(std::shared_ptr<FormulaCompileSlot> slot);

private:
    FormulaCompileWorker();
    void run();

    struct State;
    State* state;
};

} // namespace zentor
