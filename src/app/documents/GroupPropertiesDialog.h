#pragma once
// The group properties port on the "Group Properties" dialog, modal over
// the application's top window. The canvas's grouping commands reach it
// through the group properties port, which the composition root installs.
// GUI thread.

#include "canvas/commands/GroupProperties.h"

namespace zentor
{

class GroupConfigDialog;

class GroupPropertiesDialogPort : public canvas::GroupPropertiesPort
{
public:
    bool ask(TrunelGroup& group, canvas::GroupProperties& values) override;
};

// The dialog's answers into the values, the counts into their order.
void readDialogValues(const GroupConfigDialog& dialog, canvas::GroupProperties& values);

} // namespace zentor
