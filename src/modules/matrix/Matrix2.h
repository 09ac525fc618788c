#pragma once
// The base of the crosspoint matrices: an N x N grid of on/off crosspoints
// (row = input, column = output), each a switch parameter " In i Out j" with
// id i * N + j, and the names the user gives to inputs and outputs. A name
// renames the port (both ports of a stereo pair, with " Left" and " Right"),
// is kept in the custom data "InputIOName<k>" / "OutputIOName<k>" (k from 0)
// and so travels with the patch and the presets. Names are set by the
// commands "MATRIX_setInputName_<k>" / "MATRIX_setOutputName_<k>", by the OSC
// methods "input_name_set" / "output_name_set" (posted as those commands) and
// by the editor panel.
//
// Threads. The grid is written by parameterUpdate on whatever thread sets a
// crosspoint and read by the derived class's process: each cell is one
// atomic byte, and a change takes effect at the next block that reads it.
// Names, custom data and port names are touched on the GUI thread only; the
// OSC thread only posts commands.

#include "model/editors/EditorPorts.h"
#include "model/module/Trunel.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace zentor
{

class Matrix2 : public Trunel, public CrosspointPorts
{
public:
    static constexpr char kInputNameCommand[] = "MATRIX_setInputName_";
    static constexpr char kOutputNameCommand[] = "MATRIX_setOutputName_";
    static constexpr char kRefreshNamesCommand[] = "UI_CONTAINED_MATRIXGUI_IONames_Refresh";
    // The name of the panel that createGUI asks the module-panel factory for.
    static constexpr char kPanelName[] = "MatrixGUI2";

    Matrix2(int32_t size, bool stereo);
    ~Matrix2() override;

    void parameterUpdate(int32_t id, Parameter* parameter) override;
    void preSave() override;
    void postLoad() override;
    void storePreset() override;
    void setPreset(int32_t index) override;
    void postDSPInfoChanged() override;
    void nameChannels() override;
    ContainedGUI* createGUI(wxWindow* window) override;
    void initialize() override;
    bool handleCommand(const std::string& command, const std::string& argument) override;

    void getOSCMethods(std::vector<std::string>& methods) override;
    bool getOSCMethodDescription(const std::string& method, std::string& help) override;
    // OSC server thread: a naming message is posted as two commands.
    void oscCallback(const std::string& address, const OSCArgumentList& arguments) override;

    // For the editor panel, GUI thread.
    int32_t getSize() const override { return size; }
    bool isStereo() const { return stereo; }
    // False (name untouched) when the port has no name of the user's.
    bool getIOName(int32_t index, bool isInput, std::string& name) override;
    // An index outside 0..N-1 is ignored.
    void setIOName(int32_t index, bool isInput, const std::string& name) override;

    // The crosspoint from input to output; any thread.
    bool isOn(int32_t input, int32_t output) const
    {
        return grid[size_t(input) * size_t(size) + size_t(output)].load(std::memory_order_relaxed) != 0;
    }

protected:
    int32_t cell(int32_t input, int32_t output) const
    {
        return grid[size_t(input) * size_t(size) + size_t(output)].load(std::memory_order_relaxed);
    }
    // Row `input` of the grid, for a walk over its outputs.
    const std::atomic<uint8_t>* row(int32_t input) const { return &grid[size_t(input) * size_t(size)]; }
    int32_t getCrosspointCount() const { return crosspoints; }
    // Moves on after every write of the grid, the cells written first; a
    // reader that saw a value and reads the cells after it sees the cells
    // of that value or later ones.
    uint32_t gridVersion() const { return gridChanges.load(std::memory_order_acquire); }

    const int32_t size;
    const int32_t crosspoints;
    const bool stereo;

private:
    void readCrosspoint(int32_t id);
    // Once after construction and after each preset recall: the names from
    // the custom data, every other port back to its default name.
    void loadNames();
    // The port or ports of input or output k take the name.
    void applyName(int32_t index, bool isInput, const std::string& name);

    // One byte a cell (1 on, 0 off), so a small matrix's grid is one cache line.
    std::unique_ptr<std::atomic<uint8_t>[]> grid;
    std::atomic<uint32_t> gridChanges{0};
    std::map<int32_t, std::string> inputNames;
    std::map<int32_t, std::string> outputNames;
    bool namesLoaded = false;
};

} // namespace zentor
