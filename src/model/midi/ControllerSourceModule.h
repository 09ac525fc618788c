#pragma once
// A module whose learned MIDI controllers drive parameters of other modules
// through its own controller parameters: controller k is the parameter with
// the first controller id plus k. Its preSave writes the controllers'
// encodings into the custom data "CCTypes" and its postLoad reads them back.
// A module replacing such a module carries the driven links over by
// controller number. The controller-source class implements this beside
// Trunel; callers find it with dynamic_cast. GUI thread.

#include <cstdint>

namespace zentor
{

class ControllerSourceModule
{
public:
    // The custom-data key of the controllers' encodings.
    static constexpr char kControllerTypesKey[] = "CCTypes";

    virtual ~ControllerSourceModule() = default;

    // The parameter id of controller 0.
    virtual int32_t getFirstControllerId() const = 0;
};

} // namespace zentor
