/*
 * Compiles formula texts on one background thread and hands the results back through slots.
 * request stores the text and queues the slot, the worker calls compileWaiting on it, and
 * takeResult collects the outcome. Each slot guards its text, result and flags with its own lock,
 * while the queue has a separate one.
 */
#include "modules/formula/FormulaCompileWorker.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <limits>
#include <thread>
#include <vector>

namespace zentor
{

namespace
{

// The frames and the repeats of the block the cost is measured on.
constexpr uint32_t kMeasureFrames = 256;
constexpr int kMeasureRepeats = 4;

double measureSecondsPerSample(FormulaRun& run)
{
    std::vector<float> in(kMeasureFrames, 0.5f);
    std::vector<float> out(kMeasureFrames);
    double best = std::numeric_limits<double>::infinity();
    for (int repeat = 0; repeat < kMeasureRepeats; ++repeat)
    {
        const auto start = std::chrono::steady_clock::now();
        run.program->evaluateBlock(in.data(), in.data(), in.data(), out.data(), kMeasureFrames);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        // The shortest run counts, since other work on the machine can just lengthen a
        // measurement.
        best = std::min(best, took.count());
    }
    // Removes what the measuring blocks may have left, so the program is handed over with an empty
    // history.
    run.history.clear();
    return best / kMeasureFrames;
}

} // namespace

struct FormulaCompileWorker::State
{
    std::mutex lock;
    std::condition_variable wake;
    std::deque<std::shared_ptr<FormulaCompileSlot>> slots;
};

void FormulaCompileSlot::request(const std::string& text)
{
    bool enqueue = false;
    {
        std::lock_guard<std::mutex> hold(lock);
        wanted = text;
        hasWanted = true;
        // A slot is queued once at a time: a further request just replaces the waiting text, so
        // intermediate texts are skipped.
        enqueue = !queued;
        queued = true;
    }
    if (enqueue)
        FormulaCompileWorker::instance().enqueue(shared_from_this());
}

bool FormulaCompileSlot::takeResult(FormulaCompileResult& taken)
{
    std::lock_guard<std::mutex> hold(lock);
    if (!hasResult)
        return false;
    taken = std::move(result);
    result = FormulaCompileResult();
    hasResult = false;
    return true;
}

bool FormulaCompileSlot::idle()
{
    std::lock_guard<std::mutex> hold(lock);
    return !queued;
}

void FormulaCompileSlot::waitUntilIdle()
{
    std::unique_lock<std::mutex> hold(lock);
    changed.wait(hold, [this] { return !queued; });
}

void FormulaCompileSlot::abandon()
{
    std::lock_guard<std::mutex> hold(lock);
    // The flag is checked under the same lock before notify is called, so no notification begins
    // after abandon returns.
    abandoned = true;
    hasResult = false;
    result = FormulaCompileResult();
}

// Returns true when the slot must be queued again because a newer text arrived during the
// compilation.
bool FormulaCompileSlot::compileWaiting()
{
    std::string text;
    {
        std::lock_guard<std::mutex> hold(lock);
        if (abandoned || !hasWanted)
        {
            queued = false;
            changed.notify_all();
            return false;
        }
        // The text is taken out and the lock released, so request does not wait for the compiler.
        text.swap(wanted);
        hasWanted = false;
    }
    FormulaCompileResult made;
    made.text = text;
    auto run = std::make_unique<FormulaRun>();
    // The compiler receives the address of run->history. The run is on the heap, so that address
    // still holds after the pointer moves into made.
    platform::FormulaCompileResult compiled = compiler->compile(text, withHistory ? &run->history : nullptr);
    if (compiled.compiled)
    {
        run->program = std::move(compiled.program);
        made.secondsPerSample = measureSecondsPerSample(*run);
        made.run = std::move(run);
    }
    else
    {
        made.errorPosition = compiled.errorPosition;
        made.errorText = compiled.errorText;
    }
    std::lock_guard<std::mutex> hold(lock);
    if (abandoned)
    {
        queued = false;
        changed.notify_all();
        return false;
    }
    // A newer text waits: this result is already old.
    if (hasWanted)
        return true;
    result = std::move(made);
    hasResult = true;
    queued = false;
    // Called with the lock held, so notify must not call this slot's locking methods.
    if (notify)
        notify();
    changed.notify_all();
    return false;
}

FormulaCompileWorker& FormulaCompileWorker::instance()
{
    // Lives as long as the process: its thread waits for work until then.
    static FormulaCompileWorker* worker = new FormulaCompileWorker();
    return *worker;
}

FormulaCompileWorker::FormulaCompileWorker() : state(new State())
{
    std::thread([this] { run(); }).detach();
}

void FormulaCompileWorker::enqueue(std::shared_ptr<FormulaCompileSlot> slot)
{
    {
        std::lock_guard<std::mutex> hold(state->lock);
        state->slots.push_back(std::move(slot));
    }
    state->wake.notify_one();
}

void FormulaCompileWorker::run()
{
    for (;;)
    {
        std::shared_ptr<FormulaCompileSlot> slot;
        {
            std::unique_lock<std::mutex> hold(state->lock);
            state->wake.wait(hold, [this] { return !state->slots.empty(); });
            // Taking over the pointer keeps the slot alive during compilation, even if its owner
            // lets go.
            slot = std::move(state->slots.front());
            state->slots.pop_front();
        }
        // Goes to the back of the queue, so other slots get their turn first.
        if (slot->compileWaiting())
            enqueue(std::move(slot));
    }
}

} // namespace zentor
