/*
 * Convolves the input with a coefficient list parsed from text, and reports half the filter order
 * as latency. A changed list travels from parameterUpdate as a posted command to setZeroes, which
 * builds new arrays and then swaps them in under the lock. The audio side only tries that lock and
 * gives up the block when it is taken, so it never waits for a rebuild. The gain takes a separate
 * path, as an atomic reciprocal that process loads once per block.
 */
#include "modules/filters/FIR.h"

#include "engine_records/DSPInfo.h"
#include "foundation/AlignedMemory.h"
#include "foundation/Log.h"
#include "foundation/TextConversions.h"
#include "foundation/Time.h"
#include "model/parameters/Parameter.h"
#include "modules/filters/Filters.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace zentor
{

namespace
{
constexpr char kZeroesMethod[] = "zeroes_set";
}

FIR::FIR() : lock("TFIR")
{
    setTypeName("FIR");
    addAudioInputs(1);
    addAudioOutputs(2);
    addChoice(ParameterIntendedRate, "Intented SR",
              {"Any", "8000", "9600", "11025", "12000", "16000", "19200", "22050", "24000", "32000", "38400",
               "44100", "48000", "64000", "88200", "96000", "192000"});
    addText(ParameterZeroes, "Zeroes").control(GuiType::Textarea);
    Parameter& gain = addNumber(ParameterGain, "Gain")
                          .range(double(0.1f), 500000.0)
                          .step(0.01)
                          .decimals(5)
                          .defaultValue(1.0)
                          .parameter();
    gain.setUserMin(0.1);
    gain.setUserMax(100.0);
    setCapabilityFlags(getCapabilityFlags() & ~TrunelFlags::RandomizeMutate);
}

FIR::~FIR()
{
    alignedFree(history);
    // setZeroes allocates both arrays and may have left them null.
    alignedFree(coefficients);
}

void FIR::nameChannels()
{
    nameOutput(0, "Filtered output");
    nameOutput(1, "Latency (samples)");
}

void FIR::parameterUpdate(int32_t id, Parameter* parameter)
{
    Trunel::parameterUpdate(id, parameter);
    // ChannelsCreated stands for every parameter at once, so it refreshes both the table and the
    // gain.
    const bool all = id == BuiltinParameter::ChannelsCreated;
    if (all || id == ParameterZeroes)
        postCommand(kSetZeroes, "");
    if (all || id == ParameterGain)
    {
        double gain = 1.0;
        // If the parameter cannot be found, gain keeps 1.0 and the input passes unscaled.
        if (Parameter* g = getParameter(ParameterGain))
            g->getValue(gain);
        // Within the parameter's range, so that 1 / gain stays finite.
        inverseGain.store(1.0 / limitedParameter(gain, 0.10000000149011612, 500000.0, 1.0),
                          std::memory_order_release);
    }
}

bool FIR::handleCommand(const std::string& command, const std::string& argument)
{
    if (command == kSetZeroes)
    {
        setZeroes();
        return true;
    }
    return Trunel::handleCommand(command, argument);
}

// Parsing and allocation happen before the lock is taken and freeing after it is released, so the
// lock covers only the swap and process loses as few blocks as possible.
void FIR::setZeroes()
{
    std::string text;
    if (Parameter* zeroes = getParameter(ParameterZeroes))
        zeroes->getValue(text);
    std::vector<std::string> pieces;
    splitString(trim(text), ",", pieces);
    logInfoLine() << getName() << " num tokens:" << pieces.size();

    std::vector<float> values;
    for (const std::string& piece : pieces)
    {
        double value = 0.0;
        // A piece that does not parse is dropped and the later ones move up: "1,x,0.5" gives the
        // two coefficients 1 and 0.5.
        if (ZStringToDouble(piece, &value))
            values.push_back(static_cast<float>(value));
    }
    float* freshHistory = nullptr;
    float* freshCoefficients = nullptr;
    if (!values.empty())
    {
        const size_t bytes = roundedFloatCount(values.size()) * sizeof(float);
        freshHistory = static_cast<float*>(alignedAlloc(bytes));
        freshCoefficients = static_cast<float*>(alignedAlloc(bytes));
        // One of the two allocations may have succeeded, so both pointers are released. The table
        // in use stays as it was.
        if (!freshHistory || !freshCoefficients)
        {
            alignedFree(freshHistory);
            alignedFree(freshCoefficients);
            logErrorLine() << getName() << ": no memory for a table of " << values.size() << " zeroes";
            return;
        }
        // The new delay line starts silent; samples heard under the old table are not carried
        // over.
        std::memset(freshHistory, 0, bytes);
        std::copy(values.begin(), values.end(), freshCoefficients);
    }
    const uint32_t n = values.empty() ? 0 : uint32_t(values.size() - 1);
    bool even = true;
    // The first and last coefficients are not tested, since process adds them anyway. With seven
    // coefficients n is 6 and only 2 and 4 must be 0. For n up to 2 the flag stays true, because
    // the short path then leaves out no term.
    for (uint32_t j = 2; n > 2 && j < n; j += 2)
        if (values[j] != 0.0f)
            even = false;
    logInfoLine() << getName() << ", new table of " << values.size()
                  << " zeroes. EvenZeros opt:" << (even ? 1 : 0);

    // The wait belongs on this side: process can hold the lock for a block, and sleeping here does
    // not hold up the audio.
    while (!lock.tryLock())
        sleepMs(10);
    // After the swaps the fresh pointers hold the previous arrays, so the frees below release the
    // old table. An empty list swaps in null pointers along with a count of 0.
    std::swap(history, freshHistory);
    std::swap(coefficients, freshCoefficients);
    // Read without the lock by a block that finds it held.
    __atomic_store_n(&count, uint32_t(values.size()), __ATOMIC_RELAXED);
    evenZeros = even;
    lock.unlock();
    alignedFree(freshHistory);
    alignedFree(freshCoefficients);
}

void FIR::process()
{
    const uint32_t frames = getDSPInfo()->blockSize;
    float* out = getSampleOut(0);
    float* latency = getSampleOut(1);
    if (!lock.tryLock())
    {
        // N / 2 as the last table had it.
        const uint32_t last = __atomic_load_n(&count, __ATOMIC_RELAXED);
        const float half = last > 0 ? float(last - 1) * 0.5f : 0.0f;
        std::fill_n(out, frames, 0.0f);
        std::fill_n(latency, frames, half);
        return;
    }
    // This test must come before count - 1, which would wrap around for an unsigned 0.
    if (count == 0 || !history || !coefficients)
    {
        std::fill_n(out, frames, 0.0f);
        std::fill_n(latency, frames, 0.0f);
        lock.unlock();
        return;
    }
    const uint32_t n = count - 1;
    const float* in = getSampleIn(0);
    const double g = inverseGain.load(std::memory_order_acquire);
    const float* c = coefficients;
    float* d = history;
    for (uint32_t i = 0; i < frames; ++i)
    {
        const float x = static_cast<float>(in[i] * g);
        // d[k] is x[n - k]: the newest sample at 0.
        std::memmove(d + 1, d, n * sizeof(float));
        d[0] = x;
        double y = 0.0;
        if (evenZeros)
        {
            // For n = 6 this sums the terms 0, 1, 3, 5 and 6. An odd n is already reached by the
            // loop, hence the parity test before the last term is added.
            y = double(c[0] * d[0]);
            for (uint32_t k = 1; k <= n; k += 2)
                y += double(c[k] * d[k]);
            if (n > 0 && n % 2 == 0)
                y += double(c[n] * d[n]);
        }
        else
            for (uint32_t k = 0; k <= n; ++k)
                y += double(c[k] * d[k]);
        out[i] = static_cast<float>(y);
        latency[i] = float(n) * 0.5f;
    }
    // A delay line holding no number starts the next block from silence.
    for (uint32_t k = 0; k <= n; ++k)
        if (!std::isfinite(d[k]))
        {
            std::memset(d, 0, count * sizeof(float));
            break;
        }
    lock.unlock();
}

void FIR::stop()
{
    Trunel::stop();
    // setZeroes could swap and free the array during the clearing, so the lock is needed here too.
    while (!lock.tryLock())
        sleepMs(10);
    // With a single coefficient there is nothing to clear, as process overwrites d[0] before
    // reading it.
    if (history && count > 1)
        std::memset(history, 0, count * sizeof(float));
    lock.unlock();
}

void FIR::getOSCMethods(std::vector<std::string>& methods)
{
    Trunel::getOSCMethods(methods);
    methods.push_back(kZeroesMethod);
}

bool FIR::getOSCMethodDescription(const std::string& method, std::string& help)
{
    if (method == kZeroesMethod)
    {
        help = "Set the list of zeroes:\n[string]";
        return true;
    }
    return Trunel::getOSCMethodDescription(method, help);
}

void FIR::oscCallback(const std::string& address, const OSCArgumentList& arguments)
{
    const std::string method = oscMethodName(address);
    if (method != kZeroesMethod)
    {
        Trunel::oscCallback(address, arguments);
        return;
    }
    Parameter* zeroes = getParameter(ParameterZeroes);
    // A call without a string as its first argument empties the list, which leaves the filter
    // silent. The update fired below leads back to setZeroes through parameterUpdate.
    const bool text = !arguments.empty() && arguments[0].kind == OSCArgument::String;
    setParameterText(zeroes, text ? arguments[0].text : std::string());
    fireParameterUpdate(zeroes, true);
}

} // namespace zentor
