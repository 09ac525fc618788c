#pragma once
// What the VST 2 module tells the two editor windows of a plug-in (the
// window around its own editor and the generic one): the program list, and
// which parameter changed. The windows implement it; tests use a recording
// double. GUI thread, except markParameterChanged, which the plug-in's
// automation may reach from any thread (the windows only try their lock).

#include <cstdint>
#include <string>

namespace zentor
{

class VSTGUIBase
{
public:
    virtual ~VSTGUIBase() = default;
    virtual void addProgramName(const std::string& name) = 0;
    virtual void clearPrograms() = 0;
    virtual void enablePrograms(bool enabled) = 0;
    virtual void selectProgram(int32_t index) = 0;
    virtual void renameCurrentProgram(const std::string& name) = 0;
    // The selected entry of the program list: its index (-1 for none) and text.
    virtual int32_t getSelectedProgram() const = 0;
    virtual std::string getSelectedProgramText() const = 0;
    virtual void markParameterChanged(int32_t id) = 0;
};

} // namespace zentor
