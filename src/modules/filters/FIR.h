#pragma once
// The FIR filter: convolves its input (divided by "Gain") with the
// comma-separated list of numbers in "Zeroes", y = sum c[k] x[n - k], and
// gives its latency N / 2 on a second output. When every even coefficient
// between 2 and N - 1 is 0 a path that skips them is taken; it gives the
// same sum.
//
// The table is rebuilt on the GUI thread ("FIR_setZeroes", posted as a
// module command by parameterUpdate and the OSC method "zeroes_set") under
// the lock "TFIR", which process only tries: a held lock gives silence and
// the latency N / 2. Before the first table, or with a list of no numbers,
// process touches no array and gives silence and latency 0.

#include "foundation/Mutex.h"
#include "model/module/Trunel.h"

#include <atomic>
#include <cstdint>

namespace zentor
{

class FIR : public Trunel
{
public:
    enum Parameters
    {
        ParameterIntendedRate = 0,
        ParameterZeroes = 1,
        ParameterGain = 2
    };
    static constexpr char kSetZeroes[] = "FIR_setZeroes";

    FIR();
    ~FIR() override;

    void parameterUpdate(int32_t id, Parameter* parameter) override;
    void nameChannels() override;
    // Processing thread.
    void process() override;
    void stop() override;
    // GUI thread: "FIR_setZeroes" rebuilds the table.
    bool handleCommand(const std::string& command, const std::string& argument) override;

    void getOSCMethods(std::vector<std::string>& methods) override;
    bool getOSCMethodDescription(const std::string& method, std::string& help) override;
    void oscCallback(const std::string& address, const OSCArgumentList& arguments) override;

    // GUI thread: parses "Zeroes" and replaces the table, waiting for the lock.
    void setZeroes();

    Lockable& getLock() { return lock; }
    uint32_t getCoefficientCount() const { return count; }
    bool usesEvenZerosPath() const { return evenZeros; }

private:
    Mutex lock;
    float* history = nullptr;
    float* coefficients = nullptr;
    // Coefficients in the table; 0 for none.
    uint32_t count = 0;
    bool evenZeros = false;
    std::atomic<double> inverseGain{1.0};
};

} // namespace zentor
