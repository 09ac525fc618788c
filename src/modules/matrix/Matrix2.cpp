/*
 * Mirrors a grid of switch parameters into atomic bytes, and two maps of user-given names into
 * custom data and port names. A switch change arrives in parameterUpdate, which copies the
 * parameter into its cell and then moves the change counter. A name from a command or the custom
 * data ends in setIOName, which stores it before renaming the port; an OSC message takes the same
 * path through a posted command. The custom data is read on first need and again after a preset is
 * set.
 */
#include "modules/matrix/Matrix2.h"

#include "foundation/TextConversions.h"
#include "foundation/Translation.h"
#include "model/editors/EditorHost.h"
#include "model/parameters/Parameter.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace zentor
{

namespace
{

constexpr char kInputNameMethod[] = "input_name_set";
constexpr char kOutputNameMethod[] = "output_name_set";

std::string numbered(const char* format, int32_t k)
{
    // The longest format used here, "MATRIX_setOutputName_%d", fills at most 32 characters;
    // snprintf would cut a text longer than 47.
    char text[48];
    std::snprintf(text, sizeof(text), format, k);
    return text;
}

// The signed decimal number at the start of text; 0 when there is none.
int32_t leadingNumber(const char* text)
{
    const long value = std::strtol(text, nullptr, 10);
    // Clamped because a plain cast can wrap where long is 64 bits: 4294967296 would become 0 and
    // rename the first port, while INT_MAX is ignored by setIOName.
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return int32_t(value);
}

bool startsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

} // namespace

Matrix2::Matrix2(int32_t matrixSize, bool stereoPairs)
    : size(matrixSize > 0 ? matrixSize : 1), crosspoints(size * size), stereo(stereoPairs),
      grid(new std::atomic<uint8_t>[size_t(crosspoints)])
{
    // With size 8, input 2 and output 3 (i = 1, j = 2) get id 10 and the name " In 2 Out 3"; isOn
    // finds its cell by the same formula.
    for (int32_t i = 0; i < size; ++i)
        for (int32_t j = 0; j < size; ++j)
        {
            char name[48];
            std::snprintf(name, sizeof(name), " In %d Out %d", i + 1, j + 1);
            // The crosspoint names are not the catalog's.
            addToggle(i * size + j, name).parameter().setName(name);
        }
    for (int32_t k = 0; k < crosspoints; ++k)
        grid[k].store(0, std::memory_order_relaxed);
}

Matrix2::~Matrix2() = default;

void Matrix2::readCrosspoint(int32_t id)
{
    // Stays 0 when there is no such parameter, so the cell reads as off.
    int value = 0;
    if (Parameter* parameter = getParameter(id))
        parameter->getValue(value);
    grid[size_t(id)].store(value != 0 ? 1 : 0, std::memory_order_relaxed);
    gridChanges.fetch_add(1, std::memory_order_release);
}

void Matrix2::parameterUpdate(int32_t id, Parameter* parameter)
{
    Trunel::parameterUpdate(id, parameter);
    if (id == BuiltinParameter::ChannelsCreated)
    {
        // initialize clears the cells without touching the switches, so every switch is read again
        // here to bring the two back in line.
        for (int32_t k = 0; k < crosspoints; ++k)
            readCrosspoint(k);
    }
    else if (id >= 0 && id < crosspoints)
        readCrosspoint(id);
}

void Matrix2::initialize()
{
    for (int32_t k = 0; k < crosspoints; ++k)
        grid[k].store(0, std::memory_order_relaxed);
    gridChanges.fetch_add(1, std::memory_order_release);
}

void Matrix2::preSave()
{
    // Only ports with an entry are written. Before the first load the maps are empty, so the saved
    // names in the custom data stay as they are.
    for (const auto& entry : inputNames)
        setCustomData(numbered("InputIOName%d", entry.first), entry.second);
    for (const auto& entry : outputNames)
        setCustomData(numbered("OutputIOName%d", entry.first), entry.second);
}

void Matrix2::postLoad()
{
    Trunel::postLoad();
    loadNames();
}

void Matrix2::loadNames()
{
    if (namesLoaded)
        return;
    // Set before any name is applied: setIOName calls loadNames while the flag is false, and the
    // two would call each other without end.
    namesLoaded = true;
    inputNames.clear();
    outputNames.clear();
    // Default names go on first, so that the saved names set below replace them.
    nameChannels();
    for (int32_t k = 0; k < size; ++k)
    {
        const std::string key = numbered("InputIOName%d", k);
        if (hasCustomData(key))
            setIOName(k, true, getCustomData(key));
    }
    for (int32_t k = 0; k < size; ++k)
    {
        const std::string key = numbered("OutputIOName%d", k);
        if (hasCustomData(key))
            setIOName(k, false, getCustomData(key));
    }
}

void Matrix2::storePreset()
{
    // The names must be in the custom data before the base stores the preset, or it would miss
    // recent renames.
    preSave();
    Trunel::storePreset();
}

void Matrix2::setPreset(int32_t index)
{
    if (index < 0 || index >= int32_t(getPresets().size()))
        return;
    Trunel::setPreset(index);
    // Without this, loadNames, called from postLoad, would return at once and the names from
    // before the recall would stay.
    namesLoaded = false;
    postLoad();
    postCommand(kRefreshNamesCommand, "");
}

void Matrix2::postDSPInfoChanged()
{
    // applyName skips a name whose port does not exist, but the map keeps it; going through the
    // maps again gives it to a port that has since appeared.
    for (const auto& entry : inputNames)
        applyName(entry.first, true, entry.second);
    for (const auto& entry : outputNames)
        applyName(entry.first, false, entry.second);
}

void Matrix2::nameChannels()
{
    const int32_t audioInputs = getChannelCount(ChannelDirectionInput, ChannelKindAudio);
    const std::string input = translate("Input ");
    const std::string output = translate("Output ");
    for (int32_t k = 0; k < audioInputs; ++k)
    {
        setChannelName(ChannelDirectionInput, k, input + std::to_string(k + 1));
        setChannelName(ChannelDirectionOutput, k, output + std::to_string(k + 1));
    }
}

ContainedGUI* Matrix2::createGUI(wxWindow* window)
{
    // The base's GUI is the fallback both when there is no factory and when the factory returns no
    // panel.
    if (ModulePanelFactory* factory = getModulePanelFactory())
        if (ContainedGUI* panel = factory->createModulePanel(kPanelName, *this, window))
            return panel;
    return Trunel::createGUI(window);
}

bool Matrix2::handleCommand(const std::string& command, const std::string& argument)
{
    const bool handled = Trunel::handleCommand(command, argument);
    // The number counts from 0: "MATRIX_setInputName_3" names the fourth input. An index beyond
    // the grid is ignored by setIOName, yet the command still counts as handled.
    if (startsWith(command, kInputNameCommand))
    {
        setIOName(leadingNumber(command.c_str() + std::strlen(kInputNameCommand)), true, argument);
        return true;
    }
    if (startsWith(command, kOutputNameCommand))
    {
        setIOName(leadingNumber(command.c_str() + std::strlen(kOutputNameCommand)), false, argument);
        return true;
    }
    return handled;
}

void Matrix2::getOSCMethods(std::vector<std::string>& methods)
{
    Trunel::getOSCMethods(methods);
    methods.push_back(kInputNameMethod);
    methods.push_back(kOutputNameMethod);
}

bool Matrix2::getOSCMethodDescription(const std::string& method, std::string& help)
{
    if (Trunel::getOSCMethodDescription(method, help))
        return true;
    if (method == kInputNameMethod)
    {
        help = "Set the name for an input:\n input number: [int] name: [string]";
        return true;
    }
    if (method == kOutputNameMethod)
    {
        help = "Set the name for an output:\n output number: [int] name: [string]";
        return true;
    }
    return false;
}

void Matrix2::oscCallback(const std::string& address, const OSCArgumentList& arguments)
{
    std::vector<std::string> pieces;
    splitString(address, "/", pieces);
    const bool input = !pieces.empty() && pieces.back() == kInputNameMethod;
    const bool output = !pieces.empty() && pieces.back() == kOutputNameMethod;
    if (!input && !output)
    {
        Trunel::oscCallback(address, arguments);
        return;
    }
    // A naming message with the wrong arguments or an index outside the grid is dropped here, not
    // handed to the base.
    if (arguments.size() != 2 || arguments[0].kind != OSCArgument::Int32 ||
        arguments[1].kind != OSCArgument::String)
        return;
    const int32_t k = arguments[0].intValue;
    if (k < 0 || k >= size)
        return;
    postCommand(numbered(input ? "MATRIX_setInputName_%d" : "MATRIX_setOutputName_%d", k), arguments[1].text);
    postCommand(kRefreshNamesCommand, "");
}

bool Matrix2::getIOName(int32_t index, bool isInput, std::string& name)
{
    if (!namesLoaded)
        loadNames();
    const std::map<int32_t, std::string>& names = isInput ? inputNames : outputNames;
    auto it = names.find(index);
    if (it == names.end())
        return false;
    name = it->second;
    return true;
}

void Matrix2::setIOName(int32_t index, bool isInput, const std::string& name)
{
    if (index < 0 || index >= size)
        return;
    // The saved names first, so that a later first load does not undo this one.
    if (!namesLoaded)
        loadNames();
    (isInput ? inputNames : outputNames)[index] = name;
    applyName(index, isInput, name);
}

void Matrix2::applyName(int32_t index, bool isInput, const std::string& name)
{
    const int32_t direction = isInput ? ChannelDirectionInput : ChannelDirectionOutput;
    const int32_t ports = int32_t(getChannelList(direction).size());
    if (!stereo)
    {
        if (index < ports)
            setChannelName(direction, index, name);
        return;
    }
    // Input or output k owns ports 2k and 2k + 1: index 2 renames ports 4 and 5 and needs at least
    // six ports. If either is absent, neither is renamed.
    if (2 * index + 1 < ports)
    {
        setChannelName(direction, 2 * index, name + " " + translate("Left"));
        setChannelName(direction, 2 * index + 1, name + " " + translate("Right"));
    }
}

} // namespace zentor
