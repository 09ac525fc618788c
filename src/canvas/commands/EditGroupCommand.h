#pragma once
// Changing a group's properties as one undoable step. The first doCommand
// asks the group properties port; every doCommand applies what was
// entered. For a group inside another, the channel counts change too: the
// links of the group's connectors, outside and inside, are carried over to
// the channel of the same kind and ordinal (dropped when there is none),
// and channel names stay with kind and ordinal. The top-level group changes
// only author, name, display path and version. GUI thread.

#include "canvas/commands/CommandBase.h"
#include "canvas/commands/GroupProperties.h"
#include "canvas/commands/LinkCommands.h"
#include "model/module/Trunel.h"

#include <string>
#include <vector>

namespace zentor::canvas
{

class EditGroupCommand : public CommandBase
{
public:
    EditGroupCommand(TrunelGroup& group, TrunelInstance& instance);

    // The carried-over links for one direction: outer links of the inputs
    // (destination the group) or of the outputs (source the group), with
    // the channel mapped from the old descriptors to the new ones.
    static LinkBundle remapOuterLinks(const std::string& groupId, const LinkBundle& outer,
                                      const Trunel::ChannelList& oldChannels,
                                      const Trunel::ChannelList& newChannels, bool inputs);
    // Links of the group's own connectors: from an input connector (source
    // the group) mapped by the inputs, to an output connector (destination
    // the group) by the outputs.
    static LinkBundle remapInnerLinks(const std::string& groupId, const LinkBundle& inner,
                                      const Trunel::ChannelList& oldInputs,
                                      const Trunel::ChannelList& newInputs,
                                      const Trunel::ChannelList& oldOutputs,
                                      const Trunel::ChannelList& newOutputs);

protected:
    // False when the group is gone or the dialog was declined.
    bool doStep() override;
    bool undoStep() override;

private:
    void applyCounts(TrunelGroup& group, const GroupProperties& counts);
    void reshow();

    std::string groupId;
    bool topLevel;
    bool dialogDone = false;
    GroupProperties oldValues;
    GroupProperties newValues;
    LinkBundle outerLinks;
    LinkBundle innerLinks;
    LinkBundle newOuterLinks;
    LinkBundle newInnerLinks;
    Trunel::ChannelList oldInputs;
    Trunel::ChannelList oldOutputs;
};

} // namespace zentor::canvas
