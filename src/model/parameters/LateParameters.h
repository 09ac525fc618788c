#pragma once
// Parameter settings kept for a module whose parameters do not exist yet.
//
// Plug-in host modules create their parameters only once the plug-in is
// loaded. While a patch is read, the reader records here, per parameter id,
// the user range, lock, mutation factor and value text it found; once the
// parameters exist the module applies the store and empties it. GUI thread.

#include <cstdint>
#include <map>
#include <string>

namespace zentor
{

class ParameterSource;

class LateParameters
{
public:
    LateParameters() = default;
    virtual ~LateParameters();

    // Each recording keeps the first value recorded for an id.
    void setMutationMin(int32_t id, double value);
    void setMutationMax(int32_t id, double value);
    void setMutationFlag(int32_t id, bool locked);
    void setMutationFactor(int32_t id, double value);
    void setValueText(int32_t id, const std::string& text);
    void clear();

    // Applies the store to every id for which the module has a parameter,
    // then empties it: user minima, user maxima, user minima again (a
    // minimum above the old maximum is taken now), with withValueTexts each text
    // through setValue followed by the module's fireParameterUpdate, then
    // locks and mutation factors.
    void applyLateParameters(ParameterSource& module, bool withValueTexts);

    const std::map<int32_t, double>& getUserMinValues() const { return userMinValues; }
    const std::map<int32_t, double>& getUserMaxValues() const { return userMaxValues; }
    const std::map<int32_t, bool>& getLockValues() const { return lockValues; }
    const std::map<int32_t, double>& getMutationValues() const { return mutationValues; }
    const std::map<int32_t, std::string>& getValueTexts() const { return valueTexts; }

private:
    std::map<int32_t, double> userMinValues;
    std::map<int32_t, double> userMaxValues;
    std::map<int32_t, bool> lockValues;
    std::map<int32_t, double> mutationValues;
    std::map<int32_t, std::string> valueTexts;
};

} // namespace zentor
