#pragma once
// The group properties dialog: the eight channel counts (inputs and outputs
// of samples, MIDI, frequencies and magnitudes), the author, the name, the
// palette path and the version, modal over the application's top window.
// The canvas's grouping commands reach it through the group properties
// port, which the composition root installs. GUI thread.

#include "canvas/commands/GroupProperties.h"

namespace zentor
{

class GroupPropertiesDialogPort : public canvas::GroupPropertiesPort
{
public:
    bool ask(TrunelGroup& group, canvas::GroupProperties& values) override;
};

} // namespace zentor
