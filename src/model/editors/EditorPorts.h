#pragma once
// What a few module panels ask of their module beyond its parameters, as
// small interfaces the modules implement, so that the GUI reaches them
// without knowing the module classes. GUI thread unless a line says more.

#include <cstdint>
#include <string>

namespace zentor
{

// A module that takes the keys pressed in its editor window.
class KeyStrokeTarget
{
public:
    virtual ~KeyStrokeTarget() = default;
    // A key pressed (down) or released; codes from 0 to 299, others as 0.
    virtual void onKey(int32_t code, bool down) = 0;
};

// The file operations of a map module.
class BaseMap
{
public:
    virtual ~BaseMap() = default;
    // Writes the table as text, replacing the file whole: false, after an
    // error line and a message to the user, with the previous file as it was.
    virtual bool saveMap(const std::string& path) = 0;
    // Replaces the table by the file's text; an unopenable or empty file
    // changes nothing, a file above 16 MiB is refused with an error line.
    virtual void loadMap(const std::string& path) = 0;
};

// The ports of a square crosspoint matrix and the names the user gave them.
class CrosspointPorts
{
public:
    virtual ~CrosspointPorts() = default;
    // N: N inputs, N outputs, crosspoint parameter input * N + output.
    virtual int32_t getSize() const = 0;
    // False (name untouched) when the port has no name of the user's.
    virtual bool getIOName(int32_t index, bool isInput, std::string& name) = 0;
    // An index outside 0..N-1 is ignored.
    virtual void setIOName(int32_t index, bool isInput, const std::string& name) = 0;
    // The id of the "Use fade windows" switch, -1 when the matrix has none.
    virtual int32_t fadeSwitchId() const { return -1; }
};

// A row of steps of which one plays.
class StepPosition
{
public:
    virtual ~StepPosition() = default;
    virtual int stepCount() const = 0;
    // The 0-based step played last. Any thread.
    virtual int currentStep() const = 0;
};

// A grid of cells, each a run of parameters: the matrix mixer (one gain per
// cell from id 0) and the matrix sequencer.
class CellGrid
{
public:
    virtual ~CellGrid() = default;
    virtual int32_t gridRows() const = 0;
    virtual int32_t gridColumns() const = 0;
    // The id of the first cell's first parameter; row r, column c starts at
    // first + (r * columns + c) * parametersPerCell.
    virtual int32_t firstCellParameterId() const = 0;
    virtual int32_t parametersPerCell() const = 0;
};

} // namespace zentor
