#pragma once
// Making a group polyphonic and back, as undoable steps. PolyphonizeCommand
// puts a polyphonic module over the group in the group's place (the group
// becomes its first voice); UnPolyphonizeCommand puts the first voice group
// back in the polyphonic module's place. The box keeps its place and size,
// links to siblings follow their channel's kind and number where the new
// module has it, and the parameter links of the polyphonic module move to
// the group's parameters of the same ids. Each polyphonize makes the
// polyphonic module under a fresh id; undoing an unpolyphonize brings the
// former id back with the voice count, but the default voice settings.
// GUI thread; links change under the graph lock.

#include "canvas/commands/CommandBase.h"
#include "model/groups/TrunelGroup.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zentor
{
class PolyphonicTrunel;
}

namespace zentor::canvas
{

// A parameter link by the ids of its ends.
struct ParameterLinkRecord
{
    std::string sourceId;
    int32_t sourceParameter = 0;
    std::string targetId;
    int32_t targetParameter = 0;
};

class PolyphonizeCommand : public CommandBase
{
public:
    // parent: the group shown, holding `group`.
    PolyphonizeCommand(TrunelGroup& parent, TrunelGroup& group, TrunelInstance& instance, int32_t voices,
                       int32_t noteProtection, int32_t stealingPriority, bool retrigger);

    // The polyphonic module the last doCommand made.
    const std::string& getPolyphonicId() const { return polyphonicId; }

protected:
    bool doStep() override;
    bool undoStep() override;

private:
    std::string parentId;
    std::string groupId;
    std::string polyphonicId;
    int32_t voices;
    int32_t stealingPriority;
    int32_t noteProtection;
    bool retrigger;
    TrunelGroup::LinkList links;
};

class UnPolyphonizeCommand : public CommandBase
{
public:
    // Records the module's id, voice count and links in the parent.
    UnPolyphonizeCommand(TrunelGroup& parent, PolyphonicTrunel& module, TrunelInstance& instance);

    // The group the last doCommand took out.
    const std::string& getGroupId() const { return groupId; }

protected:
    bool doStep() override;
    bool undoStep() override;

private:
    std::string parentId;
    std::string polyphonicId;
    std::string groupId;
    TrunelGroup::LinkList links;
    uint64_t voices;
};

// The pool's parameter links with an end on the module, as records.
std::vector<ParameterLinkRecord> recordParameterLinks(Trunel& module);
// The pool's parameter links with an end on a module inside the group, at
// any depth (the group's own parameters not counted), as records.
std::vector<ParameterLinkRecord> recordInnerParameterLinks(const TrunelGroup& group);
// Makes the recorded links again, the module of formerId standing for
// `replacement`; a link whose end is gone is dropped.
void restoreParameterLinks(const std::vector<ParameterLinkRecord>& records, const std::string& formerId,
                           Trunel& replacement);

} // namespace zentor::canvas
