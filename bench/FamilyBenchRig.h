#pragma once
// What a family benchmark sets up before it makes its modules: their
// start-up reports kept off the terminal, one engine setting, a context and
// the factory with its descriptions read. Declared first, it outlives the
// modules it serves.

#include "engine/DSPInfo.h"
#include "factory/BasicTrunelsFactory.h"
#include "support/NullContext.h"

#include <iostream>
#include <sstream>
#include <vector>

namespace zentor::bench
{

// Keeps std::cout quiet while it lives.
class QuietReports
{
public:
    QuietReports() : report(std::cout.rdbuf(quiet.rdbuf())) {}
    ~QuietReports() { std::cout.rdbuf(report); }
    QuietReports(const QuietReports&) = delete;
    QuietReports& operator=(const QuietReports&) = delete;

private:
    std::ostringstream quiet;
    std::streambuf* report;
};

template <typename Context = test::NullContext> struct FamilyRig
{
    FamilyRig(int sampleRate, int blockSize) : dsp(sampleRate, blockSize, 512, 2, 0, false), context(&dsp)
    {
        factory.getDescriptions(descriptions);
    }

    QuietReports quiet;
    DSPInfo dsp;
    Context context;
    BasicTrunelsFactory factory;
    std::vector<TrunelDescription> descriptions;
};

} // namespace zentor::bench
