#pragma once
// Helpers of the matrix tests: port names, the GUI idle that carries out the
// module commands a module posted; the patch round trip is support/PatchRoundTrip.h.

#include "engine_records/DSPInfo.h"
#include "engine_records/InstanceEvent.h"
#include "model/groups/TrunelGroup.h"
#include "model/module/Trunel.h"
#include "support/PatchRoundTrip.h"

#include <memory>
#include <string>
#include <vector>

namespace zentor::test
{

// The module commands among the events, as (command, argument) pairs, each
// handed to its module's handleCommand as the instance does on GUI idle.
struct PostedCommand
{
    std::string command;
    std::string argument;
};
std::vector<PostedCommand> runPostedCommands(const std::vector<InstanceEvent>& events);

} // namespace zentor::test
