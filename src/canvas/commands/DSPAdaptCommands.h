#pragma once
// Running a group under DSP settings of its own, as undoable steps: adapt
// wraps the group in a new DSP adapter in the group's place (blocks of one
// sample at the parent's rate, or the parent's rate and block size times a
// factor from 1/16 to 16), unadapt puts the wrapped group back in the
// adapter's place. DSPAdaptCommand adapts and undoes by unadapting;
// DSPUnAdaptCommand the reverse. Parameter links into the group are dropped
// by adapting and not brought back. The group keeps its id throughout;
// every adapt makes the adapter under a fresh id. GUI thread; links change
// under the graph lock.

#include "canvas/commands/CommandBase.h"
#include "model/groups/TrunelGroup.h"

#include <string>

namespace zentor
{
class DSPAdapter;
}

namespace zentor::canvas
{

class DSPAdaptCommandBase : public CommandBase
{
public:
    // resampling false: blocks of one sample (factor 1); true: the factor.
    DSPAdaptCommandBase(const std::string& name, TrunelGroup& parent, TrunelGroup* group,
                        TrunelInstance& instance, bool resampling, double factor);

    const std::string& getGroupId() const { return groupId; }
    const std::string& getAdapterId() const { return adapterId; }

protected:
    bool adapt();
    bool unadapt();

    std::string parentId;
    std::string groupId;
    std::string adapterId;
    // The links unadapt makes in the parent.
    TrunelGroup::LinkList links;
    bool resampling;
    double factor;
};

class DSPAdaptCommand : public DSPAdaptCommandBase
{
public:
    DSPAdaptCommand(TrunelGroup& parent, TrunelGroup& group, TrunelInstance& instance, bool resampling,
                    double factor);

protected:
    bool doStep() override { return adapt(); }
    bool undoStep() override { return unadapt(); }
};

class DSPUnAdaptCommand : public DSPAdaptCommandBase
{
public:
    // The adapter's own mode and factor; group is unused (may be null).
    DSPUnAdaptCommand(TrunelGroup& parent, DSPAdapter& adapter, TrunelGroup* group, TrunelInstance& instance,
                      bool resampling, double factor);

protected:
    // The adapter's links moved onto its group, then unadapt.
    bool doStep() override;
    bool undoStep() override { return adapt(); }
};

} // namespace zentor::canvas
