#pragma once
// Making and removing a bundle of links in one group as one undoable step.
// The link step makes each link that the group accepts and draws its cable
// on the scene, and fails when it made none (an empty bundle included); the
// unlink step removes every listed link and its cable and always succeeds
// while the group exists. GUI thread.

#include "canvas/commands/CommandBase.h"
#include "model/module/TrunelLink.h"

#include <vector>

namespace zentor::canvas
{

using LinkBundle = std::vector<TrunelLink>;

// Both steps, shared by the two commands: false when the group is gone.
bool linkBundle(PatchCanvas* canvas, const std::string& groupId, const LinkBundle& links);
bool unlinkBundle(PatchCanvas* canvas, const std::string& groupId, const LinkBundle& links);

// Links the bundle (or, linking false, unlinks it) and undoes it.
class BundleLinkCommand : public CommandBase
{
public:
    BundleLinkCommand(const std::string& name, TrunelGroup& group, const LinkBundle& links,
                      TrunelInstance& instance, bool linking);

protected:
    bool doStep() override;
    bool undoStep() override;

private:
    bool step(bool link);

    std::string groupId;
    LinkBundle links;
    bool linking;
};

class LinkTrunelsBundleCommand : public BundleLinkCommand
{
public:
    LinkTrunelsBundleCommand(TrunelGroup& group, const LinkBundle& links, TrunelInstance& instance)
        : BundleLinkCommand("Multi-Link trunels", group, links, instance, true)
    {
    }
};

class UnlinkTrunelsBundleCommand : public BundleLinkCommand
{
public:
    UnlinkTrunelsBundleCommand(TrunelGroup& group, const LinkBundle& links, TrunelInstance& instance)
        : BundleLinkCommand("Multi-Unlink trunels", group, links, instance, false)
    {
    }
};

} // namespace zentor::canvas
