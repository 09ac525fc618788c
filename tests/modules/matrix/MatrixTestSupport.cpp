/*
 * Reads module ids, commands and arguments out of the events, runs each command in list order and
 * returns them all.
 */
#include "MatrixTestSupport.h"

#include <gtest/gtest.h>

namespace zentor::test
{

std::vector<PostedCommand> runPostedCommands(const std::vector<InstanceEvent>& events)
{
    std::vector<PostedCommand> commands;
    for (const InstanceEvent& event : events)
    {
        if (event.kind != InstanceEventTrunelCommand)
            continue;
        PostedCommand command{std::string(event.getFirstText()), std::string(event.getSecondText())};
        // An id that finds no module runs nothing, but its command is still returned.
        if (Trunel* module = Trunel::findTrunelById(std::string(event.getTrunelId())))
            module->handleCommand(command.command, command.argument);
        commands.push_back(command);
    }
    return commands;
}

} // namespace zentor::test
