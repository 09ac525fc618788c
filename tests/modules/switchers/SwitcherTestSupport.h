#pragma once
// A module whose parameters follow a switcher's "Active Output" and mode
// parameters through links, recording every update in order.

#include "model/parameters/Parameter.h"
#include "support/TestModules.h"

#include <string>
#include <utility>
#include <vector>

namespace zentor::test
{

class PublicationRecorder : public TestModule
{
public:
    // Parameter 0 over 0..outputs-1, 1..outputs over 0..2, as the switcher's.
    explicit PublicationRecorder(int outputs) : TestModule("Recorder"), count(outputs)
    {
        addNumber(0, "Active").range(0, outputs - 1).step(1);
        for (int k = 1; k <= outputs; ++k)
            addNumber(k, "Mode " + std::to_string(k)).range(0, 2).step(1);
    }

    // Links every published parameter of the switcher to this one's.
    void follow(ParameterSource& switcher)
    {
        for (int k = 0; k <= count; ++k)
            switcher.addParameterLink(k, getParameter(k));
    }
    void unfollow(ParameterSource& switcher)
    {
        for (int k = 0; k <= count; ++k)
            switcher.removeParameterLink(k, getParameter(k));
    }

    void parameterUpdate(int32_t id, Parameter* parameter) override
    {
        Trunel::parameterUpdate(id, parameter);
        if (id < 0 || !parameter)
            return;
        double value = 0.0;
        parameter->getValue(value);
        updates.emplace_back(id, value);
    }

    // The updates a publication of k gives, in order.
    std::vector<std::pair<int32_t, double>> publicationOf(int k) const
    {
        std::vector<std::pair<int32_t, double>> expected{{0, double(k)}};
        for (int i = 0; i < count; ++i)
            if (i != k)
                expected.emplace_back(i + 1, 1.0);
        expected.emplace_back(k + 1, 0.0);
        return expected;
    }

    std::vector<std::pair<int32_t, double>> updates;

protected:
    void render() override {}

private:
    int count;
};

} // namespace zentor::test
