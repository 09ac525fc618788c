// Where a module's audio outputs lie: its own block, or a block its chain
// reuses.
//
// In a chain of single audio cables that starts at a module without inputs,
// whose every module but the last has one reader (the next), each module's
// block is read only by the next module, which runs right after it and
// before the module after it. So the third module writes the first one's
// block, the fourth the second one's, and so on: a chain of any length
// touches three blocks a cycle instead of one per module. The last module
// writes a block of the chain too; nothing after it in the cycle writes it
// again, and the next cycle runs the chain before anybody reads it again.
// Such a chain holds no loop (each module's sources are the modules before
// it, back to one without inputs). Every module of it runs on the pulling
// thread (no DSP worker), is active, has no meters and belongs to a class
// that writes its outputs every block (setWritesOutputsEveryBlock); any
// other module keeps its own block, and so does one whose outputs do not fit
// in the block it would write (its own is inside the module, or on the heap
// when longer). Freeing a lender's channels gives its borrowers their own
// blocks back first.
//
// The places are decided once per channel layout (a change of links,
// channels, activity or workers), by the first reader that resolves its
// links against the layout or by the module itself, before either reads a
// block: a walk back along the chain, then a second walk that places each
// module. Processing thread during a cycle, or the GUI thread, both under
// the graph lock; nothing allocates.

#include "engine_records/DSPInfo.h"
#include "model/module/ChannelLayout.h"
#include "model/module/Trunel.h"

#include <atomic>

namespace zentor
{

namespace
{

// Modules a DSP worker runs. While there are any, no outputs are pooled: a
// worker's module may bring a chain up to date on the worker's thread while
// the driving thread places it.
std::atomic<int32_t> parallelModules{0};

} // namespace

void Trunel::countParallel(bool before, bool after)
{
    if (before != after)
        parallelModules.fetch_add(after ? 1 : -1, std::memory_order_acq_rel);
}

float* Trunel::ownSampleOut()
{
    if (heapSampleOut)
        return heapSampleOut.get();
    return builtCounts[ChannelKindAudio].outputs > 0 ? pull.inlineSampleOut : nullptr;
}

bool Trunel::mayPoolOutputs() const
{
    return outputsEveryBlock && parallelModules.load(std::memory_order_acquire) == 0 && isActive() &&
           !pull.ownFetch && !isParallelProcessing() && workerNumber < 0 &&
           !pull.deferred.load(std::memory_order_relaxed) && !isMonitoring() &&
           builtCounts[ChannelKindAudio].outputs > 0 && pull.links.size() <= 1 && !pull.hasMIDIInputs;
}

Trunel* Trunel::chainSource() const
{
    if (pull.links.size() != 1)
        return nullptr;
    const PullLink& link = pull.links.front();
    Trunel* source = link.source;
    if (!source || source == this || link.inputPosition < 0 ||
        size_t(link.inputPosition) >= inputEntries.size() || link.sourceOutputPosition < 0 ||
        size_t(link.sourceOutputPosition) >= source->outputEntries.size())
        return nullptr;
    const ChannelEntry& input = inputEntries[size_t(link.inputPosition)];
    const ChannelEntry& output = source->outputEntries[size_t(link.sourceOutputPosition)];
    if (input.kind != ChannelKindAudio || output.kind != ChannelKindAudio || input.links != 1 ||
        output.index < 0 || output.index >= source->builtCounts[ChannelKindAudio].outputs)
        return nullptr;
    // This cable is the only one that leaves the source.
    int32_t readers = 0;
    for (const ChannelEntry& entry : source->outputEntries)
        readers += entry.links;
    return readers == 1 && source->mayPoolOutputs() ? source : nullptr;
}

void Trunel::leaveLender()
{
    Trunel* lender = outputPool.lender;
    if (!lender)
        return;
    if (outputPool.previousBorrower)
        outputPool.previousBorrower->outputPool.nextBorrower = outputPool.nextBorrower;
    else
        lender->outputPool.borrowers = outputPool.nextBorrower;
    lender->outputsPooled = lender->outputPool.borrowers || lender->outputPool.lender;
    if (outputPool.nextBorrower)
        outputPool.nextBorrower->outputPool.previousBorrower = outputPool.previousBorrower;
    outputPool.lender = nullptr;
    outputPool.nextBorrower = nullptr;
    outputPool.previousBorrower = nullptr;
}

void Trunel::setOutputPlace(uint32_t layout, int32_t depth, Trunel* const bases[2])
{
    // A module outside every chain, as it was, is left untouched: another
    // thread may be running it (a DSP worker's module).
    if (depth < 0 && outputPool.depth < 0 && !outputPool.lender && !mayPoolOutputs())
        return;
    if (parallelModules.load(std::memory_order_acquire) != 0)
    {
        // Back to the own block without touching the lists, which another
        // thread may be reading: the next placement without workers, or the
        // lender's or the module's end, unlinks it.
        outputPool.layout = layout;
        outputPool.depth = -1;
        outputsPooled = false;
        pull.sampleOut = ownSampleOut();
        return;
    }
    leaveLender();
    outputPool.layout = layout;
    outputPool.depth = depth;
    outputPool.bases[0] = depth >= 0 ? bases[0] : nullptr;
    outputPool.bases[1] = depth >= 1 ? bases[1] : nullptr;
    float* block = ownSampleOut();
    Trunel* lender = depth >= 2 ? bases[depth & 1] : nullptr;
    // A lender whose block is too small for this module's outputs (a mono
    // source before a stereo module) keeps it to itself.
    if (lender && lender != this && lender->ownOutputRoom() >= outputFloats())
    {
        outputPool.lender = lender;
        outputPool.nextBorrower = lender->outputPool.borrowers;
        if (outputPool.nextBorrower)
            outputPool.nextBorrower->outputPool.previousBorrower = this;
        lender->outputPool.borrowers = this;
        lender->outputsPooled = true;
        block = lender->ownSampleOut();
    }
    pull.sampleOut = block;
    outputsPooled = outputPool.lender || outputPool.borrowers;
}

void Trunel::placeOutputs()
{
    const uint32_t layout = currentChannelLayout();
    if (outputPool.layout == layout)
        return;
    // Back along the chain to a module placed for the layout, one that
    // cannot take part, or the module without inputs that starts it.
    Trunel* module = this;
    Trunel* closer = nullptr;
    size_t steps = 0;
    int32_t depth = -1;
    Trunel* bases[2] = {};
    bool placed = false;
    for (;;)
    {
        if (module->outputPool.layout == layout)
        {
            placed = true;
            depth = module->outputPool.depth;
            bases[0] = module->outputPool.bases[0];
            bases[1] = module->outputPool.bases[1];
            break;
        }
        if (!module->mayPoolOutputs())
            break;
        if (module->pull.links.empty())
        {
            depth = 0;
            bases[0] = module;
            break;
        }
        Trunel* source = module->chainSource();
        if (!source)
            break;
        closer = module;
        module = source;
        ++steps;
        if (module == this)
        {
            // A circle of single cables: no module without inputs before it.
            placed = true;
            break;
        }
    }
    if (depth == 0)
        bases[1] = closer;
    if (!placed)
        module->setOutputPlace(layout, depth, bases);
    Trunel* at = this;
    for (size_t i = 0; i < steps; ++i)
    {
        Trunel* next = at->chainSource();
        at->setOutputPlace(layout, depth < 0 ? -1 : depth + int32_t(steps - i), bases);
        at = next;
    }
}

void Trunel::leaveOutputPool()
{
    leaveLender();
    outputPool.layout = 0;
    outputPool.depth = -1;
    outputPool.bases[0] = outputPool.bases[1] = nullptr;
    pull.sampleOut = ownSampleOut();
    for (Trunel* borrower = outputPool.borrowers; borrower;)
    {
        Trunel* next = borrower->outputPool.nextBorrower;
        OutputPool& pool = borrower->outputPool;
        pool.lender = nullptr;
        pool.nextBorrower = nullptr;
        pool.previousBorrower = nullptr;
        pool.layout = 0;
        pool.depth = -1;
        borrower->pull.sampleOut = borrower->ownSampleOut();
        borrower->outputsPooled = borrower->outputPool.borrowers != nullptr;
        borrower = next;
    }
    outputPool.borrowers = nullptr;
    outputsPooled = false;
}

} // namespace zentor
