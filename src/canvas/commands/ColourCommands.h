#pragma once
// Giving the modules of the selected bodies a custom body colour, and giving
// them back the skin's colour. Neither touches the patch's modified flag.
// A module with two selected bodies is listed twice. GUI thread.

#include "canvas/GLObject.h"
#include "canvas/commands/CommandBase.h"
#include "model/module/Trunel.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace zentor::canvas
{

// A colour as the colour dialog gives it.
struct ByteColour
{
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
};

// The unique ids of the modules of the bodies among the objects, in order.
std::vector<std::string> bodyModuleIds(const ObjectList& selection);

class ChangeColourCommand : public CommandBase
{
public:
    ChangeColourCommand(const ObjectList& selection, TrunelInstance& instance, ByteColour colour);

protected:
    bool doStep() override;
    // Every listed module ends with the skin's colour, whatever it had before.
    bool undoStep() override;

private:
    std::vector<std::string> trunelIds;
    ByteColour colour;
};

class ResetColourCommand : public CommandBase
{
public:
    ResetColourCommand(const ObjectList& selection, TrunelInstance& instance);

protected:
    // Keeps the custom colours it removes (the first one seen per module).
    bool doStep() override;
    // Gives back the kept colours only.
    bool undoStep() override;

private:
    std::vector<std::string> trunelIds;
    std::map<std::string, Trunel::Colour> savedColours;
};

} // namespace zentor::canvas
