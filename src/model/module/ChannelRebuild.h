#pragma once

namespace zentor
{

// A module whose channel set can change after it was made (a plug-in
// host): rebuilds its channels from the plug-in's current counts. GUI
// thread, while the module is bypassed.
class ChannelRebuild
{
public:
    virtual ~ChannelRebuild() = default;
    virtual void rebuildChannels() = 0;
};

} // namespace zentor
